#include "BenchTown.h"

#include "BenchData.h"

#include "host/com/Variant.h"

#include <cstdint>

namespace bench {

namespace {
// A small fixed generator, so every run builds the same town.
struct Lcg {
    std::uint64_t state = 12345;
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    }
};

void fill(IHostFeatureClass* fc, int count, Lcg& random, bool lines, const Town& town) {
    auto cursor = fc->insert(true);
    auto buffer = fc->createFeatureBuffer();
    int num = fc->findField("NUM");
    for (int i = 0; i < count; ++i) {
        double x = town.xMin + random.next() * (town.xMax - town.xMin - 40);
        double y = town.yMin + random.next() * (town.yMax - town.yMin - 40);
        buffer->setShape(lines ? segment(x, y, x + 30, y + 12).get()
                               : rectangle(x, y, x + 20, y + 20).get());
        buffer->setValue(num, host::com::Variant(std::int32_t(i)));
        cursor->insertFeature(buffer.get());
    }
    cursor->flush();
}
} // namespace

Town buildTown(const std::string& folder) {
    Town town;
    auto ws = host::geodatabase::createPersonalGeodatabaseFactory()->createWorkspace(folder, "town");
    town.package = ws->pathName();
    auto fws = ws.as<IHostFeatureWorkspace>();
    auto streets = fws->createFeatureClass("streets", benchFields(3).get(), nullptr, nullptr, 1,
                                           "SHAPE", "");
    auto parcels = fws->createFeatureClass("parcels", benchFields(4).get(), nullptr, nullptr, 1,
                                           "SHAPE", "");
    auto edit = ws.as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    Lcg random;
    fill(streets.get(), 3000, random, true, town);
    fill(parcels.get(), 5000, random, false, town);
    edit->stopEditing(true);
    return town;
}

} // namespace bench
