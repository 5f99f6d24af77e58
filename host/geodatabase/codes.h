// Fixed codes of the data access layer: field, geometry and feature types, spatial
// relations, and the programmatic identifiers the workspace factories are created by.
#pragma once

#include "host/com/ComBase.h"

#include <cstdint>

namespace host::geodatabase {

// Field types, as IHostField::type reports them.
enum FieldType : std::int32_t {
    FieldTypeSmallInteger = 0, // 16-bit integer
    FieldTypeInteger = 1,      // 32- and 64-bit integers
    FieldTypeSingle = 2,
    FieldTypeDouble = 3,
    FieldTypeString = 4,
    FieldTypeDate = 5,
    FieldTypeOID = 6,
    FieldTypeGeometry = 7,
    FieldTypeBlob = 8,
};

// Shape types of a feature class and of a geometry definition.
enum GeometryType : std::int32_t {
    GeometryTypeNull = 0,
    GeometryTypePoint = 1,
    GeometryTypeMultipoint = 2,
    GeometryTypePolyline = 3,
    GeometryTypePolygon = 4, // multipolygons too
};

enum FeatureType : std::int32_t {
    FeatureTypeSimple = 1,
    FeatureTypeSimpleJunction = 7,
    FeatureTypeAnnotation = 11,
    FeatureTypeDimension = 13,
};

// Spatial relations a spatial filter accepts; every other code fails with E_INVALIDARG.
enum SpatialRelation : std::int32_t {
    SpatialRelIntersects = 1, // boundary contact counts
    SpatialRelTouches = 4,    // boundaries meet, interiors do not
};

// Field validator error codes (IHostFieldValidator::validate).
enum FieldNameError : std::int32_t {
    FieldNameErrorReservedWord = 1,
    FieldNameErrorDuplicate = 2,
    FieldNameErrorInvalidCharacter = 4,
    FieldNameErrorTooLong = 8,
    FieldNameErrorInvalidType = 16,
    FieldNameErrorNoOID = 32,
};

inline constexpr const char* kPersonalGeodatabaseFactoryProgId =
    "vexoDataSourcesGDB.AccessWorkspaceFactory";
inline constexpr const char* kFolderWorkspaceFactoryProgId =
    "vexoDataSourcesFile.ShapefileWorkspaceFactory.1";
inline constexpr const char* kFileGeodatabaseFactoryProgId =
    "vexoDataSourcesGDB.FileGDBWorkspaceFactory.1";
inline constexpr const char* kSpatialDatabaseFactoryProgId =
    "vexoDataSourcesGDB.SdeWorkspaceFactory.1";

// The class a feature class is created with: only simple features are made.
inline constexpr CLSID CLSID_SimpleFeatureClass =
    makeGuid("{52353152-891A-11D0-BEC6-00805F7C4268}");

inline constexpr CLSID CLSID_HostPersonalGeodatabaseFactory =
    makeGuid("{7BC1FE06-376D-47E6-8C69-B1063979E5EC}");
inline constexpr CLSID CLSID_HostFolderWorkspaceFactory =
    makeGuid("{4FAB5BF0-7FB2-4204-A93C-406A2726297E}");
inline constexpr CLSID CLSID_HostFileGeodatabaseFactory =
    makeGuid("{E1406A6E-313D-4C78-A519-89262C2427BE}");
inline constexpr CLSID CLSID_HostSpatialDatabaseFactory =
    makeGuid("{58A06F6E-6DC6-46EF-A3E1-8B15AF48124E}");

// The creatable classes of this library (registered by registerFactories).
inline constexpr CLSID CLSID_HostWorkspaceName = makeGuid("{FE641C25-F759-4652-8058-E2FC0C1C4CA0}");
inline constexpr CLSID CLSID_HostFields = makeGuid("{1BC2DE94-0754-402B-B495-0557AF85773E}");
inline constexpr CLSID CLSID_HostField = makeGuid("{5DAE37B6-68D5-4B08-A059-7E33E317E463}");
inline constexpr CLSID CLSID_HostGeometryDef = makeGuid("{1E7A9730-0CAD-40C3-ADD5-2FB51E168491}");
inline constexpr CLSID CLSID_HostFieldValidator =
    makeGuid("{DCE8825E-CE27-4FB0-8240-23588D1CE6A8}");
inline constexpr CLSID CLSID_HostQueryFilter = makeGuid("{4A845329-200D-465E-B5C3-E17321AE2878}");
inline constexpr CLSID CLSID_HostSpatialFilter = makeGuid("{CEE4677F-61D3-4268-A789-5AC833C0E169}");

} // namespace host::geodatabase
