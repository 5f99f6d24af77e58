// The map grid generator against its yardsticks, in one run:
//  1. a 100 x 100 grid into a GeoPackage and into a shapefile, the progress window shown
//     offscreen, against ogr2ogr loading the same 10,000 polygons from a CSV of WKT plus
//     10,000 repaints of the same progress window alone (needs <= 1.5);
//  2. the same grid with "Don't create empty grids" over the benchmark town, its progress
//     window never exposed, against a direct OGR loop making the same per-cell spatial
//     query, first feature only (needs <= 1.5), at two grid sizes so the cost is seen to
//     follow the cells.
#include "BenchData.h"
#include "BenchTown.h"

#include "Kolt_Front_End/extension/frmProgress.h"
#include "Kolt_Front_End/generators/grid/clsCreateGrids.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Bstr.h"
#include "host/com/ComObject.h"
#include "host/framework/FormFrame.h"
#include "host/framework/QtUiService.h"

#include <QApplication>
#include <QLabel>

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using host::ComPtr;
using kolt::clsCreateGrids;
namespace gdb = host::geodatabase;
namespace geo = host::geometry;

// The least application GenerateGrids2 can be handed: only the name and the document are real, and
// every other member answers null, zero or false or does nothing. A generator that comes to need
// the status bar, the command bars or an extension will get null from here.
class BenchApplication final : public host::com::ComObject<host::com::NoModule, IHostApplication> {
public:
    explicit BenchApplication(ComPtr<IHostDocument> doc) : doc_(std::move(doc)) {}
    std::string name() const override { return "Plotvane"; }
    ComPtr<IHostDocument> document() const override { return doc_; }
    std::int32_t hWnd() const override { return 0; }
    ComPtr<IHostStatusBar> statusBar() override { return nullptr; }
    ComPtr<IHostTemplateList> templates() const override { return nullptr; }
    ComPtr<IExtension> findExtensionByName(const std::string&) const override { return nullptr; }
    ComPtr<ICommand> currentTool() const override { return nullptr; }
    void setCurrentTool(const ComPtr<IUnknown>&) override {}
    void showDialog(int, const host::com::Variant&) override {}
    bool isDialogVisible(int) const override { return false; }
    ComPtr<IHostCommandBars> commandBars() const override { return nullptr; }

private:
    ComPtr<IHostDocument> doc_;
};

// Side of a cell in metres. It has to agree with the frame size and scale set in settings(), 0.1 m
// x 1000 = 100 m, because the end corner there and the polygons of the CSV are both reckoned from
// it.
constexpr double kCell = 100;

// The names must match those given to the generator in settings() and the CSV header in ogr2ogr(),
// so that both sides write the same attributes.
std::vector<host::testing::FieldSpec> gridFields() {
    return {{"GRID_ID", gdb::FieldTypeString, 50},
            {"ROW_NUM", gdb::FieldTypeInteger},
            {"COL_NUM", gdb::FieldTypeInteger},
            {"PLOTSCALE", gdb::FieldTypeDouble}};
}

// A document whose page is in metres, so a 0.1 m frame at 1:1000 makes 100 m cells.
struct Scene {
    explicit Scene(const std::string& folder) : builder(folder) {
        auto utm = geo::spatialReferenceFromEpsg(32633);
        builder.setSpatialReference(utm);
        frame = builder.mainFrame("Detail");
        frame->setSpatialReference(utm);
        builder.document()->pageLayout()->page()->setUnits(geo::unitMeters);
        app = ComPtr<IHostApplication>(host::com::makeObject<BenchApplication>(builder.document()));
    }
    // Sets up a run of side x side cells with the lower left corner at (x0, y0). With side 100
    // from (0, 0) the end corner is (10000, 10000). A caller wanting another cell size must
    // replace both the frame size and the end corner afterwards, as oursNoEmpties() does.
    ComPtr<clsCreateGrids> settings(const ComPtr<IFeatureLayer>& layer, int side, double x0,
                                    double y0) {
        auto s = host::com::makeObject<clsCreateGrids>();
        s->putref_DestinationFeatureLayer(layer.get());
        s->put_FrameWidthInPageUnits(0.1);
        s->put_FrameHeightInPageUnits(0.1);
        s->put_MapScale(1000);
        s->put_StartingCoordinateLL_X(x0);
        s->put_StartingCoordinateLL_Y(y0);
        s->put_EndingCoordinateUR_X(x0 + side * kCell);
        s->put_EndingCoordinateUR_Y(y0 + side * kCell);
        // Each setter is paired with the field it names. The first entry spells out std::pair
        // because the list's type is deduced from it; the braced entries after it only convert.
        for (auto [put, name] : {std::pair{&clsCreateGrids::put_FieldNameGridID, "GRID_ID"},
                                 {&clsCreateGrids::put_FieldNameRowNum, "ROW_NUM"},
                                 {&clsCreateGrids::put_FieldNameColNum, "COL_NUM"},
                                 {&clsCreateGrids::put_FieldNameScale, "PLOTSCALE"}}) {
            host::com::Bstr text(name);
            (s.get()->*put)(text.get());
        }
        return s;
    }
    // Declared first, so it is built before the frame and application taken from it and destroyed
    // after them.
    host::testing::DocumentBuilder builder;
    ComPtr<IHostDataFrame> frame;
    ComPtr<IHostApplication> app;
};

int featureCount(const ComPtr<IFeatureLayer>& layer) {
    return layer->featureClass()->featureCount(nullptr);
}

// Seconds for one generator run into a new layer. The document, the layer and the settings are
// made before the clock starts. One run per call, since a second would find the layer already
// filled; main() repeats the whole function instead.
double ours(bool shapefile, int side) {
    std::string folder = bench::freshFolder(shapefile ? "pv-bench-grid-shp" : "pv-bench-grid-gpkg");
    Scene scene(folder);
    auto layer = shapefile ? scene.builder.addShapefileLayer(scene.frame, "shapes", "grid", 4,
                                                             gridFields(), {})
                           : scene.builder.addLayer(scene.frame, "grid", "grid", 4, gridFields(), {});
    auto s = scene.settings(layer, side, 0, 0);
    double t = bench::bestOf(1, [&] { s->GenerateGrids2(scene.app.get()); });
    // A time counts only if the whole grid was written, 10,000 features for side 100. A wrong
    // count ends the program with 2, apart from the 1 that main() returns for a missed ratio.
    if (featureCount(layer) != side * side) {
        std::fprintf(stderr, "the run wrote %d cells\n", featureCount(layer));
        std::exit(2);
    }
    return t;
}

// Seconds for ogr2ogr to load the same grid. Writing the CSV is left out of the time, but starting
// the process is in it.
double ogr2ogr(bool shapefile, int side) {
    std::string folder = bench::freshFolder("pv-bench-grid-ogr");
    std::string csv = folder + "/grid.csv";
    {
        // The stream lives in its own block so that it is flushed and closed before ogr2ogr reads
        // the file.
        std::ofstream out(csv);
        out << "WKT,GRID_ID,ROW_NUM,COL_NUM,PLOTSCALE\n";
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                // For side 100, r = 0 and c = 1 give the closed ring 100 0, 100 100, 200 100, 200
                // 0, 100 0 with R0C1, row 100 and column 2: ROW_NUM counts down from the top while
                // the identifier uses r as it is. Coordinates reach 10000, within the six digits a
                // stream prints by default; longer ones would be rounded.
                double x0 = c * kCell, y0 = r * kCell, x1 = x0 + kCell, y1 = y0 + kCell;
                out << "\"POLYGON ((" << x0 << " " << y0 << "," << x0 << " " << y1 << "," << x1
                    << " " << y1 << "," << x1 << " " << y0 << "," << x0 << " " << y0 << "))\","
                    << "R" << r << "C" << c << "," << side - r << "," << c + 1 << ",1000\n";
            }
    }
    std::string target = folder + (shapefile ? "/grid.shp" : "/grid.gpkg");
    // The open options take the geometry from the WKT column, keep that column out of the
    // attributes, and detect number types, which would otherwise load as text.
    std::string command = std::string("ogr2ogr -q -f ") +
                          (shapefile ? "\"ESRI Shapefile\" " : "GPKG ") + target + " " + csv +
                          " -nln grid -nlt POLYGON -a_srs EPSG:32633"
                          " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO"
                          " -oo AUTODETECT_TYPE=YES";
    int rc = 0;
    double t = bench::bestOf(1, [&] { rc = std::system(command.c_str()); });
    if (rc != 0) {
        std::fprintf(stderr, "ogr2ogr failed: %s\n", command.c_str());
        std::exit(2);
    }
    return t;
}

// Seconds for count repaints of the progress window with no grid work behind them, the share added
// to the ogr2ogr time in main().
double repaints(int count) {
    kolt::frmProgress progress;
    auto frame = host::framework::HostFormFrame::create();
    frame->create(&progress);
    // The window as a run shows it.
    progress.lblInformation->setText("Creating new Grid features...");
    frame->show(true);
    QCoreApplication::processEvents(); // exposed, as a run's first pump leaves it
    // The bar moves as in a run, so every repaint has something to draw.
    progress.ProgressBar1.SetMax(100);
    double t = bench::bestOf(1, [&] {
        for (int i = 0; i < count; ++i) {
            // Runs from 0 to just under 99.9, inside the maximum of 100: with 10,000 repaints,
            // number 5,000 sets 49.95.
            progress.ProgressBar1.SetValue(float(i) * 99.9f / float(count));
            // repaint() draws at once; update() would let Qt merge the requests into a few paints.
            progress.repaint();
        }
    });
    frame->show(false);
    frame->create(nullptr);
    return t;
}

// The grid with empty cells left out, over the town.
double oursNoEmpties(const bench::TownPackage& town, int side, int& kept) {
    std::string folder = bench::freshFolder("pv-bench-grid-town");
    Scene scene(folder);
    auto package = gdb::createPersonalGeodatabaseFactory()->openFromFile(town.package, 0);
    // Parcels go in before streets, which leaves the streets on top, the order directLoop()
    // queries in.
    for (const char* name : {"parcels", "streets"}) {
        auto layer = host::carto::HostFeatureLayer::create();
        layer->setFeatureClass(package.as<IHostFeatureWorkspace>()->openFeatureClass(name));
        layer.as<IHostLayer>()->setName(name);
        scene.frame->addLayer(layer.as<IHostLayer>());
    }
    auto grid = scene.builder.addLayer(scene.frame, "grid", "grid", 4, gridFields(), {});
    // The cell follows from the town's extent: side 50 gives 10000 / 50 = 200 m, hence a frame of
    // 0.2 m at 1:1000.
    double cell = (town.xMax - town.xMin) / side;
    auto s = scene.settings(grid, side, town.xMin, town.yMin);
    s->put_FrameWidthInPageUnits(cell / 1000);
    s->put_FrameHeightInPageUnits(cell / 1000);
    // settings() reckoned the corner with 100 m cells, which for side 50 would stop at 5000 and
    // cover a quarter of the town.
    s->put_EndingCoordinateUR_X(town.xMax);
    s->put_EndingCoordinateUR_Y(town.yMax);
    s->put_NoEmptyGrids(VARIANT_TRUE);
    for (const char* name : {"Streets", "Parcels"}) {
        host::com::Bstr text(name);
        s->AddRequiredDataLayer(text.get());
    }
    // The queries are measured, not the progress window: with the headless service nothing
    // pumps, so the window is never exposed and its repaints draw nothing.
    auto* shown = host::ui::setService(nullptr);
    double t = bench::bestOf(1, [&] { s->GenerateGrids2(scene.app.get()); });
    host::ui::setService(shown);
    kept = featureCount(grid);
    return t;
}

// Counts in kept the cells that hold a street or a parcel. Opening the package is not timed, and
// GDAL's drivers must be registered before the call.
double directLoop(const bench::TownPackage& town, int side, int& kept) {
    GDALDatasetH ds = GDALOpenEx(town.package.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    // In the map's order: streets above parcels.
    OGRLayerH layers[] = {GDALDatasetGetLayerByName(ds, "streets"),
                          GDALDatasetGetLayerByName(ds, "parcels")};
    double cell = (town.xMax - town.xMin) / side;
    // Cleared outside the timed function, so more than one run in bestOf would add up the counts.
    kept = 0;
    double t = bench::bestOf(1, [&] {
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                double x0 = town.xMin + c * cell, y0 = town.yMin + r * cell;
                for (OGRLayerH layer : layers) {
                    OGR_L_SetSpatialFilterRect(layer, x0, y0, x0 + cell, y0 + cell);
                    OGR_L_ResetReading(layer);
                    // The caller owns the feature and must destroy it. One hit settles the cell:
                    // leaving the layer loop keeps a cell with both streets and parcels from
                    // counting twice and spares the second query.
                    if (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
                        OGR_F_Destroy(f);
                        ++kept;
                        break;
                    }
                }
            }
    });
    // The layer handles belong to the dataset and end with it.
    GDALClose(ds);
    return t;
}

// The limit itself passes: 3.0 s against 2.0 s is a ratio of 1.50. The result goes into the exit
// code of main().
bool report(const char* what, double mine, double yardstick) {
    bool pass = mine <= 1.5 * yardstick;
    std::printf("  %-34s ours %8.3f s, yardstick %8.3f s, ratio %5.2f (needs <= 1.50): %s\n", what,
                mine, yardstick, mine / yardstick, pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

// Returns 0 when every ratio holds and the kept counts agree, otherwise 1.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Must exist before any window is made, so it comes ahead of both comparisons.
    QApplication qapp(argc, argv);
    host::framework::QtUiService ui;
    GDALAllRegister();
    bool pass = true;

    // "--empty-grids" runs the second comparison only.
    bool both = !(argc > 1 && std::string(argv[1]) == "--empty-grids");
    const int side = 100;
    if (both)
        std::printf("a %d x %d grid with the progress window shown\n", side, side);
    for (bool shapefile : {false, true}) {
        if (!both)
            break;
        // Alternate, best of three, so a busy machine hurts both alike.
        double mine = 1e300, load = 1e300, paint = 1e300;
        for (int round = 0; round < 3; ++round) {
            load = std::min(load, ogr2ogr(shapefile, side));
            paint = std::min(paint, repaints(side * side));
            mine = std::min(mine, ours(shapefile, side));
        }
        std::printf("  (ogr2ogr %.3f s + %d repaints %.3f s)\n", load, side * side, paint);
        // The yardstick adds the best load and the best paint, perhaps from different rounds, so
        // it is never more than the best single round. &= still calls report() after an earlier
        // failure, so every line is printed.
        pass &= report(shapefile ? "into a shapefile" : "into a GeoPackage", mine, load + paint);
    }

    std::printf("\"Don't create empty grids\" over 3,000 streets and 5,000 parcels\n");
    auto town = bench::buildTown(bench::freshFolder("pv-bench-town"));
    // 2,500 and then 10,000 cells: a cost that follows the cells grows about fourfold.
    for (int cells : {50, 100}) {
        double mine = 1e300, direct = 1e300;
        int keptMine = 0, keptDirect = 0;
        for (int round = 0; round < 3; ++round) {
            direct = std::min(direct, directLoop(town, cells, keptDirect));
            mine = std::min(mine, oursNoEmpties(town, cells, keptMine));
        }
        // Compares the counts of the last round. If they differ, the two sides did not do the same
        // work, so the program fails whatever the ratio, but the times are still printed.
        if (keptMine != keptDirect) {
            std::fprintf(stderr, "kept %d cells, the direct loop %d\n", keptMine, keptDirect);
            pass = false;
        }
        char what[64];
        std::snprintf(what, sizeof what, "%d x %d cells (%d kept)", cells, cells, keptMine);
        pass &= report(what, mine, direct);
    }
    return pass ? 0 : 1;
}
