// Export throughput of a map book: 100 pages (or --pages N) of a document with 3,000 streets
// and 5,000 parcels in a GeoPackage and an index layer of 100 tiles, each page's detail
// frame moved to its tile plus a 10 percent margin, exported to PNG at 150 dpi and to PDF.
// Each page is also drawn the direct way, with Cairo from features held in memory and the
// same encoder, so the printed ratio is the cost of documents, layers, queries and elements.
//
//   bench_export [--pages N] [--dpi D] [--dir FOLDER] [--formats png,pdf] [--keep 1]
// Without --dir the files go to a temporary folder, removed at the end unless --keep 1.
#include "BenchTown.h"
#include "host/carto/Carto.h"
#include "host/com/Error.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"
#include "host/output/FileSink.h"
#include "host/output/Install.h"
#include "host/output/Output.h"
#include "host/output/PageExport.h"
#include "host/output/Painter.h"
#include "host/output/RasterEncoders.h"
#include "host/output/SymbolStyles.h"

#include <cairo-pdf.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogrsf_frmts.h>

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

using host::ComPtr;
namespace fs = std::filesystem;
using namespace host::output;
using Clock = std::chrono::steady_clock;

namespace {

// Ten tiles of 1000 m cover the town's 10,000 m exactly, so the two constants have to change
// together.
constexpr int tilesPerSide = 10;
constexpr double tileSize = 1000;                      // metres
// Layout positions are inches from the lower left corner with y upwards. The title at 7.8 lies
// between the frame's top at 7.3 and the page's at 8.27.
constexpr double pageWidth = 11.69, pageHeight = 8.27; // A4 landscape, inches
// The detail frame on the page, inches.
constexpr double frameX0 = 0.5, frameY0 = 0.5, frameX1 = 11.19, frameY1 = 7.3;

// The bounds are worked out once, in memoryLayer, so that drawLayer can reject a feature without
// looking at its points.
struct Feature {
    std::vector<Ring> parts;
    double xMin, yMin, xMax, yMax;
};
struct Layer {
    std::vector<Feature> features;
};

// Writes millimetres, three decimals. Rings in memory don't repeat their first point but a WKT
// polygon has to, so closed appends it; that reads r[0], and the ring must then have a point.
std::string wktRing(const Ring& r, bool closed) {
    std::string s;
    char buf[64];
    for (std::size_t i = 0; i < r.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%.3f %.3f", i ? "," : "", r[i].x, r[i].y);
        s += buf;
    }
    if (closed) {
        std::snprintf(buf, sizeof buf, ",%.3f %.3f", r[0].x, r[0].y);
        s += buf;
    }
    return s;
}

void writeLayer(GDALDatasetH ds, const char* name, OGRwkbGeometryType type,
                const std::vector<Ring>& shapes) {
    OGRLayerH layer = GDALDatasetCreateLayer(ds, name, nullptr, type, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("NAME", OFTString);
    OGR_L_CreateField(layer, field, TRUE);
    // The layer has its own definition by now, so this one can go.
    OGR_Fld_Destroy(field);
    // One transaction for the whole layer; SQLite, which lies under a GeoPackage, would otherwise
    // commit each insert on its own and take far longer.
    GDALDatasetStartTransaction(ds, FALSE);
    int n = 0;
    for (const Ring& r : shapes) {
        std::string wkt = type == wkbPolygon ? "POLYGON((" + wktRing(r, true) + "))"
                                             : "LINESTRING(" + wktRing(r, false) + ")";
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // Names count from 1 in the order of the shapes.
        OGR_F_SetFieldString(f, 0, std::to_string(++n).c_str());
        OGRGeometryH g = nullptr;
        // OGR moves this pointer along as it parses, so it gets a variable of its own and wkt
        // keeps its start.
        char* text = wkt.data();
        OGR_G_CreateFromWkt(&text, nullptr, &g);
        // Hands the geometry over to the feature, which frees it; it must not be destroyed here as
        // well.
        OGR_F_SetGeometryDirectly(f, g);
        OGRErr err = OGR_L_CreateFeature(layer, f);
        // Comes before the check so that the feature is freed on the failing path too.
        OGR_F_Destroy(f);
        if (err != OGRERR_NONE)
            throw host::Error(E_FAIL, "bench_export", std::string("Cannot write ") + name);
    }
    GDALDatasetCommitTransaction(ds);
}

Layer memoryLayer(const std::vector<Ring>& shapes) {
    Layer l;
    for (const Ring& r : shapes) {
        // Starts as an inside-out box, which the first point replaces on all four sides. A ring
        // without points would keep it, and drawLayer would skip that feature.
        Feature f{{r}, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const Point& p : r) {
            f.xMin = std::min(f.xMin, p.x);
            f.yMin = std::min(f.yMin, p.y);
            f.xMax = std::max(f.xMax, p.x);
            f.yMax = std::max(f.yMax, p.y);
        }
        l.features.push_back(std::move(f));
    }
    return l;
}

// The one source of shapes for both ways of drawing: the GeoPackage and the memory layers are
// filled from these rings.
struct Book {
    std::vector<Ring> parcels, streets, tiles;
};

Book makeBook() {
    Book b;
    auto ring = [](const bench::TownShape& shape) {
        Ring r;
        for (auto [x, y] : shape)
            r.push_back({x, y});
        return r;
    };
    for (const auto& parcel : bench::town().parcels)
        b.parcels.push_back(ring(parcel));
    for (const auto& street : bench::town().streets)
        b.streets.push_back(ring(street));
    for (int row = 0; row < tilesPerSide; ++row)
        for (int col = 0; col < tilesPerSide; ++col) {
            double x = col * tileSize, y = row * tileSize;
            // Goes round from the lower left, so corner 0 is the minimum and corner 2 the maximum;
            // main reads the tile's extent from those two. Tile 23, row 2 and column 3, runs from
            // (3000, 2000) to (4000, 3000).
            b.tiles.push_back(
                {{x, y}, {x, y + tileSize}, {x + tileSize, y + tileSize}, {x + tileSize, y}});
        }
    return b;
}

ComPtr<IHostSymbol> fillSymbol(int r, int g, int b, double outline) {
    auto fill = host::carto::HostSimpleFillSymbol::create();
    fill->setColor(host::carto::HostRgbColor::create(r, g, b));
    auto line = host::carto::HostSimpleLineSymbol::create();
    line->setColor(host::carto::HostRgbColor::create(90, 90, 90));
    line->setWidth(outline);
    fill->setOutline(line);
    return fill;
}
ComPtr<IHostSymbol> lineSymbol(int r, int g, int b, double width) {
    auto line = host::carto::HostSimpleLineSymbol::create();
    line->setColor(host::carto::HostRgbColor::create(r, g, b));
    line->setWidth(width);
    return line;
}
ComPtr<IHostSymbol> hollowSymbol(double outline) {
    auto fill = host::carto::HostSimpleFillSymbol::create();
    // The tiles lie above the other layers, so a filled symbol would hide the map.
    fill->setStyle(host::carto::fillHollow);
    auto line = host::carto::HostSimpleLineSymbol::create();
    line->setColor(host::carto::HostRgbColor::create(0, 0, 0));
    line->setWidth(outline);
    fill->setOutline(line);
    return fill;
}

// The styles both ways of drawing use.
ComPtr<IHostTextSymbol> pageTitleSymbol() {
    auto symbol = host::carto::HostTextSymbol::create();
    symbol->setSize(24);
    // With both alignments centred, the same anchor point puts the title in the same place in both
    // drawings.
    symbol->setHorizontalAlignment(host::carto::alignCenter);
    symbol->setVerticalAlignment(host::carto::alignMiddle);
    return symbol;
}
// These three repeat the colours and widths that main gives the document's layers through
// fillSymbol, lineSymbol and hollowSymbol. Change them in pairs, or the two sides draw different
// work and the ratio loses its meaning.
const FillStyle parcelStyle{Color::rgb(240, 228, 200), {Color::rgb(90, 90, 90), 0.5}};
const LineStyle streetStyle{Color::rgb(200, 60, 40), 1.5};
const LineStyle tileStyle{Color::rgb(0, 0, 0), 2};

ComPtr<IHostLayer> documentLayer(IHostFeatureWorkspace* ws, const char* name,
                                 const ComPtr<IHostSymbol>& symbol) {
    auto layer = host::carto::HostFeatureLayer::create();
    layer->setFeatureClass(ws->openFeatureClass(name));
    auto renderer = host::carto::HostSimpleRenderer::create();
    renderer->setSymbol(symbol);
    // The renderer, the name and the class are set through different interfaces of one layer
    // object.
    layer.as<IHostFeatureLayerDisplay>()->setRenderer(renderer);
    layer.as<IHostLayer>()->setName(name);
    return layer.as<IHostLayer>();
}

// The direct way: the visible features from memory onto the same surface kinds.
struct Direct {
    // main fills these three by position, so their order is part of the contract; the title symbol
    // comes from its initializer.
    Layer parcels, streets, tiles;
    ComPtr<IHostTextSymbol> titleSymbol = pageTitleSymbol();

    void drawLayer(Painter& p, const Layer& layer, double x0, double y0, double x1, double y1,
                   int kind) {
        for (const Feature& f : layer.features) {
            // Compares boxes only, feature by feature, without an index. A box that just touches
            // the view counts as visible, and the clip set in drawPage cuts off what sticks out.
            if (f.xMax < x0 || f.xMin > x1 || f.yMax < y0 || f.yMin > y1)
                continue;
            // 0 fills polygons, 1 strokes lines and anything else outlines polygons.
            if (kind == 0)
                p.fillPolygon(f.parts, parcelStyle);
            else if (kind == 1)
                p.strokeLine(f.parts, streetStyle);
            else
                p.strokePolygon(f.parts, tileStyle);
        }
    }

    // Map (cx, cy) at the frame centre, k device units per map unit.
    void drawPage(cairo_t* cr, double dpi, double cx, double cy, double mapWidth,
                  const std::string& title) {
        // Paints the whole page white first, as a new image surface starts out black.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        double fx0 = frameX0 * dpi, fx1 = frameX1 * dpi;
        // Device y runs downwards, so the frame's top edge gives the smaller value: at 150 dpi the
        // frame spans 145.5 to 1165.5 down the page and 75 to 1678.5 across.
        double fy0 = (pageHeight - frameY1) * dpi, fy1 = (pageHeight - frameY0) * dpi;
        double k = (fx1 - fx0) / mapWidth;
        // The clip holds for the map alone. It is undone before the border is drawn, because half
        // of the border's width lies outside the frame.
        cairo_save(cr);
        cairo_rectangle(cr, fx0, fy0, fx1 - fx0, fy1 - fy0);
        cairo_clip(cr);
        Painter p(cr, dpi);
        cairo_matrix_t m;
        // The scale is negative in y because map y runs upwards; the offsets bring (cx, cy) to the
        // middle of the frame.
        cairo_matrix_init(&m, k, 0, 0, -k, (fx0 + fx1) / 2 - k * cx, (fy0 + fy1) / 2 + k * cy);
        p.setTransform(m);
        // Turns the frame's half sizes back into map units. At 150 dpi and a mapWidth of 2000, k
        // is about 0.80, hw is 1000 and hh about 636, so the height follows from the frame's
        // shape.
        double hw = (fx1 - fx0) / k / 2, hh = (fy1 - fy0) / k / 2;
        double x0 = cx - hw, x1 = cx + hw, y0 = cy - hh, y1 = cy + hh;
        // Later layers cover earlier ones, so this order has to match the stacking in the
        // document.
        drawLayer(p, parcels, x0, y0, x1, y1, 0);
        drawLayer(p, streets, x0, y0, x1, y1, 1);
        drawLayer(p, tiles, x0, y0, x1, y1, 2);
        cairo_restore(cr);
        Painter page(cr, dpi);
        cairo_matrix_t pm;
        // A second transform, from inches with y upwards to device units, lets the border and the
        // title use the same numbers as the document's elements.
        cairo_matrix_init(&pm, dpi, 0, 0, -dpi, 0, pageHeight * dpi);
        page.setTransform(pm);
        page.strokePolygon(
            {{{frameX0, frameY0}, {frameX0, frameY1}, {frameX1, frameY1}, {frameX1, frameY0}}},
            {Color::rgb(0, 0, 0), 0.5});
        drawTextWithSymbol(page, {pageWidth / 2, 7.8}, title, titleSymbol.get());
    }

    void png(const std::string& path, double dpi, double cx, double cy, double mapWidth,
             const std::string& title) {
        FileSink sink(path, "direct");
        // Whole pixels: at 100 dpi the page is 1169 by 827.
        cairo_surface_t* s =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(std::nearbyint(pageWidth * dpi)),
                                       int(std::nearbyint(pageHeight * dpi)));
        cairo_t* cr = cairo_create(s);
        drawPage(cr, dpi, cx, cy, mapWidth, title);
        cairo_destroy(cr);
        // Encoding needs the finished pixels, so it comes after the drawing context is gone and
        // before the surface is; the sink is closed last.
        encodePng(s, sink, 1, dpi);
        cairo_surface_destroy(s);
        sink.close();
    }

    void pdf(const std::string& path, double dpi, double cx, double cy, double mapWidth,
             const std::string& title) {
        FileSink sink(path, "direct");
        // PDF surfaces are measured in points, 72 to the inch. Cairo keeps the address of the sink
        // for its writes, so the sink has to outlive the surface.
        cairo_surface_t* s = cairo_pdf_surface_create_for_stream(&FileSink::cairoWrite, &sink,
                                                                 pageWidth * 72, pageHeight * 72);
        cairo_t* cr = cairo_create(s);
        // Lets drawPage work in the same device units as for PNG: at 150 dpi each unit becomes
        // 0.48 points.
        cairo_scale(cr, 72 / dpi, 72 / dpi);
        drawPage(cr, dpi, cx, cy, mapWidth, title);
        cairo_destroy(cr);
        // Writes the rest of the document through the sink, which therefore must still be open
        // here.
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
        sink.close();
    }
};

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // statm counts memory pages, so with pages of 4096 bytes each adds 4 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports this in KiB. It is the highest value since the process started, so building
    // the data counts too.
    return u.ru_maxrss;
}

// Seconds summed over all pages of one format; main starts a new set for each format.
struct Totals {
    double document = 0, direct = 0, queries = 0;
};

// The data access alone: the searches a page makes, each feature read with its shape.
void queryPass(IHostDataFrame* frame, IHostEnvelope* visible) {
    for (int i = 0; i < frame->layerCount(); ++i) {
        auto layer = frame->layer(i).as<IFeatureLayer>();
        auto filter = host::geodatabase::createSpatialFilter();
        filter->setGeometry(visible);
        filter->setGeometryField(layer->featureClass()->shapeFieldName());
        auto cursor = layer->search(filter, true);
        // The shape is read and dropped, so that fetching geometry is part of the measured time.
        while (auto feature = cursor->nextFeature())
            (void)feature->shape();
    }
}

} // namespace

int main(int argc, char** argv) {
    int pages = 100;
    double dpi = 150;
    std::string dir, formats = "png,pdf";
    bool keep = false;
    // Options come in pairs of name and value: a last name without a value is ignored, and so is a
    // pair with an unknown name.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--pages")
            pages = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--dpi")
            dpi = std::atof(argv[i + 1]);
        else if (a == "--dir")
            dir = argv[i + 1];
        else if (a == "--formats")
            formats = argv[i + 1];
        else if (a == "--keep")
            keep = std::atoi(argv[i + 1]) != 0;
    }
    bool ownDir = dir.empty();
    if (ownDir) {
        // mkdtemp writes the final name over the X's, so it needs a buffer it may change.
        std::string pattern = (fs::temp_directory_path() / "pv_bench_XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    // Both folders get the same file names, so a page can be compared across them.
    fs::create_directories(dir + "/document");
    fs::create_directories(dir + "/direct");

    try {
        // The data is written with the one driver the host itself registers.
        RegisterOGRGeoPackage();
        Book book = makeBook();
        std::string gpkg = dir + "/book.gpkg";
        // With --dir a package of an earlier run may still be there.
        fs::remove(gpkg);
        GDALDatasetH ds =
            GDALCreate(GDALGetDriverByName("GPKG"), gpkg.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        writeLayer(ds, "parcels", wkbPolygon, book.parcels);
        writeLayer(ds, "streets", wkbLineString, book.streets);
        writeLayer(ds, "tiles", wkbPolygon, book.tiles);
        // Has to come before the host opens the package, since closing writes out what GDAL still
        // holds.
        GDALClose(ds);

        Direct direct{memoryLayer(book.parcels), memoryLayer(book.streets),
                      memoryLayer(book.tiles)};

        install();
        auto ws = host::geodatabase::createPersonalGeodatabaseFactory()
                      ->openFromFile(gpkg, 0)
                      .as<IHostFeatureWorkspace>();
        auto doc = host::carto::HostDocument::create();
        auto layout = doc->pageLayout();
        layout->page()->putCustomSize(pageWidth, pageHeight);
        auto frame = doc->focusMap();
        ComPtr<IHostElement> frameElement;
        // The new document already has an element for its data frame; it is found by its interface
        // and then moved to the frame constants that the direct drawing uses.
        for (auto& e : layout.as<IHostGraphicsContainer>()->elements())
            if (e.as<IHostDataFrameElement>())
                frameElement = e;
        frameElement->setGeometry(host::geometry::newRectangle(
            host::geometry::newEnvelope(frameX0, frameY0, frameX1, frameY1)));
        if (auto framed = frameElement.as<IHostFrameElement>())
            framed->setBorder(true);
        // addLayer puts each on top: parcels at the bottom, the index on top.
        frame->addLayer(documentLayer(ws.get(), "parcels", fillSymbol(240, 228, 200, 0.5)));
        frame->addLayer(documentLayer(ws.get(), "streets", lineSymbol(200, 60, 40, 1.5)));
        frame->addLayer(documentLayer(ws.get(), "tiles", hollowSymbol(2)));
        auto title = host::carto::HostTextElement::create();
        title->setGeometry(host::geometry::newPoint(pageWidth / 2, 7.8));
        auto titleText = title.as<IHostTextElement>();
        titleText->setSymbol(pageTitleSymbol());
        layout.as<IHostGraphicsContainer>()->addElement(title, 0);
        // Two views: the layout's is exported, while the frame's is moved from tile to tile.
        auto view = layout.as<IHostActiveView>();
        auto frameView = frame.as<IHostActiveView>();

        std::printf("map book: %zu parcels, %zu streets, %zu tiles; %d pages at %g dpi\n",
                    book.parcels.size(), book.streets.size(), book.tiles.size(), pages, dpi);
        // Taken after the town, the memory layers and the document are in place, so it already
        // includes them.
        long startRss = residentKiB();
        for (const char* kind : {"png", "pdf"}) {
            // A plain search in the text, so the order given in --formats makes no difference: PNG
            // comes first.
            if (formats.find(kind) == std::string::npos)
                continue;
            bool png = std::strcmp(kind, "png") == 0;
            auto exporter = png ? createPngExporter() : createPdfExporter();
            exporter->setResolution(dpi);
            Totals t;
            long rssAt100 = 0;
            for (int i = 0; i < pages; ++i) {
                // Long runs go through the tiles again: page 101 draws tile 0 and is labelled 1,
                // though its file is page_101.
                int tile = i % int(book.tiles.size());
                const Ring& r = book.tiles[tile];
                double x0 = r[0].x, y0 = r[0].y, x1 = r[2].x, y1 = r[2].y;
                // 100 m on each side, so tile 0 asks for -100 to 1100 both ways.
                double mx = (x1 - x0) * 0.1, my = (y1 - y0) * 0.1;
                std::string name = "page_" + std::to_string(i + 1) + "." + kind;
                std::string label = "Map book page " + std::to_string(tile + 1);

                // The document's share covers moving the frame, changing the title and writing the
                // file.
                auto a = Clock::now();
                frameView->setExtent(
                    host::geometry::newEnvelope(x0 - mx, y0 - my, x1 + mx, y1 + my));
                titleText->setText(label);
                exportLayout(view.get(), exporter.get(), dir + "/document/" + name, dpi);
                auto b = Clock::now();
                // The same visible rectangle the frame fitted.
                auto visible = frameView->extent();
                // The frame may show more than was asked for, as it is wider than it is high.
                // Centre and width are therefore read back, between the two timed parts, and given
                // to the direct drawing.
                double cx = (visible->xMin() + visible->xMax()) / 2;
                double cy = (visible->yMin() + visible->yMax()) / 2;
                auto c = Clock::now();
                if (png)
                    direct.png(dir + "/direct/" + name, dpi, cx, cy, visible->width(), label);
                else
                    direct.pdf(dir + "/direct/" + name, dpi, cx, cy, visible->width(), label);
                auto d = Clock::now();
                // Repeats the page's searches on their own; this time is reported beside the
                // document's and not taken off it.
                queryPass(frame.get(), visible.get());
                auto e = Clock::now();
                t.document += std::chrono::duration<double>(b - a).count();
                t.direct += std::chrono::duration<double>(d - c).count();
                t.queries += std::chrono::duration<double>(e - d).count();
                // Stays 0 in runs below 100 pages, and the memory line is then left out.
                if (i + 1 == 100)
                    rssAt100 = residentKiB();
                // Keep the folder small on long runs: the file was checked by being written.
                if (pages > 100) {
                    fs::remove(dir + "/document/" + name);
                    fs::remove(dir + "/direct/" + name);
                }
            }
            // The budget is printed for the reader; a higher ratio doesn't change the exit code.
            std::printf("%s: document %.1f pages/s (%.1f ms/page), direct %.1f pages/s "
                        "(%.1f ms/page), ratio %.3f (budget 1.30)\n",
                        kind, pages / t.document, 1000 * t.document / pages, pages / t.direct,
                        1000 * t.direct / pages, t.document / t.direct);
            std::printf("%s: of the document's time, the layers' searches and feature reads "
                        "alone take %.1f ms/page\n",
                        kind, 1000 * t.queries / pages);
            if (rssAt100)
                std::printf("%s: resident %.1f MiB after 100 pages, %.1f MiB after %d\n", kind,
                            rssAt100 / 1024.0, residentKiB() / 1024.0, pages);
        }
        std::printf("memory: peak %.1f MiB (budget 150), resident at start of export %.1f MiB\n",
                    peakKiB() / 1024.0, startRss / 1024.0);
        if (keep || !ownDir)
            std::printf("files in %s\n", dir.c_str());
    } catch (const host::Error& e) {
        std::fprintf(stderr, "bench_export: %s (%s)\n", e.description().c_str(),
                     e.source().c_str());
        return 1;
    }
    if (ownDir && !keep) {
        // With an error code remove_all doesn't throw on a failed deletion, so a finished run
        // still returns 0.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}
