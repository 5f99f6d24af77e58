// Spatial references on GDAL's OSR (EPSG and WKT), the unknown reference, linear units.
#include "host/geometry/Model.h"

#include <ogr_spatialref.h>

#include <memory>

namespace host::geometry {

using namespace detail;
using host::com::ComObject;
using host::com::makeObject;
using host::com::NoModule;

namespace {

// One row per known unit. Both lookups scan from the top and stop at the first match, so row order
// matters where a code appears twice.
struct UnitRow {
    int code;
    double metersPerUnit;
    const char* name;
};
// unitFeet has two rows: a lookup by code stops at the first, "Foot", while a lookup by factor can
// reach either and returns unitFeet for both.
constexpr UnitRow unitRows[] = {
    {unitInches, metersPerInch, "Inch"},
    {unitPoints, metersPerPoint, "Point"},
    {unitFeet, metersPerFoot, "Foot"},
    {unitFeet, metersPerSurveyFoot, "Foot_US"},
    {unitYards, metersPerYard, "Yard"},
    {unitMiles, metersPerMile, "Mile"},
    {unitNauticalMiles, metersPerNauticalMile, "Nautical_Mile"},
    {unitMillimeters, metersPerMillimeter, "Millimeter"},
    {unitCentimeters, metersPerCentimeter, "Centimeter"},
    {unitMeters, 1.0, "Meter"},
    {unitKilometers, metersPerKilometer, "Kilometer"},
    {unitDecimeters, metersPerDecimeter, "Decimeter"},
};

// Holds only a name and a factor. The unit code is worked out from the factor on each call, so a
// unit with an unfamiliar name but a factor of 1.0 still reports unitMeters.
class HostLinearUnit final : public ComObject<NoModule, IHostLinearUnit> {
public:
    HostLinearUnit(std::string name, double mpu) : name_(std::move(name)), mpu_(mpu) {}
    std::string name() const override { return name_; }
    double metersPerUnit() const override { return mpu_; }
    int unitCode() const override { return unitFromMetersPerUnit(mpu_); }

private:
    std::string name_;
    double mpu_;
};

// Our own references give access to their OSR object (never offered to other libraries).
struct IOsrAccess : IUnknown {
    PV_IID("{0AE56738-CDE0-4EBE-BF43-1FDCE7042F99}");
    using Base = IUnknown;
    // The pointer is borrowed: the reference keeps ownership, so it must outlive any use. Null
    // means the unknown reference.
    virtual const OGRSpatialReference* osrObject() const = 0;
};

// One class for the three kinds; the kind decides which interface the object answers, so a
// geographic or unknown reference never answers IHostProjectedSystem.
template <class Main> class Reference : public ComObject<NoModule, Main, IOsrAccess> {
public:
    // A null srs makes the unknown reference, and the other methods test for it before using OSR.
    // Only a geographic reference narrows the default domain.
    explicit Reference(std::unique_ptr<OGRSpatialReference> srs) : srs_(std::move(srs)) {
        if (srs_ && srs_->IsGeographic())
            domain_ = {-180, 180, -90, 90};
    }
    std::string name() const override {
        if (!srs_)
            return "Unknown";
        const char* n = srs_->GetName();
        return n ? n : "";
    }
    HostDomain domain() const override { return domain_; }
    void setDomain(const HostDomain& d) override {
        // Must come before the order check: comparisons with NaN are false, so a NaN bound would
        // pass it. The domain is stored only after both checks, so a rejected call leaves the old
        // one. Equal minimum and maximum are accepted.
        for (double v : {d.xMin, d.xMax, d.yMin, d.yMax})
            requireFinite(v, "A domain bound");
        if (d.xMin > d.xMax || d.yMin > d.yMax)
            fail(E_INVALIDARG, "The domain's minimum exceeds its maximum");
        domain_ = d;
    }
    ComPtr<IHostLinearUnit> linearUnit() const override {
        if (!srs_ || !srs_->IsProjected())
            return nullptr;
        // OSR keeps ownership of the name; the unit object stores its own copy and so doesn't
        // depend on this reference.
        const char* unitName = nullptr;
        double mpu = srs_->GetLinearUnits(&unitName);
        return makeObject<HostLinearUnit>(unitName ? unitName : "", mpu);
    }
    int mapUnits() const override {
        if (!srs_)
            return unitUnknown;
        if (srs_->IsGeographic())
            return unitDecimalDegrees;
        if (srs_->IsProjected())
            return unitFromMetersPerUnit(srs_->GetLinearUnits());
        return unitUnknown;
    }
    int epsgCode() const override {
        if (!srs_)
            return 0;
        // A null key asks for the authority of the whole reference, not of a part such as its
        // datum or unit.
        const char* auth = srs_->GetAuthorityName(nullptr);
        const char* code = srs_->GetAuthorityCode(nullptr);
        if (!auth || !code || std::string(auth) != "EPSG")
            return 0;
        return std::atoi(code);
    }
    std::string wkt() const override {
        if (!srs_)
            return "";
        // OSR allocates the text with its own allocator, so it is copied into a string and
        // released with CPLFree.
        char* text = nullptr;
        srs_->exportToWkt(&text);
        std::string s = text ? text : "";
        CPLFree(text);
        return s;
    }
    bool isSame(const ComPtr<IHostSpatialReference>& other) const override {
        auto o = other.as<IOsrAccess>();
        if (!o)
            return false;
        const OGRSpatialReference* os = o->osrObject();
        // Two unknown references are the same; an unknown one never equals a known one.
        if (!srs_ || !os)
            return !srs_ && !os;
        return srs_->IsSame(os) != 0;
    }
    const OGRSpatialReference* osrObject() const override { return srs_.get(); }

protected:
    std::unique_ptr<OGRSpatialReference> srs_;
    HostDomain domain_;
};

class GeographicReference final : public Reference<IHostGeographicSystem> {
public:
    using Reference::Reference;
    // Needs no null test because wrap creates this class only around an existing OSR object.
    double radiansPerUnit() const override { return srs_->GetAngularUnits(); }
};

ComPtr<IHostSpatialReference> wrap(std::unique_ptr<OGRSpatialReference> srs) {
    // Fixes x as longitude and y as latitude. EPSG:4326, for one, officially puts latitude first,
    // and without this projectShape would read and write such coordinates swapped.
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // The kind chosen here settles which interfaces the object answers. A reference neither
    // projected nor geographic, such as a geocentric one, gets the plain interface and reports
    // unitUnknown as its map unit.
    if (srs->IsProjected())
        return makeObject<Reference<IHostProjectedSystem>>(std::move(srs));
    if (srs->IsGeographic())
        return makeObject<GeographicReference>(std::move(srs));
    return makeObject<Reference<IHostSpatialReference>>(std::move(srs));
}

} // namespace

ComPtr<IHostSpatialReference> spatialReferenceFromEpsg(int code) {
    auto srs = std::make_unique<OGRSpatialReference>();
    // The handler stack is per thread and push and pop must pair up, so the throw waits until
    // after the pop.
    CPLPushErrorHandler(CPLQuietErrorHandler); // the failure is reported as host::Error
    OGRErr err = code > 0 ? srs->importFromEPSG(code) : OGRERR_FAILURE;
    CPLPopErrorHandler();
    if (err != OGRERR_NONE)
        fail(E_INVALIDARG, "Unknown EPSG code " + std::to_string(code));
    return wrap(std::move(srs));
}

ComPtr<IHostSpatialReference> spatialReferenceFromWkt(const std::string& wkt) {
    auto srs = std::make_unique<OGRSpatialReference>();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    OGRErr err = wkt.empty() ? OGRERR_FAILURE : srs->importFromWkt(wkt.c_str());
    CPLPopErrorHandler();
    if (err != OGRERR_NONE)
        fail(E_INVALIDARG, "Unreadable spatial reference text");
    return wrap(std::move(srs));
}

ComPtr<IHostSpatialReference> newUnknownSpatialReference() {
    return makeObject<Reference<IHostUnknownSpatialReference>>(nullptr);
}

// Codes without a row throw, decimal degrees among them, since an angle has no fixed length.
ComPtr<IHostLinearUnit> newLinearUnit(int unitCode) {
    for (const UnitRow& r : unitRows)
        if (r.code == unitCode)
            return makeObject<HostLinearUnit>(r.name, r.metersPerUnit);
    fail(E_INVALIDARG, "Unknown linear unit code " + std::to_string(unitCode));
}

double metersPerUnit(int unitCode) {
    if (unitCode == unitUnknown)
        return 0;
    for (const UnitRow& r : unitRows)
        if (r.code == unitCode)
            return r.metersPerUnit;
    fail(E_INVALIDARG, "The unit code " + std::to_string(unitCode) + " has no length in metres");
}

int unitFromMetersPerUnit(double mpu) {
    // Written as a negation so that NaN, as well as zero and negatives, gives unitUnknown.
    if (!(mpu > 0))
        return unitUnknown;
    // The tolerance is relative, so it suits small and large units alike: for kilometres it is
    // 1e-6, so 1000.0000005 still matches. The two feet differ by about two parts in a million,
    // far more than this, hence their separate rows.
    for (const UnitRow& r : unitRows)
        if (std::fabs(mpu - r.metersPerUnit) <= 1e-9 * r.metersPerUnit)
            return r.code;
    return unitUnknown;
}

int mapUnitsOf(IHostSpatialReference* reference) {
    return reference ? reference->mapUnits() : unitUnknown;
}

} // namespace host::geometry

namespace host::geometry::detail {

// Both references must be non-null. One that doesn't answer IOsrAccess, or the unknown reference,
// has no OSR object to project with and ends in E_FAIL.
void projectShape(Shape& s, IHostSpatialReference* from, IHostSpatialReference* to) {
    ComPtr<IOsrAccess> a, b;
    from->QueryInterface(IOsrAccess::iid, a.putVoid());
    to->QueryInterface(IOsrAccess::iid, b.putVoid());
    if (!a || !b || !a->osrObject() || !b->osrObject())
        fail(E_FAIL, "Cannot project between these spatial references");
    std::unique_ptr<OGRCoordinateTransformation> ct(
        OGRCreateCoordinateTransformation(a->osrObject(), b->osrObject()));
    if (!ct)
        fail(E_FAIL, "No transformation between these spatial references");
    // Vertices are overwritten in place one at a time, so after a throw the earlier ones are
    // already projected; a caller that still needs the old coordinates must keep a copy.
    for (Part& p : s.parts)
        for (Vertex& v : p.points) {
            // Works on copies so that the vertex that fails keeps its own coordinates. Infinite or
            // NaN results count as failures even when Transform reports success.
            double x = v.x, y = v.y;
            if (!ct->Transform(1, &x, &y) || !std::isfinite(x) || !std::isfinite(y))
                fail(E_FAIL, "A coordinate lies outside the target spatial reference");
            v.x = x;
            v.y = y;
        }
}

} // namespace host::geometry::detail
