// The benchmark town, shared by the map book benchmarks: 5,000 parcels and 3,000 streets
// over a 10 km square, the same on every machine.
#pragma once

#include "host/geometry/Geometry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Deterministic pseudo-random numbers in [0, 1).
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    double next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    }
};

// A parcel's corners (the ring not closed) or a street's vertices, in metres.
using TownShape = std::vector<std::pair<double, double>>;

struct Town {
    static constexpr double Extent = 10000; // metres, from (0, 0)
    // A 71 x 71 grid of lots with jittered corners, the first 5,000 kept.
    std::vector<TownShape> parcels;
    // Short walks of five vertices, 80 m a step.
    std::vector<TownShape> streets;
};

const Town& town();

host::ComPtr<IHostPolygon> polygonOf(const TownShape& corners);
host::ComPtr<IHostPolyline> polylineOf(const TownShape& vertices);

// The town written to <folder>/town.gpkg as the classes "streets" and "parcels" (the fields
// of benchFields), for benchmarks that read it through the host and through OGR.
struct TownPackage {
    std::string package; // path of town.gpkg
    double xMin = 0, yMin = 0, xMax = Town::Extent, yMax = Town::Extent;
};
TownPackage buildTown(const std::string& folder);

} // namespace bench
