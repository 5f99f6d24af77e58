// Inserting 100,000 grid polygons into a GeoPackage inside one edit session, side by side
// with ogr2ogr loading the same rows from a CSV file; prints our time over ogr2ogr's.
#include "BenchData.h"

#include "host/com/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using bench::ComPtr;
constexpr double kSize = 100.0;

std::string cellName(int r, int c) {
    // Room for two ints of any size; the longest name here, such as R315C316, has 8 characters and
    // fits the 16 of NAME.
    char name[32];
    std::snprintf(name, sizeof name, "R%dC%d", r, c);
    return name;
}

double insertHere(const std::string& folder, int count, int side) {
    // Every round starts without a package, and the removal stays outside the timed part.
    std::filesystem::remove(folder + "/ours.gpkg");
    // A single run, as main does the repeating. The time covers creating the package and saving
    // the edits, just as ogr2ogr's covers creating its own file.
    return bench::bestOf(1, [&] {
        auto ws =
            host::geodatabase::createPersonalGeodatabaseFactory()->createWorkspace(folder, "ours");
        auto fc = ws.as<IHostFeatureWorkspace>()->createFeatureClass(
            "grid", bench::benchFields(4).get(), nullptr, nullptr, 1, "SHAPE", "");
        auto edit = ws.as<IHostWorkspaceEdit>();
        edit->startEditing(false);
        edit->startEditOperation();
        auto cursor = fc->insert(true);
        auto buffer = fc->createFeatureBuffer();
        int name = fc->findField("NAME"), num = fc->findField("NUM");
        for (int i = 0; i < count; ++i) {
            // With side 317, i = 1000 gives row 3 and column 49, a square from (4900, 300) to
            // (5000, 400).
            int r = i / side, c = i % side;
            buffer->setShape(
                bench::rectangle(c * kSize, r * kSize, (c + 1) * kSize, (r + 1) * kSize).get());
            buffer->setValue(name, host::com::Variant(cellName(r, c)));
            buffer->setValue(num, host::com::Variant(std::int32_t(i)));
            cursor->insertFeature(buffer.get());
            // True for i = 0 too, so the first flush carries one row and the later ones 20 each;
            // the last 19 rows are left to the flush after the loop.
            if (i % 20 == 0)
                cursor->flush(); // as the grid generator does
        }
        cursor->flush();
        edit->stopEditOperation();
        edit->stopEditing(true);
    });
}

double insertWithOgr2ogr(const std::string& folder, int count, int side) {
    std::string csv = folder + "/grid.csv";
    // Written in the first round only and not timed; later rounds load the same file.
    if (!std::filesystem::exists(csv)) {
        std::ofstream out(csv);
        out << "WKT,NAME,NUM\n";
        for (int i = 0; i < count; ++i) {
            int r = i / side, c = i % side;
            double x0 = c * kSize, y0 = r * kSize, x1 = x0 + kSize, y1 = y0 + kSize;
            // The WKT is quoted because it contains commas. The stream's default six digits are
            // enough, since coordinates are whole numbers up to 31700.
            out << "\"POLYGON ((" << x0 << " " << y0 << "," << x0 << " " << y1 << "," << x1 << " "
                << y1 << "," << x1 << " " << y0 << "," << x0 << " " << y0 << "))\","
                << cellName(r, c) << "," << i << "\n";
        }
    }
    std::string target = folder + "/theirs.gpkg";
    std::filesystem::remove(target);
    // AUTODETECT_TYPE makes NUM a number as in our table; CSV columns are otherwise read as text.
    std::string command = "ogr2ogr -q -f GPKG " + target + " " + csv +
                          " -nln grid -nlt POLYGON -a_srs EPSG:32633 -lco GEOMETRY_NAME=SHAPE"
                          " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO"
                          " -oo AUTODETECT_TYPE=YES";
    int rc = 0;
    // Includes starting the process, since std::system returns when the command has ended.
    double t = bench::bestOf(1, [&] { rc = std::system(command.c_str()); });
    if (rc != 0) {
        std::fprintf(stderr, "ogr2ogr failed: %s\n", command.c_str());
        // Exit code 2 tells a failed comparison from a lost one, which gives 1.
        std::exit(2);
    }
    return t;
}

} // namespace

int main() {
    const int count = 100000;
    // The smallest square grid that holds all cells: the root is 316.2, so 317 columns.
    const int side = int(std::ceil(std::sqrt(double(count))));
    std::string folder = bench::freshFolder("pv-bench-insert");
    // Alternate the two, best of five each, so a busy machine hurts both alike.
    double theirs = 1e300, ours = 1e300;
    for (int round = 0; round < 5; ++round) {
        theirs = std::min(theirs, insertWithOgr2ogr(folder, count, side));
        ours = std::min(ours, insertHere(folder, count, side));
    }
    std::printf("insert %d grid polygons into a GeoPackage\n", count);
    std::printf("  one edit session here: %8.3f s\n", ours);
    std::printf("  ogr2ogr from CSV:      %8.3f s\n", theirs);
    // The verdict uses the unrounded times, so 1.004 prints as 1.00 and still fails.
    std::printf("  ratio ours / ogr2ogr:  %8.2f (needs <= 1.00): %s\n", ours / theirs,
                ours <= theirs ? "PASS" : "FAIL");
    return ours <= theirs ? 0 : 1;
}
