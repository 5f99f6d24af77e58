// Spatial references and linear units. References come from EPSG codes or WKT (through
// GDAL's OSR) or are the unknown reference; they are shared, not copied, by geometries.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Error.h"
#include "host/geometry/codes.h"

#include <string>

// The coordinate domain of a reference: the range its coordinates may take.
struct HostDomain {
    double xMin = -1e9;
    double xMax = 1e9;
    double yMin = -1e9;
    double yMax = 1e9;
};

struct IHostLinearUnit : IUnknown {
    PV_IID("{C63BDA8B-06F7-41D2-8262-9E826C596FE4}");
    using Base = IUnknown;
    virtual std::string name() const = 0;
    virtual double metersPerUnit() const = 0;
    // One of host::geometry::Unit (either foot gives unitFeet).
    virtual int unitCode() const = 0;
};

struct IHostSpatialReference : IUnknown {
    PV_IID("{E32DBD0F-0C62-4510-999E-83A456140B8F}");
    using Base = IUnknown;
    virtual std::string name() const = 0;
    // Default ±1e9, or -180…180 / -90…90 for a geographic reference.
    virtual HostDomain domain() const = 0;
    virtual void setDomain(const HostDomain& domain) = 0;
    // The unit of a projected reference; null for geographic and unknown references.
    virtual host::ComPtr<IHostLinearUnit> linearUnit() const = 0;
    // The map unit code: the linear unit's, unitDecimalDegrees when geographic,
    // unitUnknown when unknown.
    virtual int mapUnits() const = 0;
    // EPSG code when the reference has one, else 0.
    virtual int epsgCode() const = 0;
    // WKT of the reference; empty for the unknown reference.
    virtual std::string wkt() const = 0;
    // Same coordinate system (domains aside).
    virtual bool isSame(const host::ComPtr<IHostSpatialReference>& other) const = 0;
};

// Answered only by projected references.
struct IHostProjectedSystem : IHostSpatialReference {
    PV_IID("{096AFF34-0DA5-4F76-A5F7-9098C39E775C}");
    using Base = IHostSpatialReference;
};

struct IHostGeographicSystem : IHostSpatialReference {
    PV_IID("{5B42777A-8C64-4F8F-B582-9812EECE1429}");
    using Base = IHostSpatialReference;
    virtual double radiansPerUnit() const = 0;
};

// The reference of data without one (HostUnknownSpatialReference).
struct IHostUnknownSpatialReference : IHostSpatialReference {
    PV_IID("{9995E40D-3B15-48F5-A165-226DB519FBE9}");
    using Base = IHostSpatialReference;
};

namespace host::geometry {

// Failures throw host::Error (E_INVALIDARG for an unknown code or unreadable WKT).
ComPtr<IHostSpatialReference> spatialReferenceFromEpsg(int code);
ComPtr<IHostSpatialReference> spatialReferenceFromWkt(const std::string& wkt);
// HostUnknownSpatialReference.
ComPtr<IHostSpatialReference> newUnknownSpatialReference();

ComPtr<IHostLinearUnit> newLinearUnit(int unitCode);
// Metres per unit of a unit code (0 for unknown; decimal degrees: E_INVALIDARG).
double metersPerUnit(int unitCode);
// The unit code of a linear unit: 1 gives metres, either foot feet, 1000 kilometres ...;
// a factor matching no unit gives unitUnknown.
int unitFromMetersPerUnit(double metersPerUnit);
// The map unit code of a reference; null counts as unknown.
int mapUnitsOf(IHostSpatialReference* reference);

} // namespace host::geometry
