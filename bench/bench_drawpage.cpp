// The cost of drawing a page of the map book against exporting that page, and of listing
// street names under every page.
//
// Workload: 3,000 streets and 5,000 parcels in a GeoPackage over a 10 km square, with an
// index layer of 100 tiles (10 x 10) and then of about 1,000 tiles (32 x 32). DrawPage runs
// with a 10 percent margin, the mask, neighbour labels, tagged elements (title, page
// number, date, an index-layer value) and both identifier frames; each sampled page is then
// exported to PNG at 150 dpi. Printed: milliseconds per DrawPage and per export and their
// ratio for both books, and IndexPage over every page of the larger book with the number
// of streets found, so its time can be read per street found. Last, how long the program's
// modified test takes (the document and the book saved into scratch streams and compared
// with the file) against a save, for the larger book: the window runs it on idle.
//
//   bench_drawpage [--pages N]     (pages sampled per book, default 20)
// The model library is opened from PV_BUILD_LIB_DIR (default: the build's library folder).
#include "BenchModel.h"
#include "BenchTown.h"
#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "Kolt_Back_End/KoltBackEnd.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"
#include "host/output/Install.h"
#include "host/output/Output.h"
#include "host/output/PageExport.h"
#include "host/registry/testing/TemporaryStore.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using host::ComPtr;
using host::com::Bstr;
using host::testing::FeatureSpec;
namespace gdb = host::geodatabase;
namespace geo = host::geometry;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kExtent = bench::Town::Extent; // metres
constexpr double kDpi = 150;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class Model : public bench::Model {
public:
    Model() : bench::Model(PV_BENCH_LIB_DIR) {}
};

template <class I> ComPtr<I> query(IUnknown* object) {
    ComPtr<I> p;
    object->QueryInterface(I::iid, p.putVoid());
    return p;
}

void putText(IOruMapSeriesProps* props, HRESULT (IOruMapSeriesProps::*put)(BSTR*),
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

// Pages spread over the book, away from its edges where possible.
std::vector<int> samplePages(int perSide, int count) {
    std::vector<int> picked;
    bench::Random rnd;
    for (int i = 0; i < count; ++i) {
        int r = 1 + int(rnd.next() * (perSide - 2)), c = 1 + int(rnd.next() * (perSide - 2));
        picked.push_back(r * perSide + c);
    }
    return picked;
}

void drawVersusExport(Model& model, int perSide, int samples) {
    auto start = Clock::now();
    BookDocument book(model, perSide);
    double build = seconds(start);
    auto picked = samplePages(perSide, samples);
    book.draw(book.pages[picked[0]].get()); // warm the caches once
    double drawing = 0, exporting = 0;
    int failures = 0;
    for (int index : picked) {
        auto t = Clock::now();
        failures += FAILED(book.draw(book.pages[index].get()));
        drawing += seconds(t);
        t = Clock::now();
        book.exportPng(book.folder.file("page.png"));
        exporting += seconds(t);
    }
    double drawMs = 1000 * drawing / samples, exportMs = 1000 * exporting / samples;
    std::printf("%5d tiles: build %.1f s; DrawPage %.2f ms, PNG export %.2f ms per page; "
                "DrawPage / export = %.1f %%%s\n",
                perSide * perSide, build, drawMs, exportMs, 100 * drawMs / exportMs,
                failures ? " (some pages failed)" : "");
}

void indexAllPages(Model& model, int perSide) {
    BookDocument book(model, perSide);
    Bstr field("Name");
    long found = 0;
    auto start = Clock::now();
    for (auto& page : book.pages) {
        IFeatureLayer* layer = book.streets.get();
        BSTR f = field.get();
        ComPtr<IAutomationCollection> names;
        if (SUCCEEDED(page->IndexPage(&layer, &f, names.put())) && names)
            found += host::com::collectionCount(names.get());
    }
    double total = seconds(start);
    std::printf("IndexPage over %zu pages: %.2f s, %ld names found, %.1f us per name found\n",
                book.pages.size(), total, found, found ? 1e6 * total / found : 0.0);
}

// Holds the book in the document's streams, as the extension does.
class BookKeeper final : public host::com::ComObject<host::com::NoModule, IPersistVariant> {
public:
    explicit BookKeeper(ComPtr<IRazIdoZure> book) : book_(std::move(book)) {}
    HRESULT get_ID(IHostUid** out) override {
        return host::com::guard("BookKeeper", [&] {
            *out = host::com::newUid("{5B0C7E1D-3A94-4F62-8E1B-2D7C9A6F4E30}").detach();
        });
    }
    HRESULT Load(IHostVariantStream*) override { return S_OK; }
    HRESULT Save(IHostVariantStream* stream) override {
        return host::com::guard("BookKeeper", [&] {
            stream->write(host::com::Variant(static_cast<IDispatch*>(book_.get())));
        });
    }

private:
    ComPtr<IRazIdoZure> book_;
};

void modifiedTest(Model& model, int perSide, int runs) {
    host::registry::testing::TemporaryStore store(false);
    model.registerServer();
    BookDocument book(model, perSide);
    auto mapBook = model.create<IRazIdoZure>(CLSID_RazIdoZure);
    mapBook->AddContent(book.series.get());
    auto file = book.doc.as<IHostDocumentFile>();
    file->addPersistentExtension(host::com::makeObject<BookKeeper>(mapBook));
    std::string path = book.folder.file("book.kvd");
    auto t = Clock::now();
    file->saveAs(path);
    double save = seconds(t);
    int changed = 0;
    t = Clock::now();
    for (int i = 0; i < runs; ++i)
        changed += file->modified();
    double test = seconds(t) / runs;
    std::printf("modified test of %zu pages: %.2f ms (a save: %.2f ms)%s\n", book.pages.size(),
                1000 * test, 1000 * save, changed ? " (reported a change)" : "");
}

} // namespace

int main(int argc, char** argv) {
    int samples = 20;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--pages")
            samples = std::max(1, std::atoi(argv[i + 1]));
    try {
        host::output::install();
        Model model;
        drawVersusExport(model, 10, samples);
        drawVersusExport(model, 32, samples);
        indexAllPages(model, 32);
        modifiedTest(model, 32, samples);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_drawpage: %s\n", e.what());
        return 1;
    }
    return 0;
}
