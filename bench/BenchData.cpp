/*
 * Makes the fields, shapes, timings and folders that the data benchmarks share, so that they all
 * work on the same schema and in the same coordinate system.
 */
#include "BenchData.h"

#include <algorithm>
#include <filesystem>

namespace bench {

ComPtr<IHostFields> benchFields(int geometryType) {
    namespace gdb = host::geodatabase;
    // The order is relied on: the spatial query benchmark reads NUM by position, as value 3 after
    // OID, SHAPE and NAME.
    return gdb::createFeatureClassFields(
        "OID", geometryType, host::geometry::spatialReferenceFromEpsg(32633).get(),
        {gdb::createField("NAME", gdb::FieldTypeString, 16),
         gdb::createField("NUM", gdb::FieldTypeInteger)});
}

ComPtr<IHostGeometry> rectangle(double x0, double y0, double x1, double y1) {
    return host::geometry::newRectangle(host::geometry::newEnvelope(x0, y0, x1, y1));
}

ComPtr<IHostGeometry> segment(double x0, double y0, double x1, double y1) {
    auto l = host::geometry::newPolyline();
    auto pc = l.as<IHostPointCollection>();
    pc->addPoint(host::geometry::newPoint(x0, y0));
    pc->addPoint(host::geometry::newPoint(x1, y1));
    return l;
}

double bestOf(int repeat, const std::function<void()>& f) {
    // Larger than a real run, so the first time replaces it; with repeat 0 it is returned as it
    // stands.
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

std::string freshFolder(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path p = fs::temp_directory_path() / name;
    // Deletes what an earlier run left under this name.
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

} // namespace bench
