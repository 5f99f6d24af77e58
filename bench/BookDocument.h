// The benchmark town as a map book, shared by the page benchmarks: the town's streets and
// parcels in a GeoPackage, an index layer of tiles, both identifier frames, the tagged
// texts, and a series over every tile drawn with the mask and neighbour labels. The model
// library is opened as a client opens it.
#pragma once

#include "BenchModel.h"
#include "BenchTown.h"
#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/KoltBackEnd.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"
#include "host/output/Install.h"
#include "host/output/Output.h"
#include "host/output/PageExport.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

using host::ComPtr;
using host::com::Bstr;
using host::testing::FeatureSpec;
namespace gdb = host::geodatabase;
namespace geo = host::geometry;
using Clock = std::chrono::steady_clock;


constexpr double kExtent = Town::Extent; // metres
constexpr double kDpi = 150;

inline double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The model library of this build (or of PV_BUILD_LIB_DIR).
class BookModel : public Model {
public:
    BookModel() : Model(PV_BENCH_LIB_DIR) {}
};

template <class I> ComPtr<I> query(IUnknown* object) {
    ComPtr<I> p;
    object->QueryInterface(I::iid, p.putVoid());
    return p;
}

inline void putText(IOruMapSeriesProps* props, HRESULT (IOruMapSeriesProps::*put)(BSTR*),
             const std::string& value) {
    Bstr text(value);
    BSTR b = text.get();
    (props->*put)(&b);
}

struct BookDocument {
    host::testing::TemporaryFolder folder;
    host::testing::DocumentBuilder builder{folder.path()};
    ComPtr<IHostDocument> doc;
    ComPtr<IFeatureLayer> streets;
    ComPtr<IOruMapSeries> series;
    std::vector<ComPtr<IOruMapPage>> pages;
    int tilesPerSide = 0;

    BookDocument(Model& model, int perSide) : tilesPerSide(perSide) {
        builder.setSpatialReference(geo::spatialReferenceFromEpsg(32633));
        doc = builder.document();
        doc->pageLayout()->page()->putCustomSize(11.69, 8.27);
        auto detail = builder.mainFrame("Detail");
        builder.frameElement(detail)->setGeometry(geo::newEnvelope(0.5, 1.5, 8.5, 7.8));

        std::vector<FeatureSpec> parcels, lines, tiles;
        const auto& t = bench::town();
        for (std::size_t i = 0; i < t.parcels.size(); ++i)
            parcels.push_back(
                {bench::polygonOf(t.parcels[i]), {host::com::Variant("P" + std::to_string(i))}});
        for (std::size_t i = 0; i < t.streets.size(); ++i)
            lines.push_back({bench::polylineOf(t.streets[i]),
                             {host::com::Variant("Street " + std::to_string(i % 1500))}});
        double size = kExtent / perSide;
        for (int r = 0; r < perSide; ++r)
            for (int c = 0; c < perSide; ++c)
                tiles.push_back(
                    {builder.rectangle(c * size, r * size, (c + 1) * size, (r + 1) * size),
                     {host::com::Variant("R" + std::to_string(r) + "C" + std::to_string(c)),
                      host::com::Variant(std::int32_t(r * perSide + c + 1))}});
        builder.addLayer(detail, "book", "Parcels", gdb::GeometryTypePolygon,
                         {{"Name", gdb::FieldTypeString, 16}}, parcels);
        streets = builder.addLayer(detail, "book", "Streets", gdb::GeometryTypePolyline,
                                   {{"Name", gdb::FieldTypeString, 24}}, lines);
        auto index = builder.addLayer(
            detail, "book", "Tiles", gdb::GeometryTypePolygon,
            {{"PageName", gdb::FieldTypeString, 12}, {"PageNumber", gdb::FieldTypeInteger}}, tiles);

        for (const char* name : {"Local Indicator", "Global Indicator"}) {
            double y = std::strcmp(name, "Local Indicator") == 0 ? 4.8 : 1.5;
            auto frame = builder.addFrame(name, host::carto::Box{9, y, 11.5, y + 2.5});
            auto layer = host::carto::HostFeatureLayer::create();
            layer->setFeatureClass(index->featureClass());
            layer.as<IHostLayer>()->setName("Identifier Layer");
            frame->addLayer(layer.as<IHostLayer>());
            frame.as<IHostActiveView>()->setExtent(geo::newEnvelope(0, 0, kExtent, kExtent));
        }
        builder.addText("", 4, 8.0, "RAZIDOZURE - TITLE");
        builder.addText("", 10, 0.5, "RAZIDOZURE - PAGENUMBER");
        builder.addText("", 10, 0.8, "RAZIDOZURE - DATE");
        builder.addText("", 10, 1.1, "RAZIDOZURE - EXTRAITEM")
            .as<IHostElementProperties>()
            ->setType("PageNumber");

        series = model.create<IOruMapSeries>(CLSID_OruMapSeries);
        auto props = query<IOruMapSeriesProps>(series.get());
        auto options = query<IOruMapSeriesOptions>(series.get());
        putText(props.get(), &IOruMapSeriesProps::put_DataFrameName, "Detail");
        putText(props.get(), &IOruMapSeriesProps::put_IndexLayerName, "Tiles");
        putText(props.get(), &IOruMapSeriesProps::put_IndexFieldName, "PageName");
        LONG extentType = 0, clip = 2;
        double margin = 10;
        options->put_ExtentType(&extentType);
        options->put_Margin(&margin);
        Bstr percent("0");
        BSTR b = percent.get();
        options->put_MarginType(&b);
        query<IOruMapSeriesOptions2>(series.get())->put_ClipData(&clip);
        VARIANT_BOOL on = VARIANT_TRUE;
        options->put_LabelNeighbors(&on);
        IHostSymbol* symbol = host::carto::HostTextSymbol::create().detach();
        options->putref_LabelSymbol(&symbol);
        symbol->Release();

        for (int i = 0; i < perSide * perSide; ++i) {
            auto page = model.create<IOruMapPage>(CLSID_OruMapPage);
            int r = i / perSide, c = i % perSide;
            Bstr name("R" + std::to_string(r) + "C" + std::to_string(c));
            BSTR n = name.get();
            page->put_PageName(&n);
            LONG number = i + 1;
            page->put_PageNumber(&number);
            IHostPolygon* shape =
                builder.rectangle(c * size, r * size, (c + 1) * size, (r + 1) * size).detach();
            page->putref_PageShape(&shape);
            shape->Release();
            IOruMapPage* raw = page.get();
            series->AddPage(&raw);
            pages.push_back(page);
        }
    }

    HRESULT draw(IOruMapPage* page) {
        IHostDocument* d = doc.get();
        IOruMapSeries* s = series.get();
        VARIANT_BOOL refresh = VARIANT_FALSE;
        return page->DrawPage(&d, &s, &refresh);
    }

    void exportPng(const std::string& path) {
        host::output::exportLayout(doc->pageLayout().as<IHostActiveView>().get(),
                                   host::output::createPngExporter().get(), path, kDpi);
    }
};

} // namespace bench
