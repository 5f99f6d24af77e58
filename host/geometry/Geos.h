// The bridge to GEOS: one reentrant context per thread, and conversion of our shapes
// (arcs densified, polygon rings sorted into shells and holes) to GEOS geometries and back.
#pragma once

#include "host/geometry/Model.h"

#include <geos_c.h>
#include <memory>

namespace host::geometry::detail {

GEOSContextHandle_t geosContext();

struct GeosDeleter {
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(geosContext(), g); }
};
using GeosGeometry = std::unique_ptr<GEOSGeometry, GeosDeleter>;

// Throws host::Error with GEOS's last message when a GEOS call gave nothing.
GeosGeometry checked(GEOSGeometry* g, const char* operation);
bool checkedPredicate(char result, const char* operation);

GeosGeometry toGeos(const Shape& s);
// The components of g of one dimension as a shape of that type (point components as a
// multipoint, lines as a polyline, areas as a polygon with shells clockwise).
Shape fromGeos(const GEOSGeometry* g, int type);

} // namespace host::geometry::detail
