// Pages drawn through the map document: a 3 x 3 grid of 100-unit tiles in a GeoPackage, the
// centre tile on a layer of its own, shown by one map frame on a 10 x 8 inch page.
#include "host/output/testing/TestImages.h"

#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/com/Runtime.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Wkb.h"
#include "host/output/DeviceContexts.h"
#include "host/output/Install.h"
#include "host/output/Output.h"
#include "host/output/PageExport.h"
#include "host/output/Printers.h"
#include "host/output/WorkerPool.h"
#include "host/registry/testing/TemporaryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using host::ComPtr;
using namespace host::output;
using namespace host::output::testing;
using namespace host::carto;
using host::testing::DocumentBuilder;
using host::testing::FeatureSpec;
using host::testing::TemporaryFolder;

namespace {

constexpr double pi = 3.14159265358979323846;
// These colours lie far enough apart for near() to tell them apart at the tolerances used here.
// Even at 100, the widest tolerance against black, neither fill counts as dark, because red keeps
// 230 in its red channel and green keeps 170 in its green one.
const Rgb white{255, 255, 255}, red{230, 20, 20}, green{40, 170, 60}, black{0, 0, 0};

// A polygon class in folder/tiles.gpkg with a text field "NAME" ("T1", "T2" ...), one solid
// colour, on top of frame.
void addSquares(DocumentBuilder& builder, const ComPtr<IHostDataFrame>& frame, const char* name,
                const std::vector<Box>& squares, const Rgb& c) {
    std::vector<FeatureSpec> features;
    // The name is built before push_back runs, so the count is still that of the squares already
    // stored: the first square sees 0 and becomes "T1", the second "T2". The order of squares
    // therefore decides the names.
    for (const Box& b : squares)
        features.push_back({DocumentBuilder::rectangle(b.xMin, b.yMin, b.xMax, b.yMax),
                            {host::com::Variant("T" + std::to_string(features.size() + 1))}});
    auto layer = builder.addLayer(frame, "tiles", name, host::geodatabase::GeometryTypePolygon,
                                  {{"NAME"}}, features);
    auto fill = HostSimpleFillSymbol::create();
    fill->setColor(HostRgbColor::create(c.r, c.g, c.b));
    // Without an outline the expected colour holds right up to the tile's edge, and no line colour
    // has to be allowed for in the pixel checks.
    fill->setOutline(nullptr);
    auto renderer = HostSimpleRenderer::create();
    renderer->setSymbol(fill);
    layer.as<IHostFeatureLayerDisplay>()->setRenderer(renderer);
}

// The page: 10 x 8 inches; the frame from (1, 1) to (9, 7) showing the centre tile plus
// a margin, 20 map units per inch.
struct Book {
    // The order of these members matters. builder takes its path from folder and doc comes from
    // builder, so each must be initialised after the one it uses. Destruction runs backwards,
    // which keeps the folder object alive until the document and builder are gone.
    TemporaryFolder folder;
    DocumentBuilder builder{folder.path()};
    ComPtr<IHostDocument> doc = builder.document();
    ComPtr<IHostDataFrame> frame;
    ComPtr<IHostElement> frameElement;

    Book() {
        // Runs again for every Book in the process, so it has to bear repeated calls;
        // ExporterRegistration checks that a second call adds no second entry.
        install();
        doc->pageLayout()->page()->putCustomSize(10, 8);
        frame = doc->focusMap();
        frameElement = builder.frameElement(frame);
        frameElement->setGeometry(
            host::geometry::newRectangle(host::geometry::newEnvelope(1, 1, 9, 7)));
        // Tiles go in row by row from the map's lower left, so T1 starts at (0, 0) and the centre
        // tile, 100..200 both ways, is the fifth.
        std::vector<Box> tiles;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                tiles.push_back({col * 100.0, row * 100.0, col * 100.0 + 100, row * 100.0 + 100});
        // The layer added last ends up as layer(0), on top; tests below fetch "detail" by that
        // index. The centre is thus covered twice, red over the green fifth tile, and hiding
        // "detail" shows green there.
        addSquares(builder, frame, "tiles", tiles, green);
        addSquares(builder, frame, "detail", {{100, 100, 200, 200}}, red); // on top
        // 160 x 120 units on a frame of 8 x 6 inches have the same 4:3 shape, so both directions
        // get 20 units per inch and (150, 150) falls on the frame's centre. mapPoint and the pixel
        // positions in the tests depend on this.
        frame.as<IHostActiveView>()->setExtent(host::geometry::newEnvelope(70, 90, 230, 210));
    }

    void rotate(double degrees) {
        frame.as<IHostActiveView>()->screenDisplay()->displayTransform()->setRotation(degrees);
    }
    void clipToTile() {
        frame->setClipGeometry(
            host::geometry::newRectangle(host::geometry::newEnvelope(100, 100, 200, 200)));
    }

    // Draws the layout through the exporter into folder/name.
    std::string exportPage(IHostExporter* e, const std::string& name, double dpi) {
        std::string path = folder.file(name);
        exportLayout(doc->pageLayout().as<IHostActiveView>().get(), e, path, dpi);
        return path;
    }
};

// Where a page point (inches, y up) falls on the map: the frame centre (5, 4) shows map
// (150, 150); a frame turned by R shows map direction a at a + R.
void mapPoint(double px, double py, double rotation, double& mx, double& my) {
    // Turning back by the rotation gives the map point. Page point (7.5, 4) is 50 units right of
    // the centre: unturned it shows map (200, 150), the tile's right edge, while at 90 degrees cos
    // is 0 and sin is -1, giving (150, 100), its bottom edge.
    double dx = (px - 5) * 20, dy = (py - 4) * 20;
    double r = -rotation * pi / 180;
    mx = 150 + dx * std::cos(r) - dy * std::sin(r);
    my = 150 + dx * std::sin(r) + dy * std::cos(r);
}

// Checks sampled pixels of a page image against what the map must show there; points
// within `edge` map units of a tile edge or the frame are skipped.
void checkPage(const RasterFile& image, double rotation, bool clipped) {
    ASSERT_TRUE(image.ok());
    // Taken from the image itself, so the same check works at any resolution as long as the image
    // is the whole 10 inch page.
    double perInch = image.width() / 10.0;
    const double edge = 3;
    int checked = 0;
    // Every seventh pixel both ways is enough: a 400 x 320 image gives 57 x 46 = 2622 samples
    // before points near edges are dropped.
    for (int y = 2; y < image.height(); y += 7)
        for (int x = 2; x < image.width(); x += 7) {
            // Samples are taken at pixel centres, and y is flipped because row 0 is the top of the
            // image while page y runs upwards. At 40 dots per inch pixel (2, 2) becomes page point
            // (0.0625, 7.9375).
            double px = (x + 0.5) / perInch, py = 8 - (y + 0.5) / perInch;
            bool inFrame = px > 1 && px < 9 && py > 1 && py < 7;
            // Drops a band of 0.15 inch on either side of the four frame lines, where a border or
            // blended pixels could give neither expected colour. The bands run across the whole
            // page, so some blank paper is left out too.
            bool nearFrame = std::abs(px - 1) < 0.15 || std::abs(px - 9) < 0.15 ||
                             std::abs(py - 1) < 0.15 || std::abs(py - 7) < 0.15;
            if (nearFrame)
                continue;
            Rgb expected = white;
            if (inFrame) {
                double mx, my;
                mapPoint(px, py, rotation, mx, my);
                // The value is 0 in the middle of a tile and 50 on its edge, so above 47 means
                // closer than 3 units to an edge. For mx = 198, 1198 mod 100 is 98 and the result
                // 48, which is skipped. Adding 1000 keeps fmod's argument positive.
                double toEdgeX = std::abs(std::fmod(mx + 1000, 100.0) - 50);
                double toEdgeY = std::abs(std::fmod(my + 1000, 100.0) - 50);
                if (toEdgeX > 50 - edge || toEdgeY > 50 - edge)
                    continue;
                // No test for being off the grid is needed. The frame's corners are 100 units from
                // (150, 150), so at any rotation the visible map stays within 50..250, inside the
                // 0..300 that the tiles cover.
                bool centre = mx > 100 && mx < 200 && my > 100 && my < 200;
                expected = centre ? red : clipped ? white : green;
            }
            ++checked;
            ASSERT_TRUE(near(image.pixel(x, y), expected, 12))
                << "pixel " << x << "," << y << " rotation " << rotation;
        }
    // Guards the check itself: if the skip rules ever dropped nearly every sample, the loop would
    // pass without having compared anything.
    EXPECT_GT(checked, 1000);
}

} // namespace

TEST(LayoutOutput, FrameShowsItsTilesAtExtentRotationAndClip) {
    // Rotations of both signs catch a turn in the wrong direction, and the clip is tried with and
    // without one so that a clip left unturned would show up.
    struct Case {
        double rotation;
        bool clipped;
    } cases[] = {{0, false}, {0, true}, {30, true}, {-75, false}};
    for (const Case& c : cases) {
        Book book;
        book.rotate(c.rotation);
        if (c.clipped)
            book.clipToTile();
        auto png = createPngExporter();
        RasterFile image(book.exportPage(png.get(), "page.png", 40));
        checkPage(image, c.rotation, c.clipped);
    }
    // A context still listed here would mean that some export ended without giving its device
    // context back.
    EXPECT_TRUE(liveDeviceContexts().empty());
}

TEST(LayoutOutput, TurnedFrameShowsTheTileCounterClockwise) {
    Book book;
    book.rotate(30);
    book.clipToTile();
    auto png = createPngExporter();
    RasterFile image(book.exportPage(png.get(), "page.png", 40));
    ASSERT_TRUE(image.ok());
    // The tile's corner (200, 100) lies 50 * sqrt(2) units from the centre at -45 degrees;
    // turned by 30 it shows at -15 degrees: right and a little down.
    auto at = [&](double angle, double units) {
        // Polar position about the frame centre, in map units, turned into a pixel at 40 dots per
        // inch. For (-15, 65) the distance is 3.25 inches, the page point about (8.14, 3.16) and
        // the pixel (325, 193).
        double a = angle * pi / 180, inches = units / 20;
        double px = 5 + inches * std::cos(a), py = 4 + inches * std::sin(a);
        return image.pixel(int(px * 40), int((8 - py) * 40));
    };
    // The corner is 70.7 units out, so 65 lies just inside it and 75 just beyond. Both points are
    // still within the frame, so white at 75 comes from the clip and not from the paper around the
    // map.
    EXPECT_TRUE(near(at(-15, 65), red, 12));
    // In the tile's own directions this point lies at -75 degrees, where the edge is 50 / cos(15)
    // = 51.8 units away, so 65 is outside the turned tile.
    EXPECT_TRUE(near(at(-45, 65), white, 12)); // where the unturned corner would be
    EXPECT_TRUE(near(at(-15, 75), white, 12)); // beyond the corner
}

TEST(LayoutOutput, EveryExporterWritesThePage) {
    Book book;
    book.clipToTile();
    for (auto create : {createPdfExporter, createPostScriptExporter, createSvgExporter,
                        createPngExporter, createJpegExporter, createTiffExporter}) {
        auto e = create();
        // The extension is what follows the bar and the asterisk in the filter: one ending in
        // "|*.pdf" gives "page.pdf". The branches below choose their checks by this ending.
        std::string name = "page" + e->filter().substr(e->filter().find('|') + 2);
        // Exporters that answer for IHostOutputQuality are run at 40 dots per inch and the others
        // at 300, so the images read below differ in size and are sampled by fractions of width
        // and height.
        std::string path = book.exportPage(e.get(), name, e.as<IHostOutputQuality>() ? 40 : 300);
        if (name.ends_with(".pdf")) {
            std::string info;
            ASSERT_TRUE(requireTool("pdfinfo", "poppler-utils"));
            ASSERT_EQ(run("pdfinfo '" + path + "'", &info), 0);
            // 10 x 8 inches at 72 points each. The page size must not depend on the 300 dots per
            // inch asked for.
            EXPECT_NE(info.find("720 x 576 pts"), std::string::npos) << info;
        }
        if (name.ends_with(".eps")) {
            ASSERT_TRUE(requireTool("gs", "ghostscript"));
            // The nullpage device interprets the whole program without producing an image, so exit
            // status 0 tells that the PostScript runs without an error.
            EXPECT_EQ(
                run("gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=nullpage '" + path + "'"),
                0);
        }
        RasterFile image(rasterized(path, book.folder.path()));
        ASSERT_TRUE(image.ok()) << name;
        // JPEG is lossy, so even flat areas come back slightly off their colour.
        int tolerance = name.ends_with(".jpg") ? 30 : 12;
        int w = image.width(), h = image.height();
        // The fractions land on the same page points at any size: the centre is page x 5, and w /
        // 2 + w * 3 / 10 is page x 8. That second point shows map x 210, beyond the tile's edge at
        // 200 but still inside the frame, which ends at 9.
        EXPECT_TRUE(near(image.pixel(w / 2, h / 2), red, tolerance)) << name;
        // Inside the frame but outside the clip: white.
        EXPECT_TRUE(near(image.pixel(w / 2 + w * 3 / 10, h / 2), white, tolerance)) << name;
    }
    EXPECT_TRUE(liveDeviceContexts().empty());
}

TEST(LayoutOutput, MaskHatchFillsOutsideTheTile) {
    Book book;
    // A mask: the map around the tile with the tile cut out, hatched in black.
    auto element = HostPolygonElement::create();
    // The second ring is the hole. It matches the centre tile exactly, so hatch lines found over
    // the tile mean that the hole was ignored when filling.
    auto geometry = host::geometry::fromWkt(
        "POLYGON((0 0,0 300,300 300,300 0,0 0),(100 100,100 200,200 200,200 100,100 100))");
    element->setGeometry(geometry);
    auto hatch = HostHatchFillSymbol::create();
    hatch->setColor(nullptr);
    hatch->setSeparation(6);
    hatch->setOutline(nullptr);
    element.as<IHostFillShapeElement>()->setSymbol(hatch);
    // The element goes into the map's own graphics layer, so its coordinates are map units and it
    // is drawn through the frame like the tiles.
    book.frame->defaultGraphicsLayer().as<IHostGraphicsContainer>()->addElement(element, 0);

    auto png = createPngExporter();
    RasterFile image(book.exportPage(png.get(), "mask.png", 40));
    ASSERT_TRUE(image.ok());
    int darkOutside = 0, darkInside = 0;
    // At 40 dots per inch the frame covers x 40..360 and y 40..280. Staying 10 pixels inside keeps
    // its border out of the dark counts.
    for (int y = 50; y < 270; ++y)
        for (int x = 50; x < 350; ++x) {
            double mx, my;
            mapPoint((x + 0.5) / 40, 8 - (y + 0.5) / 40, 0, mx, my);
            bool dark = near(image.pixel(x, y), black, 100);
            // Pixels within 3 units of the tile's edge, 6 pixels at this scale, count neither as
            // inside nor as outside, since lines ending at the hole may blend over its edge.
            bool inside = mx > 103 && mx < 197 && my > 103 && my < 197;
            bool outside = mx < 97 || mx > 203 || my < 97 || my > 203;
            darkInside += inside && dark;
            darkOutside += outside && dark;
        }
    EXPECT_EQ(darkInside, 0);
    EXPECT_GT(darkOutside, 500);
}

TEST(LayoutOutput, TitleInkStaysInsideItsBounds) {
    Book book;
    auto title = HostTextElement::create();
    title->setGeometry(host::geometry::newPoint(5, 7.5));
    auto text = title.as<IHostTextElement>();
    text->setText("Atlas Page 12");
    auto symbol = HostTextSymbol::create();
    symbol->setSize(24);
    symbol->setHorizontalAlignment(alignCenter);
    symbol->setVerticalAlignment(alignMiddle);
    text->setSymbol(symbol);
    auto layout = book.doc->pageLayout();
    layout.as<IHostGraphicsContainer>()->addElement(title, 0);
    // The bounds are asked of the layout's screen display but compared with a page drawn at 100
    // dots per inch. The test therefore also holds the text's measured size to be the same on both
    // devices.
    auto bounds = title->queryBounds(layout.as<IHostActiveView>()->screenDisplay());

    auto png = createPngExporter();
    RasterFile image(book.exportPage(png.get(), "title.png", 100));
    ASSERT_TRUE(image.ok());
    int ink = 0, stray = 0;
    // Rows 0..94 reach down to page y 7.05, which leaves 5 pixels between the search and the
    // frame. The title is centred at 7.5, so its lines fit in this strip.
    for (int y = 0; y < 95; ++y) // above the frame's top edge at 7 inches
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixel(x, y), white, 60)) {
                double px = (x + 0.5) / 100, py = 8 - (y + 0.5) / 100;
                ++ink;
                // One pixel of antialiasing around the box is allowed.
                if (px < bounds->xMin() - 0.01 || px > bounds->xMax() + 0.01 ||
                    py < bounds->yMin() - 0.01 || py > bounds->yMax() + 0.01)
                    ++stray;
            }
    // Without a minimum of ink, a title that was not drawn at all would pass, as nothing would
    // stray.
    EXPECT_GT(ink, 200);
    EXPECT_EQ(stray, 0);
}

TEST(LayoutOutput, PartOfThePageFillsTheDevice) {
    Book book;
    book.clipToTile();
    // The page's right half (5..10 inches) onto a 200 x 320 device: the tile's right
    // half shows at the left edge, and the drawing ends where the half page does.
    auto png = createPngExporter();
    std::string path = book.folder.file("half.png");
    // Five by eight inches at 40 dots per inch are exactly 200 x 320 pixels, so the half page
    // fills the device with the scale unchanged.
    png->setPixelBounds(0, 0, 200, 320);
    png->setExportFileName(path);
    // Bounds and file name are set before the start. The id returned here is what the view draws
    // into, and the file is read back after finishExporting.
    std::int32_t hdc = png->startExporting();
    auto view = book.doc->pageLayout().as<IHostActiveView>();
    view->output(hdc, 40, DeviceRect{0, 0, 200, 320}, host::geometry::newEnvelope(5, 0, 10, 8),
                 nullptr);
    png->finishExporting();
    RasterFile image(path);
    ASSERT_TRUE(image.ok());
    EXPECT_TRUE(near(image.pixel(20, 160), red, 12));    // page x 5.5: inside the tile
    EXPECT_TRUE(near(image.pixel(180, 160), white, 12)); // page x 9.5: outside the frame
}

TEST(LayoutOutput, UnknownDeviceContextFails) {
    Book book;
    auto view = book.doc->pageLayout().as<IHostActiveView>();
    // No exporter has been started, so nothing has handed out this id. BrokenStartExporter returns
    // the same number to make a drawing fail in the middle of an export.
    EXPECT_THROW(view->output(12345, 96, DeviceRect{0, 0, 10, 10}, nullptr, nullptr), host::Error);
}

// A PNG exporter that cannot write its pages later: a run writes them in turn.
class InTurnExporter : public host::com::ComObject<host::com::NoModule, IHostExporter> {
public:
    // The object answers for IHostExporter alone and passes each call on to inner, so other
    // interfaces of the inner exporter cannot be reached through it. That is what makes a run
    // treat it as an exporter that writes in turn.
    std::string name() const override { return inner->name(); }
    std::string filter() const override { return inner->filter(); }
    std::int32_t priority() const override { return inner->priority(); }
    void setPixelBounds(IHostEnvelope* b) override { inner->setPixelBounds(b); }
    void setPixelBounds(double a, double b, double c, double d) override {
        inner->setPixelBounds(a, b, c, d);
    }
    std::string exportFileName() const override { return inner->exportFileName(); }
    void setExportFileName(const std::string& p) override { inner->setExportFileName(p); }
    double resolution() const override { return inner->resolution(); }
    void setResolution(double dpi) override { inner->setResolution(dpi); }
    std::int32_t startExporting() override { return inner->startExporting(); }
    void finishExporting() override { inner->finishExporting(); }
    void cleanup() override { inner->cleanup(); }
    ComPtr<IHostExporter> inner = createPngExporter();
};

// A real exporter whose start hands out a context id that drawing cannot resolve.
class BrokenStartExporter final : public InTurnExporter {
public:
    // The inner exporter really starts, so there is an open job with a context to get rid of when
    // drawing into the wrong id fails.
    std::int32_t startExporting() override {
        inner->startExporting();
        return 12345;
    }
    // Counted but not passed on: a job whose drawing failed must be dropped through cleanup, and
    // the tests expect this count to stay 0.
    void finishExporting() override { ++finishes; }
    void cleanup() override {
        // The call must still reach inner, because that is where the real context lives; otherwise
        // the check for live contexts at the end of the test would find it.
        ++cleanups;
        inner->cleanup();
    }
    int finishes = 0, cleanups = 0;
};

TEST(PageExport, WritesTheWholePageAndDropsAJobThatFails) {
    Book book;
    auto view = book.doc->pageLayout().as<IHostActiveView>();
    // Centimetres: the page still comes out 10 x 8 inches.
    book.doc->pageLayout()->page()->setUnits(host::geometry::unitCentimeters);
    std::string path = book.folder.file("page.png");
    exportLayout(view.get(), createPngExporter().get(), path, 20);
    RasterFile image(path);
    ASSERT_TRUE(image.ok());
    // 10 inches at 20 dots per inch. If the size were read as 10 centimetres after the change of
    // units, the width would be only about 79 pixels.
    EXPECT_EQ(image.width(), 200);
    EXPECT_EQ(image.height(), 160);

    auto broken = host::com::makeObject<BrokenStartExporter>();
    std::string lost = book.folder.file("lost.png");
    EXPECT_THROW(exportLayout(view.get(), broken.get(), lost, 20), host::Error);
    EXPECT_EQ(broken->finishes, 0);
    EXPECT_EQ(broken->cleanups, 1);
    EXPECT_FALSE(std::filesystem::exists(lost));
    EXPECT_TRUE(liveDeviceContexts().empty());
}

// A small book over the fixture: each page shows another part of the grid.
struct PageOfRun {
    std::string file;
    double x, y;
};

void showPart(Book& book, double x, double y) {
    // The extent keeps its 160 x 120 size wherever it is moved, so every page is drawn at the same
    // 20 units per inch.
    book.frame.as<IHostActiveView>()->setExtent(host::geometry::newEnvelope(x, y, x + 160, y + 120));
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> filesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted to compare with a
    // written-out list. Subfolders are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PageRun, WritesTheFilesOfOnePageAtATimeAndReportsEachInPlaceInOrder) {
    struct Kind {
        const char* name;
        ComPtr<IHostExporter> (*create)();
        const char* extension;
    } kinds[] = {{"PNG", createPngExporter, ".png"}, {"PDF", createPdfExporter, ".pdf"}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Book book;
        auto view = book.doc->pageLayout().as<IHostActiveView>();
        std::string runs = book.folder.file("run"), serial = book.folder.file("serial");
        std::filesystem::create_directories(runs);
        std::filesystem::create_directories(serial);
        // Five different corners make five different pictures, so a page written under another's
        // name, or drawn after the view had moved on, would fail the comparison with the serial
        // files.
        const double parts[][2] = {{0, 0}, {140, 180}, {70, 90}, {20, 150}, {150, 30}};
        auto exporter = kind.create();
        // Filled without a lock, which relies on the run reporting from within its own calls on
        // this thread and not from the pool's threads.
        std::vector<std::size_t> order;
        {
            // The pool is declared before the run so that it is destroyed after it; work the run
            // still has there can then end while the pool's threads exist.
            WorkerPool pool(3);
            PageRun run(pool, 3);
            for (std::size_t i = 0; i < std::size(parts); ++i) {
                // The view moves on as soon as the previous exportLayout returns, while that
                // page's file may still be unwritten. Each call must therefore have taken
                // everything it needs from the document before returning.
                showPart(book, parts[i][0], parts[i][1]);
                std::string path = runs + "/p" + std::to_string(i) + kind.extension;
                // i and path are captured by value because the report may come in a later round of
                // the loop or in finish(), when this round's variables are gone.
                run.exportLayout(view.get(), exporter.get(), path, 30,
                                 [&, i, path](std::exception_ptr error) {
                                     EXPECT_FALSE(error);
                                     // Complete and under its own name when reported.
                                     EXPECT_FALSE(rasterized(path, book.folder.path()).empty());
                                     order.push_back(i);
                                 });
            }
            run.finish();
        }
        EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
        // The same pages one by one: the same files (same pixels, for PDF dates differ).
        auto reference = kind.create();
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            showPart(book, parts[i][0], parts[i][1]);
            std::string name = "/p" + std::to_string(i) + kind.extension;
            exportLayout(view.get(), reference.get(), serial + name, 30);
            // PNG files must match byte for byte. PDF files carry dates, so their rendered images
            // are compared instead, each put in its own folder so that equal names do not
            // overwrite one another.
            if (std::string(kind.name) == "PNG")
                EXPECT_EQ(readBytes(runs + name), readBytes(serial + name)) << name;
            else
                EXPECT_EQ(readBytes(rasterized(runs + name, runs)),
                          readBytes(rasterized(serial + name, serial)))
                    << name;
        }
        EXPECT_TRUE(liveDeviceContexts().empty());
    }
}

TEST(PageRun, AFailedPageIsReportedForItselfInTurnAndTheRestAreWritten) {
    Book book;
    auto view = book.doc->pageLayout().as<IHostActiveView>();
    auto png = createPngExporter();
    auto broken = host::com::makeObject<BrokenStartExporter>(); // drawn page by page
    // "no folder" is not created, so writing this file has to fail while the pages around it go
    // on.
    std::string missing = book.folder.file("no folder/b.png");
    struct Page {
        IHostExporter* exporter;
        std::string path;
    } pages[] = {{png.get(), book.folder.file("a.png")},
                 {png.get(), missing},
                 {png.get(), book.folder.file("c.png")},
                 {broken.get(), book.folder.file("d.png")},
                 {png.get(), book.folder.file("e.png")}};
    std::vector<std::string> reports;
    {
        PageRun run;
        for (const Page& page : pages)
            run.exportLayout(view.get(), page.exporter, page.path, 20,
                             [&, path = page.path](std::exception_ptr error) {
                                 std::string what = "ok";
                                 // The error arrives as an exception_ptr, so it has to be rethrown
                                 // to be read. Catching host::Error alone means that any other
                                 // exception type would leave the callback and end the run.
                                 if (error)
                                     try {
                                         std::rethrow_exception(error);
                                     } catch (const host::Error& e) {
                                         what = e.description();
                                     }
                                 reports.push_back(std::filesystem::path(path).filename().string() +
                                                   ": " + what);
                             });
        run.finish();
    }
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0], "a.png: ok");
    // rfind with position 0 can match only at the start, so this tests for a prefix. The following
    // check wants the full path in the message, so the user can tell which file could not be
    // written.
    EXPECT_EQ(reports[1].rfind("b.png: ", 0), 0u);
    EXPECT_NE(reports[1].find(missing), std::string::npos) << reports[1];
    EXPECT_EQ(reports[2], "c.png: ok");
    EXPECT_EQ(reports[3].rfind("d.png: ", 0), 0u);
    EXPECT_NE(reports[3], "d.png: ok");
    EXPECT_EQ(reports[4], "e.png: ok");
    // Neither failed page leaves anything behind: d.png is absent, and "no folder", which would be
    // listed too, was not created on the way. tiles.gpkg is the fixture's own data.
    EXPECT_EQ(filesOf(book.folder.path()),
              (std::vector<std::string>{"a.png", "c.png", "e.png", "tiles.gpkg"}));
    EXPECT_TRUE(liveDeviceContexts().empty());
}

TEST(PageRun, ADoneThatThrowsCancelsTheRunAndLeavesNoFileAfterItsPage) {
    Book book;
    auto view = book.doc->pageLayout().as<IHostActiveView>();
    auto png = createPngExporter();
    std::vector<std::string> stamped;
    WorkerPool pool(2);
    PageRun run(pool, 8);
    std::string thrown;
    try {
        // The failure passes on from whichever call reports b.
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
            run.exportLayout(view.get(), png.get(), book.folder.file(name), 20,
                             [&, name = std::string(name)](std::exception_ptr) {
                                 // The throw comes before push_back, so b never enters stamped.
                                 // With c and d not reported at all, the list holds a.png alone.
                                 if (name == "b.png")
                                     throw host::Error(E_FAIL, "test", "stop here");
                                 stamped.push_back(name);
                             });
        run.finish();
    } catch (const host::Error& e) {
        thrown = e.description();
    }
    EXPECT_EQ(thrown, "stop here");
    EXPECT_EQ(stamped, (std::vector<std::string>{"a.png"}));
    // b's file was in place when it was reported; nothing after it is left.
    EXPECT_EQ(filesOf(book.folder.path()),
              (std::vector<std::string>{"a.png", "b.png", "tiles.gpkg"}));
    // After the cancel the run takes no more pages: the call itself throws and does not report
    // through the callback.
    EXPECT_THROW(run.exportLayout(view.get(), png.get(), book.folder.file("e.png"), 20,
                                  [](std::exception_ptr) {}),
                 host::Error);
    // run is still alive at this point, so the contexts must have been released by the cancel and
    // not by its destructor.
    EXPECT_TRUE(liveDeviceContexts().empty());
}

// Whether some of the file's bytes wait in memory for the disk (extents not yet allocated);
// nothing when the file system does not tell.
std::optional<bool> waitsForTheDisk(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    constexpr unsigned most = 64;
    // A fiemap header is followed in memory by the array the kernel fills, so one aligned buffer
    // holds the header and 64 extents. Zeroing it also sets the start offset and the flags to 0.
    alignas(fiemap) char buffer[sizeof(fiemap) + most * sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = most;
    // The flags stay 0 on purpose: with FIEMAP_FLAG_SYNC the kernel would write the file out
    // before answering, and nothing would ever be seen waiting. A failed call means the file
    // system cannot tell, which is kept apart from "nothing waits".
    bool told = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    ::close(fd);
    if (!told)
        return std::nullopt;
    // fm_mapped_extents is what the kernel filled in, at most the 64 asked for. A single delayed
    // extent is enough for a yes.
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
        if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC)
            return true;
    return false;
}

TEST(PageRun, ItsFilesAreOnTheDiskWhenItEnds) {
    Book book;
    std::string probe = book.folder.file("probe.bin");
    // The temporary stream closes at the end of the statement, which hands the 65536 bytes to the
    // kernel but does not force them to the disk.
    std::ofstream(probe) << std::string(1 << 16, 'x');
    // Both an empty answer and false skip the test. Unless a freshly written file shows up as
    // waiting, finding none waiting later would prove nothing about the run.
    if (waitsForTheDisk(probe) != true)
        GTEST_SKIP() << "this file system does not show what waits for the disk";
    auto view = book.doc->pageLayout().as<IHostActiveView>();
    ComPtr<IHostExporter> png = createPngExporter(), pdf = createPdfExporter();
    ComPtr<IHostExporter> inTurn = host::com::makeObject<InTurnExporter>();
    auto printer = createPostScriptFilePrinter();
    PrintedSheet sheet{{0, 0, 612, 792}, 72, {0, 0, 612, 792}, nullptr};
    // Each run alone, so that none puts another's files on the disk.
    struct Run {
        const char* what;
        // These pointers are borrowed; the ComPtrs declared above own the exporters and outlive
        // the table.
        std::vector<IHostExporter*> exporters; // none: printed to PostScript files
    } runs[] = {{"written later", {png.get(), pdf.get()}},
                {"written in turn", {inTurn.get()}},
                {"printed to files", {}},
                {"both", {png.get(), inTurn.get()}}};
    for (const Run& r : runs) {
        std::string out = book.folder.file(r.what);
        std::filesystem::create_directories(out);
        std::vector<std::string> files;
        auto reported = [&files](const std::string& path) {
            return [&files, path](std::exception_ptr error) {
                EXPECT_FALSE(error) << path;
                files.push_back(path);
            };
        };
        WorkerPool pool(2);
        PageRun run(pool, 3);
        for (int i = 0; i < 3; ++i) {
            std::string page = out + "/p" + std::to_string(i);
            for (std::size_t e = 0; e < r.exporters.size(); ++e) {
                std::string path = page + "_" + std::to_string(e) + ".out";
                run.exportLayout(view.get(), r.exporters[e], path, 40, reported(path));
            }
            if (r.exporters.empty()) {
                // One printer serves all three pages, and its file name changes before each call.
                // The run has to take the name during the call, not when the page gets written.
                printer.as<IHostFilePrinter>()->setOutputFileName(page + ".ps");
                run.exportLayout(view.get(), printer.get(), sheet, reported(page + ".ps"));
            }
        }
        run.finish();
        // Said done: every file the run wrote is on the disk.
        EXPECT_EQ(files.size(), 3 * std::max<std::size_t>(1, r.exporters.size())) << r.what;
        for (const std::string& file : files)
            EXPECT_EQ(waitsForTheDisk(file), false) << file;
    }
    EXPECT_TRUE(liveDeviceContexts().empty());
}

TEST(LayoutOutput, SelectedFeaturesAreHighlighted) {
    Book book;
    // The centre tile of "detail" (the top layer) selected, without a selection symbol.
    auto detail = book.frame->layer(0).as<IHostFeatureSelection>();
    ASSERT_TRUE(detail);
    detail->selectFeatures(nullptr, selectNew, false);
    auto png = createPngExporter();
    RasterFile image(book.exportPage(png.get(), "selected.png", 100));
    ASSERT_TRUE(image.ok());
    // The tile's left edge (map x 100) is at page x 2.5 inches, from y 1.5 to 6.5.
    const Rgb cyan{0, 255, 255};
    int highlighted = 0;
    // Rows 160 to 630 in steps of 10 make 48, all within the edge's 150..650. Each row needs a
    // cyan pixel within 3 of column 250, so a count of 48 means the line has no gap at any sampled
    // row.
    for (int y = 160; y < 640; y += 10) {
        bool found = false;
        for (int x = 247; x <= 253; ++x)
            found = found || near(image.pixel(x, y), cyan, 40);
        highlighted += found;
    }
    EXPECT_EQ(highlighted, 48);
    EXPECT_TRUE(near(image.pixel(500, 400), red, 12)); // the fill itself stays
}

TEST(LayoutOutput, DataFrameDrawsAloneIntoItsDevice) {
    Book book;
    book.clipToTile();
    auto png = createPngExporter();
    std::string path = book.folder.file("frame.png");
    png->setPixelBounds(0, 0, 320, 240);
    png->setExportFileName(path);
    std::int32_t hdc = png->startExporting();
    // The frame's own view: its extent (160 x 120 units) fills the device.
    book.frame.as<IHostActiveView>()->output(hdc, 40, DeviceRect{0, 0, 320, 240}, nullptr, nullptr);
    png->finishExporting();
    RasterFile image(path);
    ASSERT_TRUE(image.ok());
    // 2 px per map unit about (150, 150): the tile spans x 60..260, the clip whitens the rest.
    EXPECT_TRUE(near(image.pixel(160, 120), red, 12));
    // Column 65 is map x 102.5, just inside the tile, and column 30 is map x 85, outside the clip.
    // Together they pin the left edge and so the scale.
    EXPECT_TRUE(near(image.pixel(65, 120), red, 12));
    EXPECT_TRUE(near(image.pixel(30, 120), white, 12));
}

TEST(ExporterRegistration, CategoryListsEachExporterOnceWithDistinctPriorities) {
    // An empty store: no registered classes besides the in-process ones.
    host::registry::testing::TemporaryStore store(false);
    install();
    install(); // twice: still one entry per class
    auto walk = host::com::create<IHostCategoryObjects>(CLSID_HostCategoryObjects);
    walk->setCategory(host::com::newUid(CATID_HostExporters).get());
    std::set<std::int32_t> priorities;
    std::set<std::string> names;
    int count = 0;
    while (auto object = walk->next()) {
        auto exporter = object.as<IHostExporter>();
        ASSERT_TRUE(exporter);
        ASSERT_TRUE(object.as<IHostSettingsStore>());
        // Sets drop duplicates, so two exporters sharing a priority or a name would leave fewer
        // than six entries although count still says six.
        priorities.insert(exporter->priority());
        names.insert(exporter->name());
        ++count;
    }
    EXPECT_EQ(count, 6);
    EXPECT_EQ(priorities.size(), 6u);
    EXPECT_EQ(names, (std::set<std::string>{"PDF", "EPS", "SVG", "PNG", "JPEG", "TIFF"}));
    // Fresh instances per walk.
    walk->reset();
    auto first = walk->next();
    walk->reset();
    // first still holds its object while the second is fetched, so the two cannot share an address
    // merely because memory was reused.
    EXPECT_FALSE(host::com::sameObject(first.get(), walk->next().get()));
    unregisterExporters();
    walk->reset();
    EXPECT_FALSE(walk->next());
}

TEST(LayoutOutput, LabelsAndVisibleAnnotationGroupsAreDrawn) {
    // Dark pixels inside the centre tile (away from the frame's border) in a 100 dpi page.
    auto darkInTile = [](Book& book, const char* name) {
        auto png = createPngExporter();
        RasterFile image(book.exportPage(png.get(), name, 100));
        int dark = 0;
        // At 100 dots per inch the tile covers x 250..750 and y 150..650; 20 pixels are left off
        // on every side.
        for (int y = 170; y < 630; ++y)
            for (int x = 270; x < 730; ++x)
                dark += near(image.pixel(x, y), black, 90);
        return dark;
    };
    Book book;
    // The baseline: with no dark pixel on the plain page, those counted later can come only from
    // the text that was switched on.
    EXPECT_EQ(darkInTile(book, "plain.png"), 0);

    auto display = book.frame->layer(0).as<IHostFeatureLayerDisplay>();
    display->setLabelField("NAME");
    display->setDisplayLabels(true);
    int labelled = darkInTile(book, "labels.png");
    EXPECT_GT(labelled, 20);
    // Labels go off again before the annotation is added, otherwise their ink alone could satisfy
    // the next count.
    display->setDisplayLabels(false);

    auto groups = book.frame->defaultGraphicsLayer().as<IHostAnnotationGroups>();
    auto group = groups->addGroup("Page 5");
    auto note = HostTextElement::create();
    // Map units: this point falls on page (3.5, 5), pixel (350, 300) at 100 dots per inch, inside
    // the area darkInTile searches.
    note->setGeometry(host::geometry::newPoint(120, 170));
    note.as<IHostTextElement>()->setText("Annotation");
    group.as<IHostGraphicsContainer>()->addElement(note, 0);
    EXPECT_GT(darkInTile(book, "group.png"), 20);
    group->setVisible(false);
    EXPECT_EQ(darkInTile(book, "hidden.png"), 0);
}

TEST(LayoutOutput, CancelledTrackerStopsTheDrawing) {
    Book book;
    auto tracker = HostCancelTracker::create();
    // Cancelled before drawing begins, so the result does not depend on how far a drawing gets
    // before it looks at the tracker.
    tracker->cancel();
    auto png = createPngExporter();
    std::string path = book.folder.file("cancelled.png");
    png->setPixelBounds(0, 0, 400, 320);
    png->setExportFileName(path);
    std::int32_t hdc = png->startExporting();
    book.doc->pageLayout().as<IHostActiveView>()->output(hdc, 40, DeviceRect{0, 0, 400, 320},
                                                         nullptr, tracker);
    png->finishExporting();
    RasterFile image(path);
    ASSERT_TRUE(image.ok());
    // Tolerance 0 asks for pure white at the page's centre, where the tile would otherwise be red.
    // The export is still finished and gives a readable file.
    EXPECT_TRUE(near(image.pixel(200, 160), white, 0)); // the page, but no map
}

TEST(LayoutOutput, GroupLayersDrawTheirVisibleMembers) {
    struct Case {
        bool groupVisible, detailVisible;
        Rgb centre;
    } cases[] = {{true, true, red}, {true, false, green}, {false, true, white}};
    for (const Case& c : cases) {
        Book book;
        // Both layers moved into one group, in the same order (detail on top).
        auto detail = book.frame->layer(0), tiles = book.frame->layer(1);
        book.frame->deleteLayer(detail);
        book.frame->deleteLayer(tiles);
        auto group = HostGroupLayer::create();
        group.as<IHostGroupLayer>()->add(detail);
        group.as<IHostGroupLayer>()->add(tiles);
        book.frame->addLayer(group);
        group->setVisible(c.groupVisible);
        detail->setVisible(c.detailVisible);
        auto png = createPngExporter();
        RasterFile image(book.exportPage(png.get(), "group.png", 40));
        ASSERT_TRUE(image.ok());
        EXPECT_TRUE(near(image.pixel(200, 160), c.centre, 12)) << c.groupVisible << c.detailVisible;
        // Column 60 is page x 1.5, map x 80: the tile left of the centre, which "detail" does not
        // cover. It depends on the group's visibility alone, so the case with "detail" hidden must
        // still show green here.
        EXPECT_TRUE(near(image.pixel(60, 160), c.groupVisible ? green : white, 12));
    }
}
