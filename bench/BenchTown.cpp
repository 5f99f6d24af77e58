/*
 * Generates a synthetic town and turns its corner lists into host geometry or into a GeoPackage.
 * town() draws the parcels and then the streets from one random sequence and keeps the result for
 * the whole process; buildTown writes those same shapes through an insert cursor. Because all
 * draws share one generator, adding, dropping or moving a draw changes every shape after it, and
 * timings then no longer compare with earlier ones.
 */
#include "BenchTown.h"

#include "BenchData.h"

#include "host/com/Variant.h"
#include "host/geodatabase/Geodatabase.h"

#include <cmath>

namespace bench {
namespace {

namespace geo = host::geometry;

Town makeTown() {
    Town t;
    Random rnd;
    const int perRow = 71;
    // About 140.8 m; 5,000 lots fill 70 rows and 30 places of the last one.
    const double lot = Town::Extent / perRow;
    for (int i = 0; i < 5000; ++i) {
        double x = (i % perRow) * lot, y = (i / perRow) * lot;
        // Up to about 7 m either way, more than the 5 m inset, so neighbouring parcels can overlap
        // slightly.
        auto j = [&] { return (rnd.next() - 0.5) * lot * 0.1; };
        // Braced lists are evaluated left to right, which fixes the order of the draws.
        t.parcels.push_back({{x + 5 + j(), y + 5 + j()},
                             {x + 5 + j(), y + lot - 5 + j()},
                             {x + lot / 2 + j(), y + lot - 3 + j()},
                             {x + lot - 5 + j(), y + lot - 5 + j()},
                             {x + lot - 5 + j(), y + 5 + j()}});
    }
    for (int i = 0; i < 3000; ++i) {
        TownShape walk;
        double x = rnd.next() * Town::Extent, y = rnd.next() * Town::Extent;
        double heading = rnd.next() * 6.283185307;
        for (int k = 0; k < 5; ++k) {
            walk.push_back({x, y});
            // Turns by at most 0.4 radians a step. Nothing stops a walk at the town's edge, so
            // streets may leave the extent.
            heading += (rnd.next() - 0.5) * 0.8;
            x += std::cos(heading) * 80;
            y += std::sin(heading) * 80;
        }
        t.streets.push_back(std::move(walk));
    }
    return t;
}

template <class G> host::ComPtr<G> withPoints(host::ComPtr<G> shape, const TownShape& points) {
    auto collection = shape.template as<IHostPointCollection>();
    for (auto [x, y] : points)
        collection->addPoint(geo::newPoint(x, y));
    return shape;
}

} // namespace

const Town& town() {
    static const Town t = makeTown();
    return t;
}

host::ComPtr<IHostPolygon> polygonOf(const TownShape& corners) {
    auto ring = corners;
    // Closes the ring by repeating its first corner, so corners must not be empty.
    ring.push_back(corners.front());
    return withPoints(geo::newPolygon(), ring);
}

host::ComPtr<IHostPolyline> polylineOf(const TownShape& vertices) {
    return withPoints(geo::newPolyline(), vertices);
}

namespace {

template <class Make>
void fill(IHostFeatureClass* fc, const std::vector<TownShape>& shapes, Make make) {
    auto cursor = fc->insert(true);
    // One buffer serves all rows; shape and NUM are both set again before each insert.
    auto buffer = fc->createFeatureBuffer();
    int num = fc->findField("NUM");
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        buffer->setShape(make(shapes[i]).template as<IHostGeometry>().get());
        buffer->setValue(num, host::com::Variant(std::int32_t(i)));
        cursor->insertFeature(buffer.get());
    }
    cursor->flush();
}

} // namespace

TownPackage buildTown(const std::string& folder) {
    TownPackage result;
    auto ws = host::geodatabase::createPersonalGeodatabaseFactory()->createWorkspace(folder, "town");
    result.package = ws->pathName();
    auto fws = ws.as<IHostFeatureWorkspace>();
    auto streets = fws->createFeatureClass("streets", benchFields(3).get(), nullptr, nullptr, 1,
                                           "SHAPE", "");
    auto parcels = fws->createFeatureClass("parcels", benchFields(4).get(), nullptr, nullptr, 1,
                                           "SHAPE", "");
    auto edit = ws.as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    fill(streets.get(), town().streets, polylineOf);
    fill(parcels.get(), town().parcels, polygonOf);
    edit->stopEditing(true);
    return result;
}

} // namespace bench
