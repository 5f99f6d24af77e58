// The layout as a page: units, tiling onto a printer's paper, refresh counting and output
// through the installed renderer.
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/ComObject.h"

#include <gtest/gtest.h>

namespace {

using namespace host::carto;
using host::ComPtr;
namespace geo = host::geometry;

class FakePaper final : public host::com::ComObject<host::com::NoModule, IHostPaper> {
public:
    std::string name() const override { return "Letter"; }
    void setName(const std::string&) override {}
    int orientation() const override { return orientationPortrait; }
    void setOrientation(int) override {}
    Size querySize() const override { return {8.5, 11}; }
    // A margin of a quarter inch on each side leaves 8 x 10.5 inches to print on. The tiling
    // numbers below rest on this size, and the device offsets on the 0.25 corner.
    Box printableBounds() const override { return {0.25, 0.25, 8.25, 10.75}; }
};

// Extra adds interfaces that the page can query for, such as the zero-origin one. They must not
// bring pure virtual methods of their own, since none are implemented here.
template <class... Extra>
class FakePrinter final : public host::com::ComObject<host::com::NoModule, IHostPrinter, Extra...> {
public:
    std::string name() const override { return "Fake"; }
    ComPtr<IHostPaper> paper() const override { return paper_; }
    void setPaper(const ComPtr<IHostPaper>& p) override { paper_ = p; }
    std::int16_t resolution() const override { return 300; }
    std::int32_t startPrinting(const DeviceRect&, std::int32_t) override { return 0; }
    void finishPrinting() override {}
    void cancelPrinting() override {}

private:
    ComPtr<IHostPaper> paper_ = host::com::makeObject<FakePaper>();
};

TEST(PageLayout, ChangingUnitsConvertsPageElementsAndFramesButKeepsScales) {
    auto document = HostDocument::create();
    auto page = document->pageLayout()->page();
    auto frame = document->focusMap();
    // This frame has no layers to take a view from, so it gets an extent before its scale is set.
    frame.as<IHostActiveView>()->setExtent(geo::newEnvelope(0, 0, 1000, 1000));
    frame->setMapScale(25000);
    auto container = document->pageLayout().as<IHostGraphicsContainer>();
    auto text = HostTextElement::create();
    text->setGeometry(geo::newPoint(2, 3));
    container->addElement(text, 0);

    page->setUnits(geo::unitCentimeters);
    // 8.5 x 2.54 = 21.59 and 11 x 2.54 = 27.94.
    EXPECT_NEAR(page->querySize().width, 21.59, 1e-9);
    EXPECT_NEAR(page->querySize().height, 27.94, 1e-9);
    auto anchor = text->geometry().as<IHostPoint>();
    EXPECT_NEAR(anchor->x(), 5.08, 1e-12);
    EXPECT_NEAR(anchor->y(), 7.62, 1e-12);
    // The document's own frame is still the first element, although the text was added with 0. Its
    // sides at 0.5 and 8 inches become 1.27 and 20.32 cm.
    auto frameBox = container->elements()[0]->geometry()->envelope();
    EXPECT_NEAR(frameBox->xMin(), 1.27, 1e-12);
    EXPECT_NEAR(frameBox->xMax(), 20.32, 1e-12);
    // The frame's size on paper is the same in either unit, so its scale must not move.
    EXPECT_NEAR(frame->mapScale(), 25000, 1e-6);
    EXPECT_EQ(page->units(), geo::unitCentimeters);

    // Through points and back to inches, the numbers are the ones we started with.
    page->setUnits(geo::unitPoints);
    EXPECT_DOUBLE_EQ(page->querySize().width, 612);
    page->setUnits(geo::unitInches);
    EXPECT_DOUBLE_EQ(page->querySize().width, 8.5);
    EXPECT_DOUBLE_EQ(page->querySize().height, 11);
    // The coordinate went from 2 to 5.08 to 144 and back to 2. The comparison allows a few
    // last-place units, so rounding must not build up over the conversions.
    EXPECT_DOUBLE_EQ(text->geometry().as<IHostPoint>()->x(), 2);
    EXPECT_DOUBLE_EQ(text->geometry().as<IHostPoint>()->y(), 3);
    EXPECT_NEAR(frame->mapScale(), 25000, 1e-6);
}

TEST(PageLayout, TilesRunInRowsFromTheTopLeftAndTheLastOnesAreClipped) {
    auto document = HostDocument::create();
    auto page = document->pageLayout()->page();
    page->putCustomSize(17, 22); // inches; the sheet prints 8 x 10.5
    ComPtr<IHostPrinter> printer = host::com::makeObject<FakePrinter<>>();

    EXPECT_EQ(page->printerPageCount(printer, 0), 1); // proceed
    page->setPageToPrinterMapping(mappingTile);
    // 17 / 8 rounds up to 3 columns and 22 / 10.5 to 3 rows. Tile 1 covers y from 11.5 to 22,
    // because rows start at the top. Tile 9 gets what is left over: 17 - 16 = 1 inch across and 22
    // - 21 = 1 inch down.
    EXPECT_EQ(page->printerPageCount(printer, 0), 9);
    const struct {
        int tile;
        Box bounds;
    } cases[] = {
        {1, {0, 11.5, 8, 22}}, {2, {8, 11.5, 16, 22}}, {3, {16, 11.5, 17, 22}},
        {4, {0, 1, 8, 11.5}},  {9, {16, 0, 17, 1}},
    };
    for (const auto& c : cases) {
        auto b = page->pageBounds(printer, c.tile, 0);
        EXPECT_NEAR(b->xMin(), c.bounds.xMin, 1e-9) << c.tile;
        EXPECT_NEAR(b->yMin(), c.bounds.yMin, 1e-9) << c.tile;
        EXPECT_NEAR(b->xMax(), c.bounds.xMax, 1e-9) << c.tile;
        EXPECT_NEAR(b->yMax(), c.bounds.yMax, 1e-9) << c.tile;
    }
    EXPECT_THROW(page->pageBounds(printer, 10, 0), host::Error);
    // Device rectangles start at the printable area, or at (0, 0) on zero-origin printers.
    EXPECT_EQ(page->deviceBounds(printer, 1, 0, 100), (DeviceRect{25, 25, 825, 1075}));
    ComPtr<IHostPrinter> zero = host::com::makeObject<FakePrinter<IHostZeroOriginPrinter>>();
    // Tile 3 is clipped to 1 inch wide but keeps its full height, hence 100 x 1050.
    EXPECT_EQ(page->deviceBounds(zero, 3, 0, 100), (DeviceRect{0, 0, 100, 1050}));

    page->setPageToPrinterMapping(mappingScale);
    EXPECT_EQ(page->printerPageCount(printer, 0), 1);
    // 17 x 22 fitted into 8 x 10.5 in proportion: the width decides.
    auto fitted = page->deviceBounds(printer, 1, 0, 100);
    // 8 / 17 is about 0.471 and 10.5 / 22 about 0.477, and the smaller ratio wins. The height
    // comes to about 1035.3, so the next check allows one pixel for rounding.
    EXPECT_EQ(fitted.right - fitted.left, 800);
    EXPECT_NEAR(fitted.bottom - fitted.top, 22.0 * 800 / 17, 1);
}

TEST(PageLayout, ASideThatFitsThePaperTakesOneSheet) {
    auto document = HostDocument::create();
    auto page = document->pageLayout()->page();
    page->setPageToPrinterMapping(mappingTile);
    ComPtr<IHostPrinter> printer = host::com::makeObject<FakePrinter<>>();
    // Letter paper, 8 x 10.5 inches printable: a side longer than the paper is tiled by the
    // printable size, one no longer than the paper is not.
    const struct {
        double width, height;
        int sheets;
    } cases[] = {
        {8.5, 11, 1}, {8, 10.5, 1}, {8.6, 11, 2}, {8.5, 11.1, 2}, {8.5, 25, 3}, {17, 11, 3},
    };
    // The paper size decides whether a side is split, and the printable size decides into how
    // many. A width of 8.5 stays whole although it is more than 8, while 8.6 exceeds the paper and
    // gives 8.6 / 8, rounded up to 2.
    for (const auto& c : cases) {
        page->putCustomSize(c.width, c.height);
        EXPECT_EQ(page->printerPageCount(printer, 0), c.sheets) << c.width << " x " << c.height;
    }
    // The one sheet of a letter page shows its top-left part, as without tiling.
    page->putCustomSize(8.5, 11);
    auto b = page->pageBounds(printer, 1, 0);
    EXPECT_NEAR(b->xMax(), 8, 1e-9);
    // The sheet shows 10.5 inches down from the top at 11, so the lowest half inch of the page is
    // left out.
    EXPECT_NEAR(b->yMin(), 0.5, 1e-9);
    EXPECT_THROW(page->pageBounds(printer, 2, 0), host::Error);
}

class FakeRenderer final : public LayoutRenderer {
public:
    // Declared before cr, which is created from it. Both are owned here and released in the
    // destructor.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cairo_t* cr = cairo_create(surface);
    int layouts = 0, frames = 0;
    std::optional<Box> lastBounds;
    ~FakeRenderer() override {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Knows the single handle 7. Null for another handle lets the test check that output then
    // fails.
    cairo_t* deviceContext(std::int32_t hdc) override { return hdc == 7 ? cr : nullptr; }
    void drawLayout(IHostPageLayout*, cairo_t*, double, const DeviceRect&,
                    const std::optional<Box>& bounds, IHostTrackCancel*) override {
        ++layouts;
        lastBounds = bounds;
    }
    void drawDataFrame(IHostDataFrame*, cairo_t*, double, const DeviceRect&,
                       const std::optional<Box>&, IHostTrackCancel*) override {
        ++frames;
    }
};

TEST(Views, CountRefreshesLogPartialOnesAndDrawThroughTheRenderer) {
    auto document = HostDocument::create();
    auto layout = document->pageLayout().as<IHostActiveView>();
    std::vector<RefreshRecord> heard;
    layout->setRefreshListener([&](const RefreshRecord& r) { heard.push_back(r); });
    layout->refresh();
    layout->partialRefresh(phaseGraphics, nullptr, geo::newEnvelope(1, 2, 3, 4));
    layout->partialRefresh(phaseSelection, nullptr, nullptr);
    // Partial refreshes go to the log and not into this count, while the listener hears both
    // kinds, 1 + 2 = 3.
    EXPECT_EQ(layout->refreshCount(), 1);
    auto log = layout->partialRefreshes();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].phase, phaseGraphics);
    EXPECT_EQ(log[0].area, (Box{1, 2, 3, 4}));
    // A null envelope is logged as no area, not as an empty box.
    EXPECT_FALSE(log[1].area);
    EXPECT_EQ(heard.size(), 3u);
    layout->clearRefreshLog();
    EXPECT_EQ(layout->refreshCount(), 0);
    EXPECT_TRUE(layout->partialRefreshes().empty());

    // Turning batching off repaints once.
    document->setUpdateBatching(true);
    document->setUpdateBatching(false);
    EXPECT_EQ(layout->refreshCount(), 1);

    // This must run before a renderer is installed, since it checks that output without one
    // throws.
    EXPECT_THROW(layout->output(7, 96, {0, 0, 10, 10}, nullptr, nullptr), host::Error);
    FakeRenderer renderer;
    setRenderer(&renderer);
    layout->output(7, 96, {0, 0, 10, 10}, geo::newEnvelope(0, 0, 4, 5), nullptr);
    document->focusMap().as<IHostActiveView>()->output(7, 96, {0, 0, 10, 10}, nullptr, nullptr);
    EXPECT_THROW(layout->output(8, 96, {0, 0, 10, 10}, nullptr, nullptr), host::Error);
    // The renderer is a local object passed by address, so it is uninstalled before it goes out of
    // scope. Otherwise later output would use a dangling pointer.
    setRenderer(nullptr);
    // The failed call on handle 8 must not reach the renderer, so one layout drawing is counted
    // and its bounds remain the last ones recorded.
    EXPECT_EQ(renderer.layouts, 1);
    EXPECT_EQ(renderer.frames, 1);
    EXPECT_EQ(renderer.lastBounds, (Box{0, 0, 4, 5}));
}

} // namespace
