// DrawPage and its lookups, the mask, and the identifier frames, on the fixture document.
#include "DrawingFixture.h"

#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/framework/Commands.h"
#include "host/geometry/Geometry.h"
#include "host/output/Install.h"
#include "host/output/Output.h"
#include "host/output/PageExport.h"

#include <gdal.h>
#include "host/output/testing/TestImages.h"

#include <cmath>
#include <string>
#include <vector>

using host::ComPtr;
using host::carto::Box;
using host::output::testing::near;
using host::output::testing::RasterFile;
using host::output::testing::Rgb;
using PageDrawing = kolt::testing::DrawingFixture;

namespace {

const char* const kNoMap = "Could not find map in DrawPage routine!!!";
const char* const kNoIndexLayer = "Could not find index layer in DrawPage routine!!!";

// Compares edge by edge, so a failure shows which side is off, and names the case through what.
// The absolute tolerance of 1e-6 map units absorbs rounding in the extent and rotation arithmetic.
void expectBox(const Box& actual, const Box& expected, const std::string& what) {
    constexpr double tolerance = 1e-6;
    EXPECT_NEAR(actual.xMin, expected.xMin, tolerance) << what;
    EXPECT_NEAR(actual.yMin, expected.yMin, tolerance) << what;
    EXPECT_NEAR(actual.xMax, expected.xMax, tolerance) << what;
    EXPECT_NEAR(actual.yMax, expected.yMax, tolerance) << what;
}

// Gives the envelope only: a polygon with a hole has the same box as one without. The mask test
// therefore also checks the area and single points.
Box boxOf(IHostGeometry* g) {
    auto e = g->envelope();
    return Box{e->xMin(), e->yMin(), e->xMax(), e->yMax()};
}

// Asks the geometry for its area interface and leaves the result code unread, because the pointer
// stays null when the interface is missing. That case returns -1, which cannot match an expected
// area by accident.
double areaOf(IHostGeometry* g) {
    ComPtr<IHostArea> area;
    g->QueryInterface(IHostArea::iid, area.putVoid());
    return area ? area->area() : -1;
}

// The property takes a pointer, so the by-value parameter serves as the variable whose address is
// passed; it lives until the call returns.
void setRotation(IOruMapPage* page, double degrees) {
    page->put_PageRotation(&degrees);
}

// ---- the other extension's command, as a test registers it -----------------------------

constexpr CLSID CLSID_FakeDetailsCommand = makeGuid("{6A1C2E55-93D4-4F0B-8E27-5B1D3C9A7F10}");

// Kept outside the command objects because each lookup creates a new one. The test sets enabled
// before drawing and reads runs afterwards, when those objects may be gone.
struct CommandState {
    bool enabled = true;
    int runs = 0;
};

// One object answers both as the document's command item and as the command itself. execute and
// onClick raise the same counter, so a run is seen whichever interface the drawing goes through.
class FakeCommandItem final
    : public host::com::ComObject<host::com::NoModule, IHostCommandItem, ICommand> {
public:
    // Holds a reference, not a copy: the state must outlive every item made from it.
    explicit FakeCommandItem(CommandState& state) : state_(state) {}
    // IHostCommandItem: runs whatever enabled says, so the drawing must ask first.
    std::string id() const override { return "Quillon.CreateDetailsCmd"; }
    // This const overload overrides the IHostCommandItem member, the non-const one below the
    // ICommand member; dropping the const here would make the two clash.
    std::string caption() const override { return "Create Details"; }
    void execute() override { ++state_.runs; }
    // ICommand
    bool enabled() override { return state_.enabled; }
    bool checked() override { return false; }
    std::string name() override { return "CreateDetails"; }
    std::string caption() override { return "Create Details"; }
    std::string tooltip() override { return ""; }
    std::string message() override { return ""; }
    std::string helpFile() override { return ""; }
    std::int32_t helpContextId() override { return 0; }
    std::int32_t bitmap() override { return 0; }
    std::string category() override { return ""; }
    void onCreate(const ComPtr<IUnknown>&) override {}
    void onClick() override { ++state_.runs; }

private:
    CommandState& state_;
};

class FakeCommandBars final : public host::com::ComObject<host::com::NoModule, IHostCommandBars> {
public:
    explicit FakeCommandBars(CommandState& state) : state_(state) {}
    // Answers for the one fake command id and returns null for a null or foreign id. Both flags
    // are ignored, and every hit is a new item sharing the same state.
    ComPtr<IHostCommandItem> find(const ComPtr<IHostUid>& id, bool, bool) override {
        if (!id || id->guid() != CLSID_FakeDetailsCommand)
            return nullptr;
        return host::com::makeObject<FakeCommandItem>(state_);
    }

private:
    CommandState& state_;
};

// A plain struct that the test keeps on its stack. The document is handed only a pointer, so the
// test has to set the services back to null before this goes out of scope.
struct FakeServices : host::carto::DocumentServices {
    CommandState state;
    // Makes new command bars on each call; the run count survives because all of them refer to the
    // state held here.
    ComPtr<IUnknown> commandBars() override {
        return host::com::makeObject<FakeCommandBars>(state);
    }
    ComPtr<IUnknown> currentContentsView() override { return nullptr; }
};

} // namespace

// ---- abandoned pages ---------------------------------------------------------------------

TEST_F(PageDrawing, MissingFrameOrIndexLayerAbandonsThePageUnchanged) {
    // Each row breaks one of the two lookups and leaves the other valid, so the expected message
    // tells which lookup gave up.
    struct Case {
        const char* frame;
        const char* layer;
        const char* message;
    } cases[] = {
        {"detail", kIndexLayer, kNoMap}, // frame names compare exactly
        {"Nowhere", kIndexLayer, kNoMap},
        {kDetailFrame, "TILES", kNoIndexLayer}, // so do index layer names
        {kDetailFrame, "Grid", kNoIndexLayer},  // a group's own name is not taken
    };
    // The frame's own view is made active before every case. A drawing that switched to the layout
    // before its lookups had succeeded would be caught by the activeView check.
    auto frameView = detail.as<IHostActiveView>();
    for (const Case& c : cases) {
        ui.clear();
        doc->setActiveView(frameView);
        setDataFrameName(c.frame);
        setIndexLayerName(c.layer);
        // Clip, rotation and refresh are all requested, so a page that went on after the failed
        // lookup would leave a clip shape or a rotation of 30 behind.
        setClipData(1);
        setRotateFrame(true);
        setRotation(page("B2").get(), 30);
        HRESULT hr = draw("B2", true);
        EXPECT_TRUE(FAILED(hr)) << c.frame << " " << c.layer;
        // Comparing the whole list also proves that no second box follows the first one.
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(host::com::sameObject(doc->activeView().get(), frameView.get()));
        // Nothing in this test sets the extent and it is not reset between cases, so a change made
        // by any case shows here.
        expectBox(visibleBox(detail.get()), Box{0, 0, 300, 300}, c.message);
        EXPECT_EQ(rotationOf(detail.get()), 0);
        EXPECT_FALSE(detail->clipGeometry());
    }
}

// The decoy matches by name but is a group with a single inner group inside. The search must not
// accept it, nor stop there, before reaching the real layer further down.
TEST_F(PageDrawing, IndexLayerIsFoundTwoGroupsDeepPastAGroupOfItsName) {
    // A group named like the index layer, on top, holding no layer of that name.
    auto decoy = host::carto::HostGroupLayer::create();
    decoy->setName(kIndexLayer);
    auto inner = host::carto::HostGroupLayer::create();
    inner->setName("Other");
    decoy.as<IHostGroupLayer>()->add(inner);
    detail->addLayer(decoy);
    // Selecting the tile makes the outcome visible: the selection lands on whichever layer the
    // lookup returned.
    setSelectTile(true);
    doc->setActiveView(detail.as<IHostActiveView>());

    EXPECT_EQ(draw("B2"), S_OK);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(selectedNames(tiles.get()), std::vector<std::string>{"B2"});
    EXPECT_TRUE(doc->activeView().as<IHostPageLayout>()) << "the layout is the active view";
}

// Two kinds of failure are told apart. An error in DrawPage itself shows a box and returns a
// failure code, while an error in a step it calls shows that step's box and the page still returns
// S_OK.
TEST_F(PageDrawing, OwnStepFailureShowsItsBoxAndFailsWhileSubStepFailuresDoNot) {
    // No label symbol while labels are on: DrawPage's own step 10 fails.
    setLabelNeighbors(true);
    IHostSymbol* none = nullptr;
    options()->putref_LabelSymbol(&none);
    EXPECT_TRUE(FAILED(draw("B2")));
    EXPECT_EQ(messages(), std::vector<std::string>{"IOruMapPage_DrawPage - 0 - Object not set"});

    // A page without a shape: each step that needs it shows its box, the page is drawn.
    ui.clear();
    // The null label symbol is still set from the first half. With labels off it is not needed, so
    // only the missing shape can cause messages now.
    setLabelNeighbors(false);
    // Clip value 2 asks for the mask, which brings in the CreateClipElement step and its message.
    setClipData(2);
    auto p = page("B2");
    IHostPolygon* noShape = nullptr;
    p->putref_PageShape(&noShape);
    EXPECT_EQ(draw(p.get()), S_OK);
    // The list is compared in order, so it also fixes the sequence of the steps: extent first,
    // then the mask, then the identifier frames.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "SetMapExtent - Object not set",
                              "CreateClipElement - 0 - Object not set",
                              "RefreshIndicators - Object not set",
                          }));
}

// ---- labels, extent, rotation, clip ------------------------------------------------------

TEST_F(PageDrawing, OldNeighbourLabelsGoOtherCaseNamesStay) {
    addLayoutText("RAZIDOZURE TEXT", "A1", 1, 1);
    addLayoutText("RAZIDOZURE TEXT", "C1", 2, 1);
    auto kept = addLayoutText("RAZIDOZURE text", "B3", 3, 1);
    EXPECT_EQ(draw("B2"), S_OK);
    EXPECT_TRUE(layoutElementsNamed("RAZIDOZURE TEXT").empty());
    auto left = layoutElementsNamed("RAZIDOZURE text");
    ASSERT_EQ(left.size(), 1u);
    // Checks identity, not just the name: the element must have been left alone, not deleted and
    // added again.
    EXPECT_TRUE(host::com::sameObject(left[0].get(), kept.get()));
}

// With type 0 a percentage margin is shared by both sides: 10 percent widens the 100-unit tile to
// 110, giving 95 to 205. In map units the margin goes on each side, giving 90 to 210. A zero or
// negative margin, or margin type "2", leaves the tile's own box.
TEST_F(PageDrawing, ExtentFollowsExtentTypeAndMargin) {
    struct Case {
        LONG extentType;
        double margin;
        const char* marginType;
        Box extent;   // for B2, (100, 100) - (200, 200)
        double scale; // 0: not checked
    } cases[] = {
        {0, 10, "0", {95, 95, 205, 205}, 0}, // 10 percent about the centre
        {0, 10, "1", {90, 90, 210, 210}, 0}, // 10 map units each side
        {0, 10, "2", {100, 100, 200, 200}, 0},
        {0, 0, "1", {100, 100, 200, 200}, 0},
        {0, -5, "0", {100, 100, 200, 200}, 0},
        {1, 10, "1", {0, 0, 0, 0}, 5000},  // fixed scale, centred on the tile
        {2, 10, "1", {0, 0, 0, 0}, 2000},  // the page's own scale
        {7, 10, "1", {0, 0, 300, 300}, 0}, // unknown type: nothing changes
    };
    for (const Case& c : cases) {
        auto frameView = detail.as<IHostActiveView>();
        // Put back for every case. The row with type 7 expects exactly this box, and without the
        // reset it would see the extent left by the row before it.
        frameView->setExtent(host::geometry::newEnvelope(0, 0, 300, 300));
        setExtentType(c.extentType);
        setMargin(c.margin, c.marginType);
        // Set for every row, also those that must not use it. It differs from the 2000 expected of
        // type 2, so reading the wrong scale would show.
        setFixedScale(5000);
        std::string what = "type " + std::to_string(c.extentType) + " margin " +
                           std::to_string(c.margin) + " \"" + c.marginType + "\"";
        EXPECT_EQ(draw("B2"), S_OK) << what;
        Box seen = visibleBox(detail.get());
        // At a given scale the visible box depends on the frame's size, so the scale and the
        // centre are checked instead. The tile (100, 100) - (200, 200) has its centre at (150,
        // 150).
        if (c.scale > 0) {
            EXPECT_NEAR(detail->mapScale(), c.scale, c.scale * 1e-9) << what;
            EXPECT_NEAR((seen.xMin + seen.xMax) / 2, 150, 1e-6) << what;
            EXPECT_NEAR((seen.yMin + seen.yMax) / 2, 150, 1e-6) << what;
        } else {
            expectBox(seen, c.extent, what);
        }
    }
    EXPECT_TRUE(messages().empty());
}

// The refusal happens inside the extent step, so the page still returns S_OK. The extent has by
// then moved to the tile and is not rolled back.
TEST_F(PageDrawing, AFixedScaleWithoutAnExtentIsRefusedAndTheTileStaysShown) {
    const struct {
        double scale;
        const char* message;
    } cases[] = {
        {0, "SetMapExtent - The map scale must be positive"},
        {-2000, "SetMapExtent - The map scale must be positive"},
        {std::nan(""), "SetMapExtent - The map scale must be positive"},
        {1e-300, "SetMapExtent - The map scale is out of range"}, // the extent rounds to a point
    };
    setExtentType(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ui.clear();
        setFixedScale(c.scale);
        EXPECT_EQ(draw("B2"), S_OK);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        expectBox(visibleBox(detail.get()), tileBox("B2"), "the tile's envelope stays");
    }
}

// Switching an option off means leave the frame as it is, not reset it. Whatever an earlier page
// applied therefore carries over to the next one.
TEST_F(PageDrawing, RotationAndClipStayWhenTheirOptionsAreOff) {
    setRotateFrame(true);
    setRotation(page("B2").get(), 30);
    setClipData(1);
    EXPECT_EQ(draw("B2"), S_OK);
    EXPECT_NEAR(rotationOf(detail.get()), 30, 1e-9);
    ASSERT_TRUE(detail->clipGeometry());
    expectBox(boxOf(detail->clipGeometry().get()), tileBox("B2"), "clip");

    setRotateFrame(false);
    // A rotation different from the first page's 30, so that applying it by mistake could not go
    // unnoticed.
    setRotation(page("C1").get(), 45);
    setClipData(0);
    EXPECT_EQ(draw("C1"), S_OK);
    EXPECT_NEAR(rotationOf(detail.get()), 30, 1e-9) << "the earlier rotation remains";
    ASSERT_TRUE(detail->clipGeometry());
    expectBox(boxOf(detail->clipGeometry().get()), tileBox("B2"), "the earlier clip remains");
    // The extent does move to C1, which shows that the second page was drawn and that only
    // rotation and clip were left out.
    expectBox(visibleBox(detail.get()), tileBox("C1"), "extent");
}

// An element counts as a mask only if it is a polygon and its name matches without regard to
// letter case. Both halves are tested: the old polygon must go, the text of the same name must
// stay.
TEST_F(PageDrawing, MaskIsReplacedOnEachPage) {
    auto graphics = detail.as<IHostGraphicsContainer>();
    // An old mask under another letter case, and a text of the mask's name.
    auto oldMask = host::carto::HostPolygonElement::create();
    oldMask->setGeometry(builder->rectangle(0, 0, 10, 10));
    oldMask.as<IHostElementProperties>()->setName("razidozure CLIP element");
    graphics->addElement(oldMask, 0);
    auto text = host::carto::HostTextElement::create();
    text->setGeometry(host::geometry::newPoint(5, 5));
    text.as<IHostElementProperties>()->setName("RazIdoZure Clip Element");
    graphics->addElement(text, 0);
    // Gives the frame a clip beforehand; without it the later check that masking clears the clip
    // would pass with nothing done.
    detail->setClipGeometry(builder->rectangle(0, 0, 50, 50));

    setClipData(2);
    EXPECT_EQ(draw("B2"), S_OK);
    // The second page must remove the mask the first one added, otherwise two polygons would be
    // counted below.
    EXPECT_EQ(draw("C'3"), S_OK);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(detail->clipGeometry()) << "masking clears the clip";

    std::vector<ComPtr<IHostElement>> masks, texts;
    for (auto& e : graphics->elements()) {
        if (host::com::sameObject(e.get(), oldMask.get()))
            ADD_FAILURE() << "the old mask stays";
        if (e.as<IHostPolygonElement>())
            masks.push_back(e);
        if (e.as<IHostTextElement>())
            texts.push_back(e);
    }
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(texts.size(), 1u) << "a text of the mask's name is left";
    EXPECT_TRUE(layoutElementsNamed("RazIdoZure Clip Element").empty()) << "not on the layout";

    auto mask = masks[0];
    EXPECT_EQ(mask.as<IHostElementProperties>()->name(), "RazIdoZure Clip Element");
    auto shape = mask->geometry();
    // The index layer's extent minus the second page's tile.
    expectBox(boxOf(shape.get()), Box{0, 0, 300, 300}, "mask");
    // The hole does not change the envelope, so the area proves it is there: 90000 for the full
    // extent less 10000 for one tile gives 80000.
    EXPECT_NEAR(areaOf(shape.get()), 300 * 300 - 100 * 100, 1e-6);
    auto ops = shape.as<IHostGeometryOps>();
    EXPECT_FALSE(ops->contains(host::geometry::newPoint(250, 250))) << "C'3 is open";
    EXPECT_TRUE(ops->contains(host::geometry::newPoint(150, 150))) << "B2 is hatched again";

    // Each conversion gives null when the object is of another kind, so the fill and the colour
    // are asserted before use.
    auto fill = mask.as<IHostFillShapeElement>()->symbol().as<IHostLineFillSymbol>();
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->angle(), 45.0);
    EXPECT_EQ(fill->separation(), 5.0);
    auto grey = fill->lineSymbol()->color().as<IHostGrayColor>();
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->level(), 150);
}

// Clip values 0 and 1 both draw without a mask, but must still clear away masks left by earlier
// pages. Other polygons, and texts carrying the mask's name, are not touched.
TEST_F(PageDrawing, APageOfASeriesThatDoesNotMaskShowsNoMask) {
    auto graphics = detail.as<IHostGraphicsContainer>();
    // Names the element, adds it to the frame and hands the pointer back, so that the survivors
    // can be compared by identity later.
    auto named = [&](ComPtr<IHostElement> e, const std::string& name) {
        e.as<IHostElementProperties>()->setName(name);
        graphics->addElement(e, 0);
        return e;
    };
    for (LONG clip : {0, 1}) {
        SCOPED_TRACE(clip);
        // A mask of an earlier page, one saved under another letter case, and what is not one.
        setClipData(2);
        // Lets the drawing make a genuine mask, so that the cleanup is tested on its own output as
        // well as on the hand-made polygon.
        ASSERT_EQ(draw("A1"), S_OK);
        auto stale = host::carto::HostPolygonElement::create();
        stale->setGeometry(builder->rectangle(0, 0, 10, 10));
        named(stale, "RAZIDOZURE CLIP ELEMENT");
        auto text = host::carto::HostTextElement::create();
        text->setGeometry(host::geometry::newPoint(5, 5));
        auto keptText = named(text, "RazIdoZure Clip Element");
        auto other = host::carto::HostPolygonElement::create();
        other->setGeometry(builder->rectangle(0, 0, 10, 10));
        auto keptPolygon = named(other, "Lake");

        setClipData(clip);
        EXPECT_EQ(draw("B2"), S_OK);
        std::vector<ComPtr<IHostElement>> left;
        for (auto& e : graphics->elements())
            left.push_back(e);
        // Four elements were present before this page: the drawn mask, the stale one, the text and
        // the lake. The assertion also guards the two index accesses that follow.
        ASSERT_EQ(left.size(), 2u) << "every mask is gone";
        EXPECT_TRUE(host::com::sameObject(left[0].get(), keptText.get()));
        EXPECT_TRUE(host::com::sameObject(left[1].get(), keptPolygon.get()));
        // Empties the frame for the next clip value; otherwise the two survivors would be counted
        // again.
        graphics->deleteAll();
    }
    EXPECT_TRUE(messages().empty());
}

// ---- identifier frames ---------------------------------------------------------------------

TEST_F(PageDrawing, IdentifierFramesSelectTheTileAndTheLocalOneZoomsToItsNeighbours) {
    // A frame whose name differs in letter case is no identifier frame.
    auto lookalike = builder->addFrame("local indicator", Box{3.5, 0.5, 5, 2});
    // The layer inside has the right name and the same tiles, so the letter case of the frame's
    // name is the only reason for the frame to be passed over.
    auto lookalikeLayer = host::carto::HostFeatureLayer::create();
    lookalikeLayer->setFeatureClass(tiles->featureClass());
    lookalikeLayer.as<IHostLayer>()->setName("Identifier Layer");
    lookalike->addLayer(lookalikeLayer.as<IHostLayer>());
    lookalike.as<IHostActiveView>()->setExtent(host::geometry::newEnvelope(0, 0, 300, 300));

    // Drawing B2 first gives both identifier layers a selection that the page for A1 has to
    // replace, not extend.
    EXPECT_EQ(draw("B2"), S_OK);
    EXPECT_EQ(draw("A1"), S_OK);
    EXPECT_TRUE(messages().empty());
    for (auto* layer : {localLayer.get(), globalLayer.get()})
        EXPECT_EQ(selectedNames(layer), std::vector<std::string>{"A1"});
    EXPECT_TRUE(selectedNames(tiles.get()).empty()) << "SelectTile is off";
    // The tiles A1 intersects (touching ones included), no margin.
    expectBox(visibleBox(localFrame.get()), Box{0, 0, 200, 200}, "local");
    expectBox(visibleBox(globalFrame.get()), Box{0, 0, 300, 300}, "global keeps its extent");
    EXPECT_TRUE(selectedNames(lookalikeLayer.get()).empty());
    expectBox(visibleBox(lookalike.get()), Box{0, 0, 300, 300}, "other letter case");
}

// The neighbours must be looked up in each frame's own layer. If the result for the first frame
// were reused, the second would show 0 to 300 instead of the 0 to 200 spanned by A1 and B2.
TEST_F(PageDrawing, EachLocalFrameZoomsToItsOwnLayersTiles) {
    // A second local frame whose identifier layer holds only A1 and B2.
    auto second = builder->addFrame("Local Indicator", Box{3.2, 0.5, 5.2, 2.5});
    std::vector<host::testing::FeatureSpec> few;
    for (const char* name : {"A1", "B2"}) {
        Box b = tileBox(name);
        few.push_back(
            {builder->rectangle(b.xMin, b.yMin, b.xMax, b.yMax), {host::com::Variant(name)}});
    }
    auto layer = builder->addLayer(second, "book", "FewTiles", 4, {{"PageName", 4, 20}}, few);
    layer.as<IHostLayer>()->setName("Identifier Layer");

    EXPECT_EQ(draw("B2"), S_OK);
    EXPECT_TRUE(messages().empty());
    expectBox(visibleBox(localFrame.get()), Box{0, 0, 300, 300}, "all nine meet B2");
    expectBox(visibleBox(second.get()), Box{0, 0, 200, 200}, "its own two tiles");
    EXPECT_EQ(selectedNames(layer.get()), std::vector<std::string>{"B2"});
}

// The first page leaves A1 selected in the global frame. After the local frame fails on the second
// page that selection is still there, which shows that the refresh stopped instead of moving on.
TEST_F(PageDrawing, IdentifierFrameWithoutItsLayerEndsTheRefresh) {
    EXPECT_EQ(draw("A1"), S_OK);
    localLayer.as<IHostLayer>()->setName("Tiles copy");
    EXPECT_EQ(draw("C'3"), S_OK) << "the page is still drawn";
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Could not find layer called Identifier Layer, can not "
                                       "redraw Local Indicator frame!!!"});
    EXPECT_EQ(selectedNames(globalLayer.get()), std::vector<std::string>{"A1"})
        << "the later global frame is not visited";
}

TEST_F(PageDrawing, RefreshOnlyWhenAsked) {
    auto layout = layoutView();
    auto local = localFrame.as<IHostActiveView>(), global = globalFrame.as<IHostActiveView>();
    addLayoutText("RAZIDOZURE - TITLE", "", 4, 10);
    // Clears what the preparations may have logged, so that the counts below belong to the draw
    // calls alone.
    for (auto* view : {layout.get(), local.get(), global.get()})
        view->clearRefreshLog();

    EXPECT_EQ(draw("B2", false), S_OK);
    for (auto* view : {layout.get(), local.get(), global.get()}) {
        EXPECT_EQ(view->refreshCount(), 0);
        EXPECT_TRUE(view->partialRefreshes().empty());
    }
    for (auto* frame : {localFrame.get(), globalFrame.get()})
        EXPECT_EQ(ComPtr<IHostDataFrame>(frame).as<IHostDataFrameRefresh>()->refreshFrameCount(), 1)
            << "frames are notified whatever the flag";

    EXPECT_EQ(draw("B2", true), S_OK);
    // The layout may be refreshed more than once, hence only a lower bound. The frames started
    // from zero after the first draw and must get exactly one refresh each.
    EXPECT_GE(layout->refreshCount(), 1);
    EXPECT_EQ(local->refreshCount(), 1);
    EXPECT_EQ(global->refreshCount(), 1);
}

// ---- the other extension's command and the tile selection ------------------------------------

TEST_F(PageDrawing, DetailsCommandRunsOnlyWhenInstalledAndEnabled) {
    // The fake command runs even when disabled, so a count of 0 in the second row can only come
    // from the drawing asking enabled first.
    struct Case {
        bool installed;
        bool enabled;
        int runs;
    } cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}};
    for (const Case& c : cases) {
        // New for each case, so the run count starts at zero.
        FakeServices services;
        services.state.enabled = c.enabled;
        host::carto::setDocumentServices(doc, &services);
        {
            // The registration lasts only for the inner block. Its factory function refers to
            // services, so it has to end before services does.
            std::unique_ptr<host::com::ScopedFactory> factory;
            if (c.installed)
                factory = std::make_unique<host::com::ScopedFactory>(
                    CLSID_FakeDetailsCommand, "Quillon.CreateDetailsCmd", [&] {
                        auto item = host::com::makeObject<FakeCommandItem>(services.state);
                        // The object has two interface bases. Casting to one of them first settles
                        // which one the IUnknown pointer is taken through.
                        return ComPtr<IUnknown>(static_cast<IHostCommandItem*>(item.get()));
                    });
            EXPECT_EQ(draw("B2"), S_OK);
        }
        // Detaches the services while they still exist; the document would otherwise keep a
        // pointer to an object of a finished loop pass.
        host::carto::setDocumentServices(doc, nullptr);
        EXPECT_EQ(services.state.runs, c.runs) << c.installed << c.enabled;
        EXPECT_TRUE(messages().empty());
    }
}

// The apostrophe belongs to the name. The tile is found, in the index layer and in both identifier
// layers, only if it is treated as part of the value and not as the end of a quoted text.
TEST_F(PageDrawing, QuotedPageNameSelectsItsTile) {
    setSelectTile(true);
    EXPECT_EQ(draw("C'3"), S_OK);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(selectedNames(tiles.get()), std::vector<std::string>{"C'3"});
    for (auto* layer : {localLayer.get(), globalLayer.get()})
        EXPECT_EQ(selectedNames(layer), std::vector<std::string>{"C'3"});
}

// A field that is missing from the layer is not an error for the labels: the page succeeds, with
// no box and no text element.
TEST_F(PageDrawing, MissingLabelFieldPlacesNoLabelAndSaysNothing) {
    // Identifier frames would read the field too; without them only the labels do.
    doc->deleteMap(localFrame);
    doc->deleteMap(globalFrame);
    setIndexFieldName("NoSuchField");
    setLabelNeighbors(true);
    EXPECT_EQ(draw("B2"), S_OK);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(layoutElementsNamed("RAZIDOZURE TEXT").empty());
}

// ---- the drawn page as a picture ---------------------------------------------------------------

TEST_F(PageDrawing, ExportedPageShowsTheTileTheMaskAndTheLabels) {
    host::output::install();
    auto fill = host::carto::HostSimpleFillSymbol::create();
    fill->setColor(host::carto::HostRgbColor::create(230, 20, 20));
    // Without an outline the tiles show only the red fill, so no line of theirs can be mistaken
    // for hatch or label ink.
    fill->setOutline(nullptr);
    auto renderer = host::carto::HostSimpleRenderer::create();
    renderer->setSymbol(fill);
    tiles.as<IHostFeatureLayerDisplay>()->setRenderer(renderer);
    setClipData(2);
    setMargin(50, "0"); // B2 fills the middle third of the frame
    setLabelNeighbors(true);
    ASSERT_EQ(draw("B2"), S_OK);

    // One pixel is 1/60 of a page unit. The scans below advance by 1 / dpi and so take about one
    // sample per pixel.
    const double dpi = 60;
    auto size = doc->pageLayout()->page()->querySize();
    std::string path = folder.file("page.png");
    host::output::exportLayout(layoutView().get(), host::output::createPngExporter().get(), path,
                               dpi);

    RasterFile image(path);
    ASSERT_TRUE(image.ok());
    const Rgb red{230, 20, 20};
    // The frame (1, 3) - (7.5, 9.5) has its centre at (4.25, 6.25); the tile spans its
    // middle third, the mask the rest.
    EXPECT_TRUE(near(image.at(4.25, 6.25, size.height, dpi), red, 12));
    EXPECT_TRUE(near(image.at(5.0, 7.0, size.height, dpi), red, 12));
    // Outside the tile the mask's grey lines cross the map, which shows between them;
    // inside it there is no hatch at all.
    auto greyShare = [&](double x0, double y0, double x1, double y1) {
        // Counts samples close to the mask's line colour, grey level 150. The wide tolerance of 40
        // also takes in lines blended with what lies beneath. The areas passed in are not empty,
        // so the division is defined.
        int grey = 0, all = 0;
        for (double x = x0; x < x1; x += 1 / dpi)
            for (double y = y0; y < y1; y += 1 / dpi) {
                ++all;
                grey += near(image.at(x, y, size.height, dpi), Rgb{150, 150, 150}, 40);
            }
        return double(grey) / all;
    };
    // The 50 percent margin shows 75 to 225 on a frame 6.5 wide, which puts the tile at about x
    // 2.08 to 6.42. One strip lies left of that and the other right of it, both inside the frame.
    for (auto [x0, x1] : {std::pair{1.2, 2.0}, std::pair{6.5, 7.3}}) {
        double share = greyShare(x0, 3.3, x1, 9.2);
        // The two bounds together describe a hatch: enough grey to prove that lines were drawn,
        // and enough left over to prove that the map shows between them.
        EXPECT_GT(share, 0.05) << "no mask hatch outside the tile at x " << x0;
        EXPECT_LT(share, 0.8) << "the mask is solid, not a hatch, at x " << x0;
    }
    EXPECT_EQ(greyShare(3.8, 5.8, 4.7, 6.7), 0.0) << "the mask hatch covers the tile";

    // A label's ink just outside the middle of each side of the frame.
    struct Band {
        // The bands start 0.02 outside the frame, a little over one pixel at 60 dpi, which keeps
        // the map and its mask out of the count.
        const char* side;
        double x0, y0, x1, y1;
    } bands[] = {{"left", 0.6, 5.5, 0.98, 7.0},
                 {"top", 3.5, 9.52, 5.0, 9.9},
                 {"right", 7.52, 5.5, 7.9, 7.0},
                 {"bottom", 3.5, 2.6, 5.0, 2.98}};
    for (const Band& b : bands) {
        int ink = 0;
        for (double x = b.x0; x < b.x1; x += 1 / dpi)
            for (double y = b.y0; y < b.y1; y += 1 / dpi)
                ink += near(image.at(x, y, size.height, dpi), Rgb{0, 0, 0}, 100);
        // Asks for a handful of dark pixels only, so the check does not depend on the font or on
        // the exact shape of the letters.
        EXPECT_GT(ink, 5) << "no label on the " << b.side << " side";
    }
}

// Finding nothing is not an error: the call returns S_OK with a null frame and shows no box. An
// empty name is treated like any other name without a match.
TEST_F(PageDrawing, FindDataFrameMatchesTheNameExactly) {
    auto self = page("B2").as<_OruMapPage>();
    struct Case {
        const char* name;
        IHostDataFrame* frame;
    } cases[] = {{"Detail", detail.get()},
                 {"Global Indicator", globalFrame.get()},
                 {"detail", nullptr},
                 {"", nullptr}};
    for (const Case& c : cases) {
        // Owns the string whose raw pointer is passed on, so it has to stay alive until the call
        // has returned.
        host::com::Bstr name(c.name);
        BSTR b = name.get();
        IHostDocument* d = doc.get();
        // Declared inside the loop so that it starts out null; a frame found by an earlier case
        // cannot pass for the result of this one.
        ComPtr<IHostDataFrame> found;
        EXPECT_EQ(self->FindDataFrame(&d, &b, found.put()), S_OK);
        EXPECT_TRUE(host::com::sameObject(found.get(), c.frame)) << c.name;
    }
    EXPECT_TRUE(messages().empty());
}
