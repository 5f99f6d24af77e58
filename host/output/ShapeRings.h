// Host geometries as plain rings and points for the painter, read from their well-known
// binary form (arcs come densified), so drawing never walks vertices object by object.
#pragma once

#include "host/geometry/Geometry.h"
#include "host/output/Painter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::output {

struct ShapeParts {
    int dimension = -1;        // 0 points, 1 lines, 2 areas; -1 nothing drawable
    std::vector<Ring> parts;   // rings of polygons (shells and holes) or paths of lines
    std::vector<Point> points; // point and multipoint vertices
};

// Parses WKB (either byte order, Z/M dropped). Damaged data gives what was read so far.
ShapeParts partsFromWkb(const std::uint8_t* data, std::size_t size);
ShapeParts partsOf(IHostGeometry* geometry);

} // namespace host::output
