// The benchmark town: 3,000 short streets and 5,000 small parcels scattered over a 10 km
// square in EPSG:32633, in <folder>/town.gpkg (classes "streets" and "parcels"). The same
// numbers every run.
#pragma once

#include <string>

namespace bench {

struct Town {
    std::string package; // path of town.gpkg
    double xMin = 0, yMin = 0, xMax = 10000, yMax = 10000;
};

Town buildTown(const std::string& folder);

} // namespace bench
