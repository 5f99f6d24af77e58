// The benchmark town's book, as the page-drawing benchmark builds it: 3,000 streets and 5,000
// parcels in a GeoPackage over a 10 km square (EPSG:32633) and an index layer of perSide x
// perSide tiles on a landscape layout with both identifier frames and the tagged texts; the
// series over it draws with a 10 percent margin, the mask and neighbour labels.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "bench/BenchTown.h"

#include <functional>
#include <string>
#include <vector>

namespace bench {

constexpr double kTownExtent = Town::Extent; // metres

struct BenchBook {
    explicit BenchBook(int perSide);

    // Gives series the town's sources and options and one page per tile, named "R<r>C<c>"
    // and numbered from 1 by rows; the pages come from newPage (the caller's way of making
    // model objects).
    std::vector<host::ComPtr<IOruMapPage>>
    fillSeries(IOruMapSeries* series,
               const std::function<host::ComPtr<IOruMapPage>()>& newPage) const;

    host::testing::TemporaryFolder folder;
    host::testing::DocumentBuilder builder{folder.path()};
    host::ComPtr<IHostDocument> doc;
    host::ComPtr<IFeatureLayer> streets;
    int tilesPerSide = 0;
};

} // namespace bench
