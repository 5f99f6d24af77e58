// Neighbour labels of a drawn page, on the fixture document: the centre tile "B2" has all
// eight neighbours, and the detail frame's element is the square (1, 3) - (7.5, 9.5).
#include "DrawingFixture.h"

#include "host/com/Bstr.h"
#include "host/geometry/Geometry.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

using host::ComPtr;
using NeighbourLabels = kolt::testing::DrawingFixture;

namespace {

constexpr const char* kLabel = "RAZIDOZURE TEXT";

// Page positions on the frame's sides, and how a label there is turned and aligned.
struct Placement {
    double x, y;
    double angle;          // degrees
    int verticalAlignment; // host code: 0 top, 3 bottom
};
constexpr double kLeft = 1, kRight = 7.5, kBottom = 3, kTop = 9.5, kMiddle = 4.25;
constexpr Placement kOnLeft{kLeft, 6.25, 90, 3}, kOnRight{kRight, 6.25, 270, 3},
    kOnTop{kMiddle, kTop, 0, 3}, kOnBottom{kMiddle, kBottom, 0, 0};

struct Label {
    double x = 0, y = 0, angle = 0;
    int horizontalAlignment = -1, verticalAlignment = -1;
};

// The labels of the centre tile's eight neighbours on an unturned frame.
const std::map<std::string, Placement>& aroundB2() {
    static const std::map<std::string, Placement> placements{
        {"B1", kOnBottom},
        {"A2", kOnLeft},
        {"C2", kOnRight},
        {"B3", kOnTop},
        {"A1", {kLeft, kBottom, 90, 3}},
        {"A3", {kLeft, kTop, 90, 3}},
        {"C'3", {kRight, kTop, 0, 3}},
        {"C1", {kRight, kBottom, 270, 3}},
    };
    return placements;
}

void setRotation(IOruMapPage* page, double degrees) {
    page->put_PageRotation(&degrees);
}

} // namespace

class NeighbourLabelsTest : public NeighbourLabels {
protected:
    void SetUp() override {
        NeighbourLabels::SetUp();
        setLabelNeighbors(true);
    }

    // The labels on the layout by their text.
    std::map<std::string, Label> labels() const {
        std::map<std::string, Label> found;
        for (auto& e : layoutElementsNamed(kLabel)) {
            auto text = e.as<IHostTextElement>();
            auto point = e->geometry().as<IHostPoint>();
            auto symbol = text->symbol();
            found[text->text()] = Label{point->x(), point->y(), text->angle(),
                                        symbol->horizontalAlignment(), symbol->verticalAlignment()};
        }
        return found;
    }

    void expectPlacements(const std::map<std::string, Placement>& expected) {
        auto actual = labels();
        EXPECT_EQ(actual.size(), expected.size());
        for (const auto& [text, where] : expected) {
            auto it = actual.find(text);
            ASSERT_NE(it, actual.end()) << "no label " << text;
            const Label& l = it->second;
            EXPECT_NEAR(l.x, where.x, 1e-6) << text;
            EXPECT_NEAR(l.y, where.y, 1e-6) << text;
            EXPECT_NEAR(std::fmod(l.angle + 360, 360), where.angle, 1e-6) << text;
            EXPECT_EQ(l.horizontalAlignment, 1) << text;
            EXPECT_EQ(l.verticalAlignment, where.verticalAlignment) << text;
        }
    }
};

TEST_F(NeighbourLabelsTest, EightNeighboursOnTheSidesFacingThem) {
    ASSERT_EQ(draw("B2"), S_OK);
    // Corner neighbours go to a corner: of two sides at the same distance the lower-numbered
    // (left 0, top 1, right 2, bottom 3) wins.
    expectPlacements(aroundB2());
    EXPECT_TRUE(messages().empty());

    // The next page replaces them.
    ASSERT_EQ(draw("A1"), S_OK);
    EXPECT_EQ(labels().size(), 3u);
}

TEST_F(NeighbourLabelsTest, RotatedFrameLabelsWhereTheNeighbourIsDrawn) {
    // The ray to a neighbour turns with the frame: turned 90 degrees counter-clockwise,
    // the map's north shows on the page's left; at 30 degrees the ray to the east
    // neighbour meets the right side 50 tan 30 map units above its middle.
    const double off30 = 6.5 * (0.5 - 0.5 * std::tan(30 * M_PI / 180));
    struct Case {
        double rotation;
        const char* neighbour;
        double x, y;
    };
    const Case cases[] = {
        {90, "B3", kOnLeft.x, kOnLeft.y},   {90, "A2", kOnBottom.x, kOnBottom.y},
        {90, "B1", kOnRight.x, kOnRight.y}, {90, "C2", kOnTop.x, kOnTop.y},
        {30, "C2", kRight, kTop - off30},   {30, "B3", kLeft + off30, kTop},
        {30, "A2", kLeft, kBottom + off30}, {30, "B1", kRight - off30, kBottom},
    };
    setRotateFrame(true);
    for (const Case& c : cases) {
        setRotation(page("B2").get(), c.rotation);
        ASSERT_EQ(draw("B2"), S_OK);
        ASSERT_NEAR(rotationOf(detail.get()), c.rotation, 1e-9);
        auto all = labels();
        EXPECT_EQ(all.size(), 8u);
        ASSERT_TRUE(all.count(c.neighbour)) << c.neighbour;
        EXPECT_NEAR(all[c.neighbour].x, c.x, 1e-6) << c.neighbour << " at " << c.rotation;
        EXPECT_NEAR(all[c.neighbour].y, c.y, 1e-6) << c.neighbour << " at " << c.rotation;
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(NeighbourLabelsTest, PageRotationIsIgnoredWhileTheSeriesDoesNotTurnTheFrame) {
    setRotateFrame(false);
    setRotation(page("B2").get(), 90);
    ASSERT_EQ(draw("B2"), S_OK);
    EXPECT_EQ(rotationOf(detail.get()), 0);
    expectPlacements(aroundB2());
}

TEST_F(NeighbourLabelsTest, DirectionIsTakenFromTheDetailFrameNotTheFocusFrame) {
    // The local identifier frame is focused and centred elsewhere.
    doc->setFocusMap(localFrame);
    ASSERT_EQ(draw("A1"), S_OK);
    expectPlacements({
        {"B1", kOnRight},
        {"A2", kOnTop},
        {"B2", {kRight, kTop, 0, 3}},
    });
}

TEST_F(NeighbourLabelsTest, TheFirstFrameOfTheDetailNameIsLabelled) {
    // A second frame of the same name, later in the layout and elsewhere on the page.
    builder->addFrame(kDetailFrame, host::carto::Box{8, 0.5, 8.4, 0.9});
    ASSERT_EQ(draw("B2"), S_OK);
    auto all = labels();
    EXPECT_EQ(all.size(), 8u);
    for (auto& [text, label] : all) {
        EXPECT_GE(label.x, kLeft - 1e-6) << text;
        EXPECT_LE(label.x, kRight + 1e-6) << text;
        EXPECT_GE(label.y, kBottom - 1e-6) << text;
    }
}

TEST_F(NeighbourLabelsTest, LabelTextIsTheNeighboursIndexValue) {
    struct Case {
        const char* field;
        std::vector<std::string> texts; // sorted
    };
    const Case cases[] = {
        // A numeric field labels with the number's text.
        {"PageNumber", {"1", "2", "3", "4", "6", "7", "8", "9"}},
        // A null value gets no label ("A1" has none).
        {"Extra", {"x-A2", "x-A3", "x-B1", "x-B3", "x-C'3", "x-C1", "x-C2"}},
    };
    for (const Case& c : cases) {
        setIndexFieldName(c.field);
        ASSERT_EQ(draw("B2"), S_OK);
        std::vector<std::string> texts;
        for (auto& [text, label] : labels())
            texts.push_back(text);
        EXPECT_EQ(texts, c.texts) << c.field;
    }
    // With the numbers, "4" is "A2" on the left.
    setIndexFieldName("PageNumber");
    ASSERT_EQ(draw("B2"), S_OK);
    EXPECT_NEAR(labels()["4"].x, kLeft, 1e-6);
    EXPECT_TRUE(messages().empty());
}

TEST_F(NeighbourLabelsTest, ALabelSymbolThatIsNothingIsReported) {
    IHostSymbol* none = nullptr;
    options()->putref_LabelSymbol(&none);
    EXPECT_TRUE(FAILED(draw("B2")));
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(messages(), (std::vector<std::string>{"IOruMapPage_DrawPage - 0 - Object not set"}));
}

TEST_F(NeighbourLabelsTest, LabelAdjacentCalledDirectly) {
    ASSERT_EQ(draw("B2"), S_OK);
    auto layout = doc->pageLayout().as<IHostGraphicsContainer>();
    for (auto& e : layoutElementsNamed(kLabel))
        layout->deleteElement(e);
    ui.clear();

    auto own = page("B2").as<_OruMapPage>();
    auto cursor = tiles->search(nullptr, false);
    ComPtr<IHostFeature> neighbour;
    while (auto f = cursor->nextFeature())
        if (f->value(tiles->featureClass()->findField("PageName")).toText() == "C2")
            neighbour = f;
    ASSERT_TRUE(neighbour);

    IHostFeature* feature = neighbour.get();
    IHostDataFrame* map = detail.get();
    auto active = layoutView();
    IHostActiveView* view = active.get();
    IHostTextSymbol* symbol = labelSymbol.get();
    host::com::Bstr text("east"), wrongFrame("Nope"), frame("Detail");
    BSTR t = text.get(), n = wrongFrame.get(), f = frame.get();

    // No frame element shows a frame of that name: quietly no label.
    EXPECT_EQ(own->LabelAdjacent(&feature, &map, &view, &symbol, &t, &n), S_OK);
    EXPECT_TRUE(labels().empty());
    EXPECT_TRUE(messages().empty());

    // A missing neighbour: the box, and no label.
    IHostFeature* nothing = nullptr;
    EXPECT_EQ(own->LabelAdjacent(&nothing, &map, &view, &symbol, &t, &f), S_OK);
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(messages(), (std::vector<std::string>{"LabelAdjacent - Object not set"}));

    EXPECT_EQ(own->LabelAdjacent(&feature, &map, &view, &symbol, &t, &f), S_OK);
    auto placed = labels();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NEAR(placed["east"].x, kRight, 1e-6);
    EXPECT_NEAR(placed["east"].y, 6.25, 1e-6);
}
