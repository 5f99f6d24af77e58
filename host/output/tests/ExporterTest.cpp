/*
 * Checks the exporters against one contract by running the same page through each of them, and
 * adds tests for device contexts, the second PostScript format and refused arguments. The table
 * kinds drives the parameterised tests: each creates an exporter, prepares a 4 x 3 inch page,
 * draws two coloured quarters through the returned context id and then finishes or cleans up.
 * Written files are turned into raster images and sampled, so vector and raster formats share the
 * same pixel checks. liveDeviceContexts is shared by the whole process, so a test that leaves a
 * context open would upset later ones.
 */
#include "host/output/testing/TestImages.h"

#include "host/com/Error.h"
#include "host/output/DeviceContexts.h"
#include "host/output/Output.h"
#include "host/output/Painter.h"
#include "host/registry/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace host::output;
using namespace host::output::testing;

namespace {

const Rgb white{255, 255, 255}, red{220, 30, 30}, blue{30, 60, 200};

// What is expected of one exporter. raster also tells whether it must offer IHostOutputQuality and
// at which scale its written page is measured.
struct Kind {
    const char* name;
    std::function<host::ComPtr<IHostExporter>()> create;
    const char* filter;
    const char* extension;
    bool raster;
};

const Kind kinds[] = {
    {"PDF", createPdfExporter, "PDF (*.pdf)|*.pdf", ".pdf", false},
    {"EPS", createPostScriptExporter, "EPS (*.eps)|*.eps", ".eps", false},
    {"SVG", createSvgExporter, "SVG (*.svg)|*.svg", ".svg", false},
    {"PNG", createPngExporter, "PNG (*.png)|*.png", ".png", true},
    {"JPEG", createJpegExporter, "JPEG (*.jpg)|*.jpg", ".jpg", true},
    {"TIFF", createTiffExporter, "TIFF (*.tif)|*.tif", ".tif", true},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.name;
}

// A page of two coloured quarters: red top-left, blue bottom-right, the rest untouched.
void drawQuarters(std::int32_t hdc) {
    const DeviceContext& dc = deviceContext(hdc);
    Painter painter(dc.cairo, dc.dpi);
    // Sizes are in device pixels with y running down, so (0, 0) is the top left corner and (w / 2,
    // h / 2) the point where the two quarters meet.
    double w = dc.width, h = dc.height;
    painter.fillPolygon({{{0, 0}, {w / 2, 0}, {w / 2, h / 2}, {0, h / 2}}},
                        {Color::rgb(red.r, red.g, red.b)});
    painter.fillPolygon({{{w / 2, h / 2}, {w, h / 2}, {w, h}, {w / 2, h}}},
                        {Color::rgb(blue.r, blue.g, blue.b)});
}

class EachExporter : public ::testing::TestWithParam<Kind> {
protected:
    host::testing::TemporaryFolder folder;
};

// Four by three inches at the exporter's own resolution.
void preparePage(IHostExporter* e, const std::string& path) {
    // Bounds count pixels, so they scale with the resolution: at 300 dpi the page is 1200 x 900.
    e->setPixelBounds(0, 0, 4 * e->resolution(), 3 * e->resolution());
    e->setExportFileName(path);
}

} // namespace

TEST(Exporters, NamesFiltersAndPrioritiesAreDistinct) {
    std::set<std::int32_t> priorities;
    std::set<std::string> names;
    for (const Kind& k : kinds) {
        auto e = k.create();
        EXPECT_EQ(e->name(), k.name);
        EXPECT_EQ(e->filter(), k.filter);
        // One pattern, repeated after the bar, is what the export dialog takes apart.
        std::string f = e->filter();
        // For "PDF (*.pdf)|*.pdf" the bar is at 11, the pattern after it is "*.pdf", and "(*.pdf)"
        // must occur in the text before it.
        auto bar = f.find('|');
        ASSERT_NE(bar, std::string::npos);
        EXPECT_NE(f.substr(0, bar).find("(" + f.substr(bar + 1) + ")"), std::string::npos);
        priorities.insert(e->priority());
        names.insert(e->name());
        EXPECT_TRUE(e.as<IHostSettingsStore>());
        EXPECT_TRUE(e.as<IHostExporterEnd>());
        EXPECT_EQ(bool(e.as<IHostOutputQuality>()), k.raster) << k.name;
    }
    // Sets drop duplicates, so a shared priority or name would leave fewer entries than there are
    // kinds.
    EXPECT_EQ(priorities.size(), std::size(kinds));
    EXPECT_EQ(names.size(), std::size(kinds));
}

TEST_P(EachExporter, WritesAPageAViewerOpens) {
    const Kind& k = GetParam();
    auto e = k.create();
    std::string path = folder.file(std::string("page") + k.extension);
    preparePage(e.get(), path);
    std::int32_t hdc = e->startExporting();
    EXPECT_NE(hdc, 0u);
    drawQuarters(hdc);
    e->finishExporting();
    // Cleaning up after a finished page must keep its file, whose size is checked below.
    e->cleanup();
    EXPECT_TRUE(liveDeviceContexts().empty());
    ASSERT_GT(fileSize(path), 0u);

    // Vector pages come back at one pixel per point.
    double perInch = k.raster ? e->resolution() : 72;
    int expectedWidth = int(4 * perInch), expectedHeight = int(3 * perInch);
    RasterFile image(rasterized(path, folder.path()));
    ASSERT_TRUE(image.ok()) << k.name;
    EXPECT_NEAR(image.width(), expectedWidth, 1);
    EXPECT_NEAR(image.height(), expectedHeight, 1);
    int w = image.width(), h = image.height();
    // JPEG is lossy and shifts colours even within flat areas, so it gets a wider tolerance.
    int tolerance = std::string(k.name) == "JPEG" ? 24 : 10;
    // The four samples lie at the middle of each quarter, far from edges that are blended or
    // blurred. The two white ones would catch a page that is mirrored or turned by a quarter.
    EXPECT_TRUE(near(image.pixel(w / 4, h / 4), red, tolerance)) << k.name;
    EXPECT_TRUE(near(image.pixel(3 * w / 4, 3 * h / 4), blue, tolerance)) << k.name;
    EXPECT_TRUE(near(image.pixel(3 * w / 4, h / 4), white, tolerance)) << k.name;
    EXPECT_TRUE(near(image.pixel(w / 4, 3 * h / 4), white, tolerance)) << k.name;
}

TEST_P(EachExporter, MissingFolderFailsAtStartAndLeavesNothing) {
    auto e = GetParam().create();
    std::string path = folder.file("no such folder/page.out");
    preparePage(e.get(), path);
    try {
        e->startExporting();
        FAIL() << "started into a missing folder";
    } catch (const host::Error& err) {
        EXPECT_EQ(err.number(), E_OUTPUT_PATHNOTFOUND);
        // The message must name the path, so a user can tell which file failed.
        EXPECT_NE(err.description().find(path), std::string::npos);
    }
    EXPECT_TRUE(liveDeviceContexts().empty());
    // A failed start leaves no page open, so there is nothing to finish.
    EXPECT_THROW(e->finishExporting(), host::Error);
}

TEST_P(EachExporter, FullDiskFailsAtFinish) {
    auto e = GetParam().create();
    // On Linux this device opens normally but fails each write with "no space left", so the start
    // succeeds and the error has to come out of the finish.
    preparePage(e.get(), "/dev/full");
    std::int32_t hdc = e->startExporting();
    drawQuarters(hdc);
    try {
        e->finishExporting();
        FAIL() << "finished on a full disk";
    } catch (const host::Error& err) {
        EXPECT_EQ(err.number(), E_OUTPUT_MEDIUMFULL) << err.description();
    }
    EXPECT_TRUE(liveDeviceContexts().empty());
    // The context must be closed on the failure path too, or its id would still resolve.
    EXPECT_THROW(deviceContext(hdc), host::Error);
}

TEST_P(EachExporter, CleanupAfterStartRemovesTheUnfinishedFile) {
    auto e = GetParam().create();
    std::string path = folder.file("unfinished.out");
    preparePage(e.get(), path);
    std::int32_t hdc = e->startExporting();
    e->cleanup();
    EXPECT_FALSE(fileExists(path));
    EXPECT_THROW(deviceContext(hdc), host::Error);
    EXPECT_TRUE(liveDeviceContexts().empty());
    // A start over an unfinished page (a run that failed half-way) drops that page.
    std::string second = folder.file("second.out");
    // The path is still the first one here, so this start creates the file that the next start has
    // to remove.
    hdc = e->startExporting();
    e->setExportFileName(second);
    std::uint32_t again = e->startExporting();
    EXPECT_FALSE(fileExists(path));
    EXPECT_THROW(deviceContext(hdc), host::Error);
    // Just the newer context may be live; the dropped page's id must not linger beside it.
    EXPECT_EQ(liveDeviceContexts(), std::vector<std::uint32_t>{again});
    e->cleanup();
    EXPECT_FALSE(fileExists(second));
    // The exporter is usable again, and each start-finish writes its own file.
    for (const char* name : {"a.out", "b.out"}) {
        e->setExportFileName(folder.file(name));
        // A single exporter writes both files without a cleanup between them, so finishing alone
        // must make it ready for the next start.
        drawQuarters(e->startExporting());
        e->finishExporting();
        EXPECT_GT(fileSize(folder.file(name)), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(All, EachExporter, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceContexts, UnknownAndFinishedIdsFail) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cr = cairo_create(s);
    // Two contexts may share one cairo_t: ids name the openings, not the drawing target.
    std::uint32_t a = openDeviceContext({cr, SurfaceKind::image, 4, 4, 96});
    std::uint32_t b = openDeviceContext({cr, SurfaceKind::image, 4, 4, 96});
    EXPECT_NE(a, b);
    EXPECT_EQ(deviceContext(a).cairo, cr);
    // Ids are listed in the order they were opened.
    EXPECT_EQ(liveDeviceContexts(), (std::vector<std::uint32_t>{a, b}));
    closeDeviceContext(a);
    EXPECT_THROW(deviceContext(a), host::Error);
    EXPECT_THROW(closeDeviceContext(a), host::Error);
    EXPECT_THROW(deviceContext(0), host::Error);
    // An id well beyond the last one handed out, so it can't match an open context by chance.
    EXPECT_THROW(deviceContext(b + 1000), host::Error);
    closeDeviceContext(b);
    EXPECT_TRUE(liveDeviceContexts().empty());
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

TEST(PostScriptExporter, SecondFormatWritesPlainPostScript) {
    host::testing::TemporaryFolder folder;
    auto e = createPostScriptExporter();
    auto formats = e.as<IHostExporterFormats>();
    ASSERT_TRUE(formats);
    EXPECT_EQ(formats->formats().size(), 2u);
    // Formats are numbered from 0, so with two of them 2 is the first number out of range.
    EXPECT_THROW(formats->setFormat(2), host::Error);
    formats->setFormat(1);
    EXPECT_EQ(e->filter(), "PostScript (*.ps)|*.ps");
    std::string path = folder.file("page.ps");
    preparePage(e.get(), path);
    drawQuarters(e->startExporting());
    e->finishExporting();
    std::string head;
    run("head -c 64 '" + path + "'", &head);
    // rfind with position 0 matches at the very start or not at all, so this tests a prefix.
    EXPECT_EQ(head.rfind("%!PS-Adobe-3.0", 0), 0u);
    // An EPS file says "EPSF" on its first line, which the 64 bytes read here are long enough to
    // show.
    EXPECT_EQ(head.find("EPSF"), std::string::npos);
    ASSERT_TRUE(requireTool("gs", "ghostscript"));
    // Ghostscript interprets the page without output; a PostScript error gives a nonzero exit
    // status.
    EXPECT_EQ(run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + path + "'"), 0);
}

TEST(Exporters, BadBoundsAndResolutionsAreRefused) {
    auto e = createPngExporter();
    EXPECT_THROW(e->setPixelBounds(0, 0, 0, 10), host::Error);
    EXPECT_THROW(e->setResolution(0), host::Error);
    e->setExportFileName("/tmp/never-written.png");
    EXPECT_THROW(e->startExporting(), host::Error); // no bounds yet
    EXPECT_THROW(e.as<IHostOutputQuality>()->setResampleRatio(0), host::Error);
}
