// Our side of the side-by-side benchmark with the peer's print-layout atlas: the peer's
// layout over the peer's data (bench-peer/make_data.py), built through the host and the map
// book model, every page exported to one format. Layers, bottom to top: parcels (tan fill,
// grey outline), streets (0.4 mm dark grey), index (red 0.5 mm dashed outline); one detail
// frame 277 x 170 mm at 10 mm from the left and 30 mm from the top of an A4 landscape page,
// the page name above it. The series runs over the index layer, page name PAGE_NAME, pages
// in PAGE_NO order, the frame fitted to each tile plus a 10 % margin.
//
//   bench_peer GPKG OUTDIR --format png|pdf [--dpi 150] [--limit K] [--serial 1]
//                [--window W] [--mib M] [--row-cache MiB]
// Prints, as the peer's script does, "<fmt>: pages=N export_s=S pages_per_s=P ..." where
// export_s is the export loop alone (DrawPage, drawing, encoding, writing every file and
// putting it on the disk), then the resident memory at page 1,000 and at the end, and the
// peak until the last page was written (the process's exit, which /usr/bin/time also
// counts, comes after it).
// --serial 1 writes each page before drawing the next, on the calling thread (the pool
// still encodes PNG strips); --window W lets at most W pages wait or be written at a time,
// --mib M at most M MiB of raster pixels; --row-cache sets the workspace's budget for kept
// rows (0 keeps none).
#include "BenchModel.h"
#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/KoltBackEnd.h"
#include "host/carto/Carto.h"
#include "host/com/Bstr.h"
#include "host/geometry/Geometry.h"
#include "host/output/Install.h"
#include "host/output/Output.h"
#include "host/output/PagePipeline.h"
using host::ComPtr;
#include "host/geodatabase/Geodatabase.h"
#include "host/geodatabase/RowCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using host::com::Bstr;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double mm = 1 / 25.4;
constexpr double pageWidth = 297 * mm, pageHeight = 210 * mm;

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

ComPtr<IHostLineSymbol> line(int r, int g, int b, double points, int style = 0) {
    auto symbol = host::carto::HostSimpleLineSymbol::create();
    symbol->setColor(host::carto::HostRgbColor::create(r, g, b));
    symbol->setWidth(points);
    symbol->setStyle(style);
    return symbol;
}

ComPtr<IHostLayer> layer(IHostFeatureWorkspace* ws, const char* name,
                         const ComPtr<IHostSymbol>& symbol) {
    auto l = host::carto::HostFeatureLayer::create();
    l->setFeatureClass(ws->openFeatureClass(name));
    auto renderer = host::carto::HostSimpleRenderer::create();
    renderer->setSymbol(symbol);
    l.as<IHostFeatureLayerDisplay>()->setRenderer(renderer);
    l.as<IHostLayer>()->setName(name);
    return l.as<IHostLayer>();
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The most the process has held so far (the kernel's high-water mark).
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

struct IndexTile {
    std::int32_t number;
    std::string name;
    ComPtr<IHostGeometry> shape;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_peer GPKG OUTDIR --format png|pdf [--dpi 150] "
                             "[--limit K] [--serial 1] [--row-cache MiB]\n");
        return 2;
    }
    std::string gpkg = argv[1], out = argv[2], format = "png";
    double dpi = 150;
    std::size_t limit = 0;
    bool serial = false;
    std::size_t window = 0;
    std::size_t bytes = host::output::PagePipeline::defaultBytes;
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--format")
            format = argv[i + 1];
        else if (a == "--dpi")
            dpi = std::atof(argv[i + 1]);
        else if (a == "--limit")
            limit = std::size_t(std::atol(argv[i + 1]));
        else if (a == "--window")
            window = std::size_t(std::atol(argv[i + 1]));
        else if (a == "--mib")
            bytes = std::size_t(std::atol(argv[i + 1])) << 20;
        else if (a == "--serial")
            serial = std::atoi(argv[i + 1]) != 0;
        else if (a == "--row-cache")
            host::geodatabase::detail::setRowCacheBudget(std::size_t(std::atol(argv[i + 1])) << 20);
    }
    bool png = format == "png";
    try {
        auto setupStart = Clock::now();
        host::output::install();
        bench::Model model(PV_BENCH_LIB_DIR);
        auto ws = host::geodatabase::createPersonalGeodatabaseFactory()
                      ->openFromFile(gpkg, 0)
                      .as<IHostFeatureWorkspace>();

        auto doc = host::carto::HostDocument::create();
        auto layout = doc->pageLayout();
        layout->page()->putCustomSize(pageWidth, pageHeight);
        auto frame = doc->focusMap();
        frame->setName("detail");
        ComPtr<IHostElement> frameElement;
        for (auto& e : layout.as<IHostGraphicsContainer>()->elements())
            if (e.as<IHostDataFrameElement>())
                frameElement = e;
        // Page units are inches, y up: 10 mm from the left, 30 mm from the top.
        frameElement->setGeometry(host::geometry::newRectangle(host::geometry::newEnvelope(
            10 * mm, pageHeight - 200 * mm, 287 * mm, pageHeight - 30 * mm)));
        auto parcels = host::carto::HostSimpleFillSymbol::create();
        parcels->setColor(host::carto::HostRgbColor::create(222, 196, 150));
        parcels->setOutline(line(128, 128, 128, 0.26 * 72 * mm));
        auto index = host::carto::HostSimpleFillSymbol::create();
        index->setStyle(host::carto::fillHollow);
        index->setOutline(line(220, 30, 30, 0.5 * 72 * mm, host::carto::lineDash));
        // addLayer puts each on top.
        frame->addLayer(layer(ws.get(), "parcels", parcels));
        frame->addLayer(layer(ws.get(), "streets", line(60, 60, 60, 0.4 * 72 * mm)));
        auto indexLayer = layer(ws.get(), "index", index);
        frame->addLayer(indexLayer);

        auto title = host::carto::HostTextElement::create();
        title->setGeometry(host::geometry::newPoint(10 * mm, pageHeight - 20 * mm));
        title.as<IHostElementProperties>()->setName("RAZIDOZURE - TITLE");
        auto titleSymbol = host::carto::HostTextSymbol::create();
        titleSymbol->setSize(18);
        title.as<IHostTextElement>()->setSymbol(titleSymbol);
        title.as<IHostTextElement>()->setText("title");
        layout.as<IHostGraphicsContainer>()->addElement(title, 0);

        // The series over the index layer, its pages in PAGE_NO order.
        auto series = model.create<IOruMapSeries>(CLSID_OruMapSeries);
        auto props = query<IOruMapSeriesProps>(series.get());
        auto options = query<IOruMapSeriesOptions>(series.get());
        putText(props.get(), &IOruMapSeriesProps::put_DataFrameName, "detail");
        putText(props.get(), &IOruMapSeriesProps::put_IndexLayerName, "index");
        putText(props.get(), &IOruMapSeriesProps::put_IndexFieldName, "PAGE_NAME");
        LONG extentType = 0;
        double margin = 10;
        options->put_ExtentType(&extentType);
        options->put_Margin(&margin);
        Bstr percent("0");
        BSTR b = percent.get();
        options->put_MarginType(&b);

        auto indexClass = indexLayer.as<IFeatureLayer>()->featureClass();
        std::int32_t noField = indexClass->fields()->findField("PAGE_NO");
        std::int32_t nameField = indexClass->fields()->findField("PAGE_NAME");
        std::vector<IndexTile> tiles;
        auto cursor = indexClass->search(nullptr, false);
        while (auto f = cursor->nextFeature())
            tiles.push_back({f->value(noField).toInt32(), f->value(nameField).toText(),
                             f->shapeCopy()});
        std::sort(tiles.begin(), tiles.end(),
                  [](const IndexTile& a, const IndexTile& b) { return a.number < b.number; });
        if (limit && tiles.size() > limit)
            tiles.resize(limit);
        std::vector<ComPtr<IOruMapPage>> pages;
        for (auto& t : tiles) {
            auto page = model.create<IOruMapPage>(CLSID_OruMapPage);
            Bstr name(t.name);
            BSTR n = name.get();
            page->put_PageName(&n);
            LONG number = t.number;
            page->put_PageNumber(&number);
            auto polygon = t.shape.as<IHostPolygon>();
            IHostPolygon* shape = polygon.get();
            page->putref_PageShape(&shape);
            IOruMapPage* raw = page.get();
            series->AddPage(&raw);
            pages.push_back(page);
        }
        // The pages hold their shapes; the list and the cursor are not needed any more.
        std::vector<IndexTile>().swap(tiles);
        cursor = nullptr;
        double setup = std::chrono::duration<double>(Clock::now() - setupStart).count();

        std::string dir = out + "/" + format;
        fs::create_directories(dir);
        auto exporter = png ? host::output::createPngExporter() : host::output::createPdfExporter();
        exporter->setResolution(dpi);
        exporter->setPixelBounds(0, 0, pageWidth * dpi, pageHeight * dpi);
        auto view = layout.as<IHostActiveView>();
        host::carto::DeviceRect rect{0, 0, std::int32_t(std::nearbyint(pageWidth * dpi)),
                                     std::int32_t(std::nearbyint(pageHeight * dpi))};
        auto draw = [&](std::int32_t hdc) { view->output(hdc, dpi, rect, nullptr, nullptr); };

        std::size_t done = 0, failed = 0;
        long rssAt1000 = 0;
        host::output::WorkerPool none(0);
        host::output::PagePipeline pipeline(
            [&](const host::output::PagePipeline::Done& d) {
                ++done;
                if (d.error)
                    ++failed;
                if (done == 1000)
                    rssAt1000 = residentKiB();
            },
            serial ? none : host::output::WorkerPool::shared(), window, bytes);
        auto start = Clock::now();
        IHostDocument* d = doc.get();
        IOruMapSeries* s = series.get();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            VARIANT_BOOL refresh = VARIANT_FALSE;
            if (FAILED(pages[i]->DrawPage(&d, &s, &refresh)))
                ++failed;
            char name[32];
            std::snprintf(name, sizeof name, "page_%04zu.%s", i + 1, format.c_str());
            pipeline.exportPage(exporter.get(), dir + "/" + name, draw);
        }
        pipeline.finish();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("layers: parcels streets index=%zu setup_s=%.3f workers=%u\n", pages.size(),
                    setup, serial ? 0u : host::output::WorkerPool::shared().size());
        std::printf("%s: pages=%zu export_s=%.3f pages_per_s=%.2f ms_per_page=%.1f failed=%zu "
                    "dir=%s\n",
                    format.c_str(), done, seconds, done / seconds, 1000 * seconds / done, failed,
                    dir.c_str());
        if (rssAt1000)
            std::printf("%s: resident %.1f MiB at page 1000, %.1f MiB at page %zu\n",
                        format.c_str(), rssAt1000 / 1024.0, residentKiB() / 1024.0, done);
        std::printf("%s: peak %.1f MiB until the last page was written\n", format.c_str(),
                    peakKiB() / 1024.0);
        // The export is over: end here, as a batch exporter would, rather than through the
        // exit handlers of the hundred-odd libraries GDAL brings, which page their own code
        // in (some 2.5 MiB that /usr/bin/time would count against the export).
        std::fflush(nullptr);
        std::_Exit(failed ? 1 : 0);
    } catch (const host::Error& e) {
        std::fprintf(stderr, "bench_peer: %s (%s)\n", e.description().c_str(),
                     e.source().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_peer: %s\n", e.what());
    }
    return 1;
}
