// Well-known binary (ISO, with the M variants) and text forms of host geometries: the
// bridge to GDAL/OGR and to tests. Arcs are densified in binary; everything read from binary
// is lines.
#pragma once

#include "host/geometry/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::geometry {

// Point, LineString, Polygon, MultiPoint, MultiLineString, MultiPolygon; measure-aware
// geometries are written as the M types (absent measures as NaN). An envelope is written
// as its rectangle polygon, a segment as a line string. An empty geometry gives its empty
// WKB type (an empty point as POINT with NaN coordinates).
std::vector<std::uint8_t> toWkb(IHostGeometry* g);

// Reads either byte order, 2D, Z (dropped), M and ZM types, and the ISO and extended
// (0x80000000 / 0x40000000 flag) codes. (Multi)Polygon gives an IHostPolygon,
// (Multi)LineString an IHostPolyline, Point an IHostPoint, MultiPoint an IHostMultipoint;
// an M type makes it measure-aware. Damaged or unsupported data is E_INVALIDARG.
ComPtr<IHostGeometry> fromWkb(const std::uint8_t* data, std::size_t size);

// Plain bounds, for callers that keep extents as numbers.
struct Bounds {
    bool empty = true;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// Bounds of a geometry (arcs by their true extent) or of a WKB blob without building it.
Bounds envelopeOf(IHostGeometry* g);
Bounds envelopeOf(const std::uint8_t* data, std::size_t size);

// WKT of the same types ("POINT M (1 2 3)", "POLYGON EMPTY" ...), for tests and debugging.
// Shapes with arcs are written, and read, exactly as CIRCULARSTRING, COMPOUNDCURVE,
// MULTICURVE, CURVEPOLYGON and MULTISURFACE (a full circle as two half arcs).
std::string toWkt(IHostGeometry* g);
ComPtr<IHostGeometry> fromWkt(std::string_view wkt);

} // namespace host::geometry
