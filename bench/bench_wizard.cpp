// The series wizard on a large index layer: choosing the layer (its fields scanned for
// distinct values) and Finish with suppression by the town's streets and parcels, against
// a direct loop that makes the same per-tile search with OGR (a spatial filter on the
// layer, first feature only) and keeps the names in a sorted vector.
//
// Workload: the benchmark town (3,000 streets, 5,000 parcels in a GeoPackage over 10 km)
// with an index layer of 2,500 (50 x 50) and of 10,000 (100 x 100) tiles. Printed: the time
// per candidate field when the layer is chosen, Finish and the direct loop in seconds, their
// ratio, and both per tile, so time growing with tiles (not tiles times features) shows.
//
//   bench_wizard [--sides 50,100]
#include "BenchTown.h"
#include "Kolt_Front_End/extension/FrontEndClasses.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/_RazIdoZureExt.h"
#include "Kolt_Front_End/series/frmMapSeriesWiz.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Runtime.h"
#include "host/framework/HostApplication.h"
#include "host/framework/ScriptedUi.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geodatabase/codes.h"
#include "host/registry/testing/TemporaryStore.h"

#include <gdal.h>
#include <ogr_api.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using host::ComPtr;
using host::testing::FeatureSpec;
namespace gdb = host::geodatabase;
namespace geo = host::geometry;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string tileName(int row, int col) {
    return "R" + std::to_string(row) + "C" + std::to_string(col);
}

// The town and the index layer in one GeoPackage, on a layout; returns the document's path.
std::string writeDocument(const std::string& folder, int perSide) {
    host::testing::DocumentBuilder builder(folder);
    builder.setSpatialReference(geo::spatialReferenceFromEpsg(32633));
    auto detail = builder.mainFrame("Detail");
    builder.frameElement(detail)->setGeometry(geo::newEnvelope(0.5, 1.5, 8.5, 7.8));
    const auto& town = bench::town();
    std::vector<FeatureSpec> parcels, streets, tiles;
    for (std::size_t i = 0; i < town.parcels.size(); ++i)
        parcels.push_back(
            {bench::polygonOf(town.parcels[i]), {host::com::Variant("P" + std::to_string(i))}});
    for (std::size_t i = 0; i < town.streets.size(); ++i)
        streets.push_back(
            {bench::polylineOf(town.streets[i]), {host::com::Variant("S" + std::to_string(i))}});
    const double size = bench::Town::Extent / perSide;
    for (int r = 0; r < perSide; ++r)
        for (int c = 0; c < perSide; ++c)
            tiles.push_back({builder.rectangle(c * size, r * size, (c + 1) * size, (r + 1) * size),
                             {host::com::Variant(tileName(r, c)),
                              host::com::Variant(std::int32_t(r * perSide + c + 1))}});
    builder.addLayer(detail, "town", "Parcels", gdb::GeometryTypePolygon,
                     {{"Name", gdb::FieldTypeString, 16}}, parcels);
    builder.addLayer(detail, "town", "Streets", gdb::GeometryTypePolyline,
                     {{"Name", gdb::FieldTypeString, 16}}, streets);
    builder.addLayer(
        detail, "town", "Tiles", gdb::GeometryTypePolygon,
        {{"PageName", gdb::FieldTypeString, 12}, {"PageNumber", gdb::FieldTypeInteger}}, tiles);
    auto doc = builder.document();
    doc->setActiveView(doc->pageLayout().as<IHostActiveView>());
    std::string path = folder + "/wizard.kvd";
    doc.as<IHostDocumentFile>()->saveAs(path);
    return path;
}

// The direct way: each tile searched in the streets, then (when empty) in the parcels, the
// kept names inserted into a sorted vector. Returns the number kept.
std::size_t directLoop(const std::string& package) {
    GDALDatasetH ds =
        GDALOpenEx(package.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds)
        throw std::runtime_error("cannot open " + package);
    OGRLayerH tiles = GDALDatasetGetLayerByName(ds, "Tiles");
    OGRLayerH suppress[] = {GDALDatasetGetLayerByName(ds, "Streets"),
                            GDALDatasetGetLayerByName(ds, "Parcels")};
    int nameField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(tiles), "PageName");
    std::vector<std::string> names;
    OGR_L_ResetReading(tiles);
    while (OGRFeatureH tile = OGR_L_GetNextFeature(tiles)) {
        OGRGeometryH shape = OGR_F_GetGeometryRef(tile);
        bool keep = false;
        for (OGRLayerH layer : suppress) {
            OGR_L_SetSpatialFilter(layer, shape);
            OGR_L_ResetReading(layer);
            if (OGRFeatureH first = OGR_L_GetNextFeature(layer)) {
                OGR_F_Destroy(first);
                keep = true;
                break;
            }
        }
        if (keep) {
            std::string name = OGR_F_GetFieldAsString(tile, nameField);
            names.insert(std::upper_bound(names.begin(), names.end(), name), name);
        }
        OGR_F_Destroy(tile);
    }
    GDALClose(ds);
    return names.size();
}

// The direct loop's searches made through the host's layers (no wizard, no model, no tree).
std::size_t hostLoop(const ComPtr<IHostDocument>& doc) {
    auto frame = doc->maps()->item(0);
    ComPtr<IFeatureLayer> tiles, suppress[2];
    for (int i = 0; i < frame->layerCount(); ++i) {
        auto layer = frame->layer(i);
        if (layer->name() == "Tiles")
            tiles = layer.as<IFeatureLayer>();
        else if (layer->name() == "Streets")
            suppress[0] = layer.as<IFeatureLayer>();
        else if (layer->name() == "Parcels")
            suppress[1] = layer.as<IFeatureLayer>();
    }
    std::vector<std::string> names;
    auto cursor = tiles->search(nullptr, true);
    const std::int32_t nameField = tiles->featureClass()->findField("PageName");
    while (auto tile = cursor->nextFeature()) {
        auto filter = gdb::createSpatialFilter();
        auto shape = tile->shape();
        filter->setGeometry(shape.get());
        bool keep = false;
        for (auto& layer : suppress) {
            filter->setGeometryField(layer->featureClass()->shapeFieldName());
            if (layer->search(filter, true)->nextFeature()) {
                keep = true;
                break;
            }
        }
        if (keep) {
            std::string name = tile->value(nameField).toText();
            names.insert(std::upper_bound(names.begin(), names.end(), name), name);
        }
    }
    return names.size();
}

void run(int perSide) {
    host::testing::TemporaryFolder folder;
    std::string path = writeDocument(folder.path(), perSide);
    const int tiles = perSide * perSide;

    std::vector<std::unique_ptr<host::com::ScopedFactory>> classes;
    for (const kolt::FrontEndClass& c : kolt::FrontEndClasses())
        classes.push_back(
            std::make_unique<host::com::ScopedFactory>(c.clsid, c.progId(), c.make, c.categories));
    host::testing::ScriptedUi ui;
    host::framework::HostApplication app;
    app.startup(path);
    auto found = app.application()->findExtensionByName("TARVO_KOLT_MapBook");
    auto extension = kolt::model::Query<_RazIdoZureExt>(found.get());
    // One pass of the wizard; Finish's time, and the pages the book holds after it.
    auto finish = [&](bool suppress, double* perField) {
        kolt::frmMapSeriesWiz wizard;
        wizard.m_pApp = app.application();
        wizard.Form_Load();
        const int fields = 2; // PageName (text) and PageNumber (long)
        auto chosen = Clock::now();
        wizard.ChooseIndexLayer(0);
        if (perField)
            *perField = seconds(chosen) / fields;
        wizard.cmdNext_Click();
        wizard.chkSuppress->setChecked(suppress);
        for (int i = 0; i < wizard.lstSuppressTiles->count(); ++i) {
            auto* item = wizard.lstSuppressTiles->item(i);
            if (item->text() == "Streets" || item->text() == "Parcels")
                item->setCheckState(Qt::Checked);
        }
        wizard.cmdNext_Click();
        auto started = Clock::now();
        wizard.cmdNext_Click(); // Finish
        double time = seconds(started);
        ComPtr<IRazIdoZure> book;
        extension->get_VodEded(book.put());
        auto series = kolt::model::ContentItem(book.get(), 0);
        int pages = series ? kolt::model::PageCount(series.get()) : -1;
        extension->DeleteSeries();
        return std::make_pair(time, pages);
    };
    // Best of three of each, taken in turns, so a busy machine weighs on all alike.
    double perField = 1e9, plain = 1e9, suppressed = 1e9, direct = 1e9, host = 1e9;
    int allPages = 0, pages = 0;
    std::size_t kept = 0, hostKept = 0;
    for (int round = 0; round < 3; ++round) {
        double field = 0;
        auto without = finish(false, nullptr);
        auto with = finish(true, &field);
        perField = std::min(perField, field);
        plain = std::min(plain, without.first);
        suppressed = std::min(suppressed, with.first);
        allPages = without.second;
        pages = with.second;
        auto started = Clock::now();
        kept = directLoop(folder.path() + "/town.gpkg");
        direct = std::min(direct, seconds(started));
        started = Clock::now();
        hostKept = hostLoop(app.document());
        host = std::min(host, seconds(started));
    }

    std::printf("%6d tiles: choosing the layer %.3f s per field; Finish %.3f s (%d pages), "
                "direct OGR loop %.3f s (%zu kept): ratio %.2f; per tile %.1f us against "
                "%.1f us; without suppression Finish takes %.3f s (%d pages); the same loop "
                "through the host's searches %.3f s (%zu kept)\n",
                tiles, perField, suppressed, pages, direct, kept, suppressed / direct,
                1e6 * suppressed / tiles, 1e6 * direct / tiles, plain, allPages, host, hostKept);
    for (const std::string& m : ui.messages())
        std::printf("  box: %s\n", m.c_str());
    app.shutdown();
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("PV_BUILD_STORE", PV_BENCH_BUILD_STORE, 0);
    std::vector<int> sides{50, 100};
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--sides") {
            sides.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string part; std::getline(list, part, ',');)
                sides.push_back(std::atoi(part.c_str()));
        }
    QApplication qapp(argc, argv);
    host::registry::testing::TemporaryStore store;
    GDALAllRegister();
    try {
        for (int side : sides)
            run(side);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_wizard: %s\n", e.what());
        return 1;
    }
    return 0;
}
