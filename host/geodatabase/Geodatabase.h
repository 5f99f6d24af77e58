// Host data access: workspaces and their factories (a folder of shapefiles and dBASE
// tables; a GeoPackage file as the single-file geodatabase), tables and feature classes,
// fields, query and spatial filters, cursors, rows and buffers, edit sessions.
//
// Failures throw host::Error; "nothing" is a null ComPtr or an empty optional. The
// identifier of IHostFeature is fixed by the model's binary signatures.
//
// The area's public face: this header and codes.h. The others (Workspace.h, Table.h,
// Row.h, Fields.h, WhereClause.h, SpatialTest.h, ShapefileJournal.h, Gdal.h) are the
// area's own.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Variant.h"
#include "host/geodatabase/codes.h"
#include "host/geometry/Geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct IHostUid;

struct IHostWorkspace;
struct IHostTable;
struct IHostFeatureClass;
struct IHostFeatureDataset;
struct IHostFields;
struct IHostField;
struct IHostGeometryDef;
struct IHostQueryFilter;
struct IHostQueryDef;
struct IHostCursor;
struct IHostFeatureCursor;
struct IHostRow;
struct IHostRowBuffer;
struct IHostFeature;
struct IHostFeatureBuffer;
struct IHostSelectionSet;

namespace host::geodatabase {
// Connection properties of a workspace; the file workspaces use "DATABASE" (the path).
using ConnectionProperties = std::map<std::string, std::string>;
} // namespace host::geodatabase

// ---- workspaces -----------------------------------------------------------------------

// Opens workspaces of one kind. All opens of one canonical path give the same workspace
// object (one connection per file). A missing or foreign file fails, naming the file.
struct IHostWorkspaceFactory : IUnknown {
    PV_IID("{1D921041-0BB3-40DD-AD30-D6252D8B0F67}");
    using Base = IUnknown;
    virtual host::ComPtr<IHostWorkspace> openFromFile(const std::string& path,
                                                      std::int32_t hwnd) = 0;
    virtual host::ComPtr<IHostWorkspace>
    open(const host::geodatabase::ConnectionProperties& properties, std::int32_t hwnd) = 0;
    // Makes a new, empty workspace (a GeoPackage file, ".gpkg" added when missing; a
    // folder) and opens it; an existing one fails.
    virtual host::ComPtr<IHostWorkspace> createWorkspace(const std::string& parentFolder,
                                                         const std::string& name) = 0;
    // True when the path is something this factory opens (never throws).
    virtual bool isWorkspace(const std::string& path) = 0;
    virtual std::string progId() const = 0;
};

struct IHostWorkspace : IUnknown {
    PV_IID("{14822437-1407-4CCD-A6E4-F2AF246773CD}");
    using Base = IUnknown;
    virtual std::string pathName() const = 0;
    virtual host::geodatabase::ConnectionProperties connectionProperties() const = 0;
    virtual std::string workspaceFactoryProgId() const = 0;
    // Names of the standalone tables, the feature classes (all of them, those inside feature
    // datasets included) and the feature datasets, in storage order.
    virtual std::vector<std::string> tableNames() = 0;
    virtual std::vector<std::string> featureClassNames() = 0;
    virtual std::vector<std::string> featureDatasetNames() = 0;
};

// A name object: a workspace described by path and factory, opened on demand.
struct IHostName : IUnknown {
    PV_IID("{623FCEBE-9CB1-4E80-B8C0-4B4415EBC6BD}");
    using Base = IUnknown;
    virtual host::ComPtr<IUnknown> open() = 0;
};

struct IHostWorkspaceName : IUnknown {
    PV_IID("{E145EA2A-C27E-4FD0-B7D3-7D29549D3FDE}");
    using Base = IUnknown;
    virtual std::string pathName() const = 0;
    virtual void setPathName(const std::string& path) = 0;
    virtual std::string workspaceFactoryProgId() const = 0;
    virtual void setWorkspaceFactoryProgId(const std::string& progId) = 0;
    virtual host::ComPtr<IHostWorkspace> workspace() = 0; // opens it
};

struct IHostFeatureWorkspace : IUnknown {
    PV_IID("{F2B25905-D819-48BC-84B5-C30B70EDE95F}");
    using Base = IUnknown;
    // A missing name fails. In a folder "grid.shp" and "grid" name the same shapefile.
    virtual host::ComPtr<IHostTable> openTable(const std::string& name) = 0;
    virtual host::ComPtr<IHostFeatureClass> openFeatureClass(const std::string& name) = 0;
    virtual host::ComPtr<IHostFeatureDataset> openFeatureDataset(const std::string& name) = 0;
    // An existing name fails (never overwrites). classId: null or the simple feature
    // class; featureType 1. The fields must hold one geometry field named shapeField.
    virtual host::ComPtr<IHostFeatureClass>
    createFeatureClass(const std::string& name, IHostFields* fields, IHostUid* classId,
                       IHostUid* extensionClassId, std::int32_t featureType,
                       const std::string& shapeField, const std::string& configKeyword) = 0;
    virtual host::ComPtr<IHostTable> createTable(const std::string& name, IHostFields* fields,
                                                 IHostUid* classId, IHostUid* extensionClassId,
                                                 const std::string& configKeyword) = 0;
    virtual host::ComPtr<IHostFeatureDataset>
    createFeatureDataset(const std::string& name, IHostSpatialReference* reference) = 0;
    virtual host::ComPtr<IHostQueryDef> createQueryDef() = 0;
    // Removes a table, feature class or (empty) feature dataset with its files.
    virtual void deleteDataset(const std::string& name) = 0;
};

// Edit sessions: stopping with save commits, without save restores every row inserted,
// updated or deleted since the start (shapefiles included).
struct IHostWorkspaceEdit : IUnknown {
    PV_IID("{76DE3BEA-0746-4EFF-8532-09139C4BFD8D}");
    using Base = IUnknown;
    virtual void startEditing(bool withUndoRedo) = 0; // a second start fails
    virtual void startEditOperation() = 0;
    virtual void stopEditOperation() = 0;
    virtual void abortEditOperation() = 0; // undoes the changes of the open operation
    virtual void stopEditing(bool saveEdits) = 0;
    virtual bool isBeingEdited() const = 0;
};

struct IHostSpatialReferenceList : IUnknown {
    PV_IID("{643D09B6-AE1D-49E8-8F74-0338D4BAFEEE}");
    using Base = IUnknown;
    struct Entry {
        host::ComPtr<IHostSpatialReference> reference;
        std::int32_t id = 0;
    };
    virtual void reset() = 0;
    virtual std::optional<Entry> next() = 0;
};

struct IHostWorkspaceSpatialInfo : IUnknown {
    PV_IID("{5FEA2102-32C5-436C-82B1-1FEB9DB3922F}");
    using Base = IUnknown;
    // The feature datasets' references in creation order, each with its coordinate domain.
    virtual host::ComPtr<IHostSpatialReferenceList> spatialReferences() = 0;
};

// ---- datasets -------------------------------------------------------------------------

struct IHostDataset : IUnknown {
    PV_IID("{89FEE445-2F32-413F-B9AD-F4FE573E4D0C}");
    using Base = IUnknown;
    virtual std::string name() const = 0; // a shapefile's name is without its extension
    virtual host::ComPtr<IHostWorkspace> workspace() = 0;
};

struct IGeoDataset : IUnknown {
    PV_IID("{49FC873B-E59E-4BD3-8863-6A8AB2D5BB5F}");
    using Base = IUnknown;
    virtual host::ComPtr<IHostSpatialReference> spatialReference() = 0; // null when it has none
    virtual host::ComPtr<IHostEnvelope> extent() = 0;                   // a new envelope
};

struct IHostSubsetEnum : IUnknown {
    PV_IID("{2C54AC14-E24A-43DC-82EA-E658ABA393A0}");
    using Base = IUnknown;
    virtual void reset() = 0;
    virtual host::ComPtr<IHostDataset> next() = 0;
};

struct IHostDatasetContainer : IUnknown {
    PV_IID("{C9D9EB0B-7300-436A-9BF1-8E78F93E60AE}");
    using Base = IUnknown;
    virtual host::ComPtr<IHostSubsetEnum> subsets() = 0;
};

// A feature dataset: a named group of feature classes sharing a spatial reference and its
// coordinate domain.
struct IHostFeatureDataset : IUnknown {
    PV_IID("{D93162BC-1E27-45B5-859B-AC17624783DB}");
    using Base = IUnknown;
    virtual host::ComPtr<IHostFeatureClass>
    createFeatureClass(const std::string& name, IHostFields* fields, IHostUid* classId,
                       IHostUid* extensionClassId, std::int32_t featureType,
                       const std::string& shapeField, const std::string& configKeyword) = 0;
    virtual host::ComPtr<IHostSubsetEnum> subsets() = 0;
};

// ---- fields ---------------------------------------------------------------------------

struct IHostGeometryDef : IUnknown {
    PV_IID("{22BB25E6-E1DC-49FB-87E9-DDDFA1632666}");
    using Base = IUnknown;
    virtual std::int32_t geometryType() const = 0;
    virtual host::ComPtr<IHostSpatialReference> spatialReference() const = 0;
    virtual std::int32_t gridCount() const = 0;
    virtual double gridSize(std::int32_t index) const = 0;
    virtual bool hasM() const = 0;
    virtual bool hasZ() const = 0;
    virtual std::int32_t avgNumPoints() const = 0;
};

struct IHostGeometryDefEdit : IUnknown {
    PV_IID("{67ED904D-BB9F-479E-A3C0-D32938798DA0}");
    using Base = IUnknown;
    virtual void setGeometryType(std::int32_t type) = 0;
    virtual void setSpatialReference(IHostSpatialReference* reference) = 0;
    virtual void setGridCount(std::int32_t count) = 0;
    virtual void setGridSize(std::int32_t index, double size) = 0; // kept, unused
    virtual void setHasM(bool) = 0;
    virtual void setHasZ(bool) = 0;
    virtual void setAvgNumPoints(std::int32_t) = 0;
};

struct IHostField : IUnknown {
    PV_IID("{6FB72D94-8071-4275-98CD-AF74C94B8C32}");
    using Base = IUnknown;
    virtual std::string name() const = 0;
    virtual std::string aliasName() const = 0;
    virtual std::int32_t type() const = 0; // host::geodatabase::FieldType
    virtual std::int32_t length() const = 0;
    virtual std::int32_t precision() const = 0;
    virtual std::int32_t scale() const = 0;
    virtual bool isNullable() const = 0;
    virtual bool required() const = 0;
    virtual bool editable() const = 0;
    virtual host::ComPtr<IHostGeometryDef> geometryDef() const = 0; // null unless geometry
};

struct IHostFieldEdit : IUnknown {
    PV_IID("{4DF2F6D0-BD27-4A3F-9A1C-45A2D3102446}");
    using Base = IUnknown;
    virtual void setName(const std::string&) = 0;
    virtual void setAliasName(const std::string&) = 0;
    virtual void setType(std::int32_t) = 0;
    virtual void setLength(std::int32_t) = 0;
    virtual void setPrecision(std::int32_t) = 0;
    virtual void setScale(std::int32_t) = 0;
    virtual void setIsNullable(bool) = 0;
    virtual void setRequired(bool) = 0;
    virtual void setEditable(bool) = 0;
    virtual void setGeometryDef(IHostGeometryDef*) = 0;
};

// An ordered field list: object id, shape, then attributes for a class read from a store.
struct IHostFields : IUnknown {
    PV_IID("{D1F8B889-EFFD-4E1F-86F1-B6AB55CB3205}");
    using Base = IUnknown;
    virtual std::int32_t fieldCount() const = 0;
    virtual host::ComPtr<IHostField> field(std::int32_t index) const = 0; // bad index: E_INVALIDARG
    virtual std::int32_t findField(const std::string& name) const = 0;    // ignores case; -1
};

struct IHostFieldsEdit : IUnknown {
    PV_IID("{5E0A4FD5-A3B0-4B77-8031-B66C9EEBF1A7}");
    using Base = IUnknown;
    virtual void addField(IHostField* field) = 0; // holds the field itself
    virtual void deleteField(IHostField* field) = 0;
};

struct IHostFieldValidator : IUnknown {
    PV_IID("{79699269-3AD1-4046-B256-6D7DA7C314DB}");
    using Base = IUnknown;
    struct Problem {
        std::int32_t fieldIndex = 0;
        std::int32_t error = 0; // host::geodatabase::FieldNameError
        std::string fieldName;  // the name before correction
    };
    struct Result {
        std::vector<Problem> errors;
        host::ComPtr<IHostFields> fixedFields; // a corrected copy; the argument is not changed
    };
    virtual void setWorkspace(IHostWorkspace* workspace) = 0;
    virtual Result validate(IHostFields* fields) = 0;
    // The name the workspace would store for a table or class called name.
    virtual std::string validateTableName(const std::string& name) = 0;
};

// ---- filters --------------------------------------------------------------------------

// Where clause grammar: clause := cond {(AND|OR) cond}; cond := field op literal |
// field IS [NOT] NULL | NOT cond | (clause); op := = <> < <= > >=. Evaluated by the host,
// never handed to a database as text. Empty = every row.
struct IHostQueryFilter : IUnknown {
    PV_IID("{FA54AD3D-0E73-4C0D-8B56-5205FCAD2E5B}");
    using Base = IUnknown;
    virtual std::string whereClause() const = 0;
    virtual void setWhereClause(const std::string&) = 0;
    virtual std::string subFields() const = 0; // "*" or "f1,f2"; hides no value
    virtual void setSubFields(const std::string&) = 0;
    virtual void addField(const std::string& name) = 0;
};

struct IHostSpatialFilter : IHostQueryFilter {
    PV_IID("{80F0669D-1E02-4FF5-B29E-362F1F3CCDAC}");
    using Base = IHostQueryFilter;
    virtual host::ComPtr<IHostGeometry> geometry() const = 0;
    virtual void setGeometry(IHostGeometry* geometry) = 0; // held by reference, never changed
    virtual std::string geometryField() const = 0;
    virtual void setGeometryField(const std::string&) = 0;
    virtual std::int32_t spatialRel() const = 0;           // default intersects
    virtual void setSpatialRel(std::int32_t relation) = 0; // only 1 and 4; else E_INVALIDARG
};

// A query over one table: values come in sub-field order.
struct IHostQueryDef : IUnknown {
    PV_IID("{4A0888A7-1A24-4D6A-8D71-9BD0D801F767}");
    using Base = IUnknown;
    virtual std::string tables() const = 0;
    virtual void setTables(const std::string&) = 0;
    virtual std::string subFields() const = 0;
    virtual void setSubFields(const std::string&) = 0;
    virtual std::string whereClause() const = 0;
    virtual void setWhereClause(const std::string&) = 0;
    virtual host::ComPtr<IHostCursor> evaluate() = 0;
};

// ---- rows and buffers -----------------------------------------------------------------

// Values by field index. DB null reads VT_NULL; setValue coerces to the field's type
// (overflow or a text that is no number raises) and keeps the value across inserts.
struct IHostRowBuffer : IUnknown {
    PV_IID("{72DE19FB-521D-4CEF-9647-816856AFDD4E}");
    using Base = IUnknown;
    virtual host::ComPtr<IHostFields> fields() const = 0;
    virtual host::com::Variant value(std::int32_t index) const = 0;
    virtual void setValue(std::int32_t index, const host::com::Variant& value) = 0;
};

// A stored row: a fresh object per read.
struct IHostRow : IHostRowBuffer {
    PV_IID("{D2497361-F0A7-47EE-9587-A38EDEEA2BB5}");
    using Base = IHostRowBuffer;
    virtual bool hasOID() const = 0;
    virtual std::int32_t oid() const = 0;
    virtual host::ComPtr<IHostTable> table() const = 0;
    virtual void store() = 0;     // writes changed values back
    virtual void deleteRow() = 0; // needs an edit session
};

struct IHostFeatureBuffer : IHostRowBuffer {
    PV_IID("{0FAED011-A748-4A3F-88F7-C44A87D3CAE3}");
    using Base = IHostRowBuffer;
    virtual host::ComPtr<IHostGeometry> shape() const = 0; // the buffer's own geometry
    virtual void setShape(IHostGeometry* geometry) = 0;    // copies
    virtual host::ComPtr<IHostGeometry> shapeCopy() const = 0;
};

struct IHostFeature : IHostRow {
    PV_IID("{D4803EE9-79F4-11D0-97FC-0080C7F79481}");
    using Base = IHostRow;
    virtual host::ComPtr<IHostGeometry> shape() const = 0; // this feature's geometry (null: none)
    virtual void setShape(IHostGeometry* geometry) = 0;    // copies
    virtual host::ComPtr<IHostGeometry> shapeCopy() const = 0;
    virtual host::ComPtr<IHostEnvelope> extent() const = 0;
    virtual host::ComPtr<IHostFeatureClass> featureClass() const = 0;
};

// Also answered by features read from a store: the stored shape as ISO well-known binary,
// without building a geometry object, so drawing many features stays cheap. Empty when
// there is no shape, when it holds curves, or once shape() was handed out (the caller may
// have changed it since): then shape() is the answer.
struct IHostFeatureShapeWkb : IUnknown {
    PV_IID("{4D5AC7A5-CA63-49B4-9AD5-4BB177330E5E}");
    using Base = IUnknown;
    virtual std::vector<std::uint8_t> shapeWkb() const = 0;
};

// ---- cursors --------------------------------------------------------------------------

// Search cursors snapshot the matching row ids when made, so deleting the current row (or
// any other) while walking is safe. Insert cursors copy each buffer (the buffer keeps its
// values). Outside an edit session a buffered cursor holds its rows until flush or release,
// then writes them in one transaction; inside a session rows join the session at once, so
// ending it without saving drops them with everything else.
struct IHostCursor : IUnknown {
    PV_IID("{E9E7CD7D-8FEC-40B4-A5F7-380998B55179}");
    using Base = IUnknown;
    virtual host::ComPtr<IHostFields> fields() const = 0;
    virtual host::ComPtr<IHostRow> nextRow() = 0; // null at the end
    // The new row's id, or -1 while it waits in the cursor's buffer.
    virtual std::int32_t insertRow(IHostRowBuffer* buffer) = 0;
    virtual void updateRow(IHostRow* row) = 0; // update cursors
    virtual void deleteRow() = 0;              // the last row read
    virtual void flush() = 0;
};

struct IHostFeatureCursor : IUnknown {
    PV_IID("{501E6406-D904-4342-801A-A2CFD2D3BC1F}");
    using Base = IUnknown;
    virtual host::ComPtr<IHostFields> fields() const = 0;
    virtual host::ComPtr<IHostFeature> nextFeature() = 0;
    virtual std::int32_t insertFeature(IHostFeatureBuffer* buffer) = 0;
    virtual void updateFeature(IHostFeature* feature) = 0;
    virtual void deleteFeature() = 0;
    virtual void flush() = 0;
};

// ---- tables and feature classes -------------------------------------------------------

struct IHostRowClass : IUnknown {
    PV_IID("{28D34B48-EF7F-457A-A720-3FACE7F7CAAC}");
    using Base = IUnknown;
    virtual host::ComPtr<IHostFields> fields() const = 0;
    virtual std::int32_t findField(const std::string& name) const = 0; // ignores case; -1
    virtual bool hasOID() const = 0;
    virtual std::string oidFieldName() const = 0;
};

struct IHostRowClassInfo : IUnknown {
    PV_IID("{68EA90F1-A3C4-45DF-AB14-3902D6B14F12}");
    using Base = IUnknown;
    virtual std::string aliasName() const = 0;
};

// Rows in storage order. A feature class offers this interface too (its rows are features).
struct IHostTable : IHostRowClass {
    PV_IID("{15CFC4B8-1AEC-461E-A07D-D03EBDF3EFAE}");
    using Base = IHostRowClass;
    virtual host::ComPtr<IHostCursor> search(IHostQueryFilter* filter, bool recycling) = 0;
    virtual host::ComPtr<IHostCursor> update(IHostQueryFilter* filter, bool recycling) = 0;
    virtual host::ComPtr<IHostCursor> insert(bool useBuffering) = 0;
    virtual host::ComPtr<IHostRowBuffer> createRowBuffer() = 0;
    virtual host::ComPtr<IHostRow> row(std::int32_t oid) = 0; // a missing id fails
    virtual std::int32_t rowCount(IHostQueryFilter* filter) = 0;
    // The rows the filter finds, kept as ids.
    virtual host::ComPtr<IHostSelectionSet> select(IHostQueryFilter* filter) = 0;
    virtual void deleteSearchedRows(IHostQueryFilter* filter) = 0; // needs an edit session
};

struct IHostFeatureClass : IHostRowClass {
    PV_IID("{B7E601AD-A05B-4B29-9F1E-CE01DC8D3A48}");
    using Base = IHostRowClass;
    virtual std::int32_t shapeType() const = 0; // host::geodatabase::GeometryType
    virtual std::string shapeFieldName() const = 0;
    virtual std::int32_t featureType() const = 0;
    virtual host::ComPtr<IHostFeatureDataset> featureDataset() = 0; // null when standalone
    virtual host::ComPtr<IHostFeatureBuffer> createFeatureBuffer() = 0;
    virtual host::ComPtr<IHostFeatureCursor> search(IHostQueryFilter* filter, bool recycling) = 0;
    virtual host::ComPtr<IHostFeatureCursor> update(IHostQueryFilter* filter, bool recycling) = 0;
    virtual host::ComPtr<IHostFeatureCursor> insert(bool useBuffering) = 0;
    virtual host::ComPtr<IHostFeature> feature(std::int32_t oid) = 0; // a missing id fails
    virtual std::int32_t featureCount(IHostQueryFilter* filter) = 0;
};

// A set of row ids of one table, in insertion order.
struct IHostSelectionSet : IUnknown {
    PV_IID("{AEA4C854-4EE3-43B4-8740-BDDE5AE79768}");
    using Base = IUnknown;
    virtual std::int32_t count() const = 0;
    virtual std::vector<std::int32_t> ids() const = 0;
    virtual void add(std::int32_t oid) = 0;
    virtual void remove(std::int32_t oid) = 0;
    virtual void clear() = 0;
    virtual host::ComPtr<IHostTable> target() const = 0;
    // The selected rows the filter also finds; the cursor answers IHostFeatureCursor when
    // the target is a feature class.
    virtual host::ComPtr<IHostCursor> search(IHostQueryFilter* filter, bool recycling) = 0;
};

// ---- creation -------------------------------------------------------------------------

namespace host::geodatabase {

// Registers the workspace factories (and the creatable classes) with the component
// runtime under their class and programmatic identifiers. Safe to call more than once.
void registerFactories();

host::ComPtr<IHostWorkspaceFactory> createPersonalGeodatabaseFactory(); // GeoPackage files
host::ComPtr<IHostWorkspaceFactory> createFolderWorkspaceFactory();     // shapefiles and dBASE
host::ComPtr<IHostWorkspaceFactory> createFileGeodatabaseFactory();     // not offered: fails
host::ComPtr<IHostWorkspaceFactory> createSpatialDatabaseFactory();     // always fails
// The factory registered under progId (ours), or null.
host::ComPtr<IHostWorkspaceFactory> factoryByProgId(const std::string& progId);

host::ComPtr<IHostWorkspaceName> createWorkspaceName();
host::ComPtr<IHostFields> createFields();           // also IHostFieldsEdit
host::ComPtr<IHostField> createField();             // also IHostFieldEdit
// A field of that name and type; a length above 0 is set too (texts).
host::ComPtr<IHostField> createField(const std::string& name, std::int32_t type,
                                     std::int32_t length = 0);
// A feature class's field list: the object id oidName, "SHAPE" of that geometry type in
// reference (null: none set), then attributes in order.
host::ComPtr<IHostFields> createFeatureClassFields(
    const std::string& oidName, std::int32_t geometryType, IHostSpatialReference* reference,
    const std::vector<host::ComPtr<IHostField>>& attributes);
host::ComPtr<IHostGeometryDef> createGeometryDef(); // also IHostGeometryDefEdit
host::ComPtr<IHostFieldValidator> createFieldValidator();
host::ComPtr<IHostQueryFilter> createQueryFilter();
host::ComPtr<IHostSpatialFilter> createSpatialFilter();

// A copy of a field list (fields copied too).
host::ComPtr<IHostFields> copyFields(IHostFields* fields);

} // namespace host::geodatabase
