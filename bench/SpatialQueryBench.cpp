// A spatial query of the features under one tile against a full scan of the same layer of
// short lines, at 10,000, 100,000 and 1,000,000 features of equal density: the query's cost
// should follow the features it returns (about the same for every size), the scan's the
// layer's size.
#include "BenchData.h"

#include "host/com/Variant.h"
#include "host/geodatabase/RowCache.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::ComPtr;

constexpr double kCell = 10.0;  // one line per 10 x 10 cell
constexpr double kTile = 100.0; // a tile covers 10 x 10 cells

// Works through interfaces alone, so the GeoPackage and the shapefile layers get identical rows.
ComPtr<IHostFeatureClass> buildLayer(IHostWorkspace* ws, const std::string& name, int count) {
    auto fws = ComPtr<IHostWorkspace>(ws).as<IHostFeatureWorkspace>();
    auto fc = fws->createFeatureClass(name, bench::benchFields(3).get(), nullptr, nullptr, 1,
                                      "SHAPE", "");
    // Sides of 100, 317 and 1000 cells for the three sizes: the extent grows with the count and
    // the density stays equal.
    int side = int(std::ceil(std::sqrt(double(count))));
    auto edit = ComPtr<IHostWorkspace>(ws).as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    auto cursor = fc->insert(true);
    auto buffer = fc->createFeatureBuffer();
    int num = fc->findField("NUM");
    for (int i = 0; i < count; ++i) {
        double x = (i % side) * kCell, y = (i / side) * kCell;
        // Stays clear of the cell's borders, so a tile aligned to the cells doesn't pick up lines
        // from its neighbours.
        buffer->setShape(bench::segment(x + 2, y + 2, x + 7, y + 6).get());
        buffer->setValue(num, host::com::Variant(std::int32_t(i)));
        cursor->insertFeature(buffer.get());
    }
    cursor->flush();
    edit->stopEditing(true);
    return fc;
}

// Reads NUM, value 3 in the order of benchFields, so that attributes are fetched as well as rows.
// NUM is never negative in these layers, which makes the result the row count.
int readAll(IHostFeatureCursor* c) {
    int n = 0;
    while (auto f = c->nextFeature())
        n += f->value(3).toInt32() >= 0 ? 1 : 0;
    return n;
}

// Times are in seconds. query is the mean over the tiles, while found is the count of the last
// tile only.
struct Result {
    double query = 0, scan = 0;
    int found = 0;
};

Result measure(IHostFeatureClass* fc, int count, int tiles) {
    int side = int(std::ceil(std::sqrt(double(count))));
    double extent = side * kCell;
    Result r;
    auto filter = host::geodatabase::createSpatialFilter();
    filter->setSpatialRel(host::geodatabase::SpatialRelIntersects);
    // Warm up: the store's caches and, for shapefiles, the spatial index file.
    filter->setGeometry(bench::rectangle(0, 0, kTile, kTile).get());
    // Run before any timing, so that the first tile doesn't pay for opening and loading.
    readAll(fc->search(filter.as<IHostQueryFilter>().get(), true).get());
    double total = 0;
    for (int t = 0; t < tiles; ++t) {
        // Large multipliers scatter the tiles but repeat on each run. With 10,000 lines the range
        // is 900 m, so t = 1 gives x = 79190 mod 900 = 890, and the tile ends at 990, inside the
        // extent of 1000. The lower bound kCell keeps the divisor above zero for tiny layers.
        double x = std::fmod(t * 7919.0 * kCell, std::max(extent - kTile, kCell));
        double y = std::fmod(t * 104729.0 * kCell, std::max(extent - kTile, kCell));
        filter->setGeometry(bench::rectangle(x, y, x + kTile, y + kTile).get());
        // The best of three for each tile; these bests are then averaged.
        total += bench::bestOf(3, [&] {
            r.found = readAll(fc->search(filter.as<IHostQueryFilter>().get(), true).get());
        });
    }
    r.query = total / tiles;
    // A null filter returns all rows. The largest layer is scanned once because one pass is
    // already long.
    r.scan =
        bench::bestOf(count >= 1000000 ? 1 : 3, [&] { readAll(fc->search(nullptr, true).get()); });
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // The store's own query is measured, not rows kept from the same query a moment before.
    host::geodatabase::detail::setRowCacheBudget(0);
    std::vector<int> sizes = {10000, 100000, 1000000};
    // Looked for as the first argument only; it leaves out the largest layer.
    if (argc > 1 && std::string(argv[1]) == "--quick")
        sizes = {10000, 100000};
    std::string folder = bench::freshFolder("pv-bench-spatial");
    auto gpkg =
        host::geodatabase::createPersonalGeodatabaseFactory()->createWorkspace(folder, "lines");
    auto shp = host::geodatabase::createFolderWorkspaceFactory()->openFromFile(folder, 0);

    std::printf("%-10s %10s %8s %14s %14s %10s\n", "store", "features", "found", "query (ms)",
                "full scan (ms)", "ratio");
    bool ok = true;
    double query100k = 0;
    std::vector<double> queries;
    for (int n : sizes) {
        auto fc = buildLayer(gpkg.get(), "lines" + std::to_string(n), n);
        Result r = measure(fc.get(), n, 20);
        double ratio = r.scan / r.query;
        std::printf("%-10s %10d %8d %14.3f %14.1f %9.0fx\n", "GeoPackage", n, r.found,
                    r.query * 1e3, r.scan * 1e3, ratio);
        queries.push_back(r.query);
        // Only this size decides the result; the other GeoPackage sizes are printed for
        // comparison.
        if (n == 100000) {
            query100k = r.query;
            ok = ok && ratio >= 20;
        }
    }
    {
        // Shapefiles are tried at the deciding size alone and must reach the same factor of 20.
        int n = 100000;
        auto fc = buildLayer(shp.get(), "lines", n);
        Result r = measure(fc.get(), n, 20);
        double ratio = r.scan / r.query;
        std::printf("%-10s %10d %8d %14.3f %14.1f %9.0fx\n", "Shapefile", n, r.found, r.query * 1e3,
                    r.scan * 1e3, ratio);
        ok = ok && ratio >= 20;
    }
    // Informative only: the sizes grow 100 times, or 10 with --quick, and the exit code ignores
    // this figure.
    std::printf("query time, largest layer / smallest: %.2f (size grew %dx)\n",
                queries.back() / queries.front(), sizes.back() / sizes.front());
    std::printf("spatial query vs full scan at 100,000 features: %s (needs >= 20x)\n",
                ok ? "PASS" : "FAIL");
    (void)query100k;
    return ok ? 0 : 1;
}
