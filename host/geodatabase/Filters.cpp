// HostQueryFilter and HostSpatialFilter: plain holders of a search's conditions; the table
// evaluates them (Table.cpp's snapshot).
#include "host/com/ComObject.h"
#include "host/geodatabase/Gdal.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"

namespace host::geodatabase {

namespace {

using host::com::ComObject;
using host::com::NoModule;

// Sharing one implementation works because IHostSpatialFilter derives from IHostQueryFilter: the
// parameter decides which of the two interfaces the object exposes, and the condition members stay
// the same.
template <class Interface> class FilterBase : public ComObject<NoModule, Interface> {
public:
    std::string whereClause() const override { return where_; }
    void setWhereClause(const std::string& w) override { where_ = w; }
    std::string subFields() const override { return subFields_; }
    // Clearing the list means asking for every field again, so an empty text is stored as "*".
    void setSubFields(const std::string& s) override { subFields_ = s.empty() ? "*" : s; }
    void addField(const std::string& name) override {
        // The first name replaces the "*" instead of joining it: adding A and then B to a new
        // filter gives "A" and then "A,B". Names are appended as given, so a repeated name appears
        // twice.
        if (subFields_ == "*" || subFields_.empty())
            subFields_ = name;
        else
            subFields_ += "," + name;
    }

private:
    std::string where_;
    std::string subFields_ = "*";
};

class HostQueryFilter final : public FilterBase<IHostQueryFilter> {};

class HostSpatialFilter final : public FilterBase<IHostSpatialFilter> {
public:
    ComPtr<IHostGeometry> geometry() const override { return geometry_; }
    void setGeometry(IHostGeometry* g) override { geometry_ = g; }
    std::string geometryField() const override { return geometryField_; }
    void setGeometryField(const std::string& f) override { geometryField_ = f; }
    std::int32_t spatialRel() const override { return relation_; }
    void setSpatialRel(std::int32_t r) override {
        // The check runs before the assignment, and fail throws, so a refused value leaves the
        // earlier relation in force.
        if (r != SpatialRelIntersects && r != SpatialRelTouches)
            detail::fail(E_INVALIDARG, "HostSpatialFilter",
                         "Unsupported spatial relation " + std::to_string(r));
        relation_ = r;
    }

private:
    ComPtr<IHostGeometry> geometry_;
    std::string geometryField_;
    // A filter whose relation was never set tests for intersection.
    std::int32_t relation_ = SpatialRelIntersects;
};

} // namespace

ComPtr<IHostQueryFilter> createQueryFilter() {
    auto f = host::com::makeObject<HostQueryFilter>();
    return ComPtr<IHostQueryFilter>(f.get());
}

ComPtr<IHostSpatialFilter> createSpatialFilter() {
    auto f = host::com::makeObject<HostSpatialFilter>();
    return ComPtr<IHostSpatialFilter>(f.get());
}

} // namespace host::geodatabase
