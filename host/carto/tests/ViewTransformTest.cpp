// The display transformation of a data frame shown by a frame element on the layout.
#include "host/carto/Carto.h"
#include "host/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace host::carto;
using host::ComPtr;
namespace geo = host::geometry;

// A 4 x 2 inch frame at (1, 1) on the layout, its map in unknown units (counted as metres).
struct FrameFixture {
    ComPtr<IHostDocument> document = HostDocument::create();
    ComPtr<IHostDataFrame> frame = HostDataFrame::create();
    ComPtr<IHostElement> element = HostDataFrameElement::create(frame);
    ComPtr<IHostActiveView> view = frame.as<IHostActiveView>();

    // The envelope is 4 wide and 2 high, so each extent the view reports in these tests has to
    // come out at 2:1 or follow from a resize of this element.
    FrameFixture() {
        element->setGeometry(geo::newEnvelope(1, 1, 5, 3));
        document->pageLayout().as<IHostGraphicsContainer>()->addElement(element, 0);
    }
    // Asks the view anew on each call, so a check made after a change sees the extent as it stands
    // then.
    Box extent() const {
        auto e = view->extent();
        return {e->xMin(), e->yMin(), e->xMax(), e->yMax()};
    }
};

void expectBox(const Box& actual, const Box& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.xMin, expected.xMin, tolerance);
    EXPECT_NEAR(actual.yMin, expected.yMin, tolerance);
    EXPECT_NEAR(actual.xMax, expected.xMax, tolerance);
    EXPECT_NEAR(actual.yMax, expected.yMax, tolerance);
}

// An extent that does not match the frame is widened about its centre, not cropped. In the first
// row the height of 100 needs a width of 200 at 2:1, and 200 about x = 50 runs from -50 to 150. In
// the last row the height of 20 needs a width of 40 about x = -5, which gives -25 to 15.
TEST(ViewTransform, ExtentIsFittedToTheFrameAboutTheRequestedCentre) {
    struct Case {
        Box requested, expected;
    } cases[] = {
        {{0, 0, 100, 100}, {-50, 0, 150, 100}}, // too tall: height decides
        {{0, 0, 400, 100}, {0, -50, 400, 150}}, // too wide: width decides
        {{10, 20, 50, 40}, {10, 20, 50, 40}},   // already 2:1
        {{-5, -5, -5, 15}, {-25, -5, 15, 15}},  // zero width still has a height
    };
    for (const auto& c : cases) {
        // A fresh fixture for each row, so no row starts from the extent the previous one left.
        FrameFixture f;
        f.view->setExtent(geo::newEnvelope(c.requested.xMin, c.requested.yMin, c.requested.xMax,
                                           c.requested.yMax));
        // The requested xMax differs in each row, so a failure message tells which one it was.
        SCOPED_TRACE(c.requested.xMax);
        expectBox(f.extent(), c.expected);
    }
}

TEST(ViewTransform, ScaleComesFromTheFrameSizeAndKeepsTheCentreWhenSet) {
    FrameFixture f;
    f.view->setExtent(geo::newEnvelope(0, 0, 200, 100));
    // 200 map metres across 4 inches of paper.
    EXPECT_NEAR(f.frame->mapScale(), 200 / (4 * 0.0254), 1e-6);

    // The scale now decides the extent: 1000 times 0.1016 metres of paper gives a width of 101.6
    // and a height of 50.8, still centred on (100, 50).
    f.frame->setMapScale(1000);
    EXPECT_DOUBLE_EQ(f.frame->mapScale(), 1000);
    Box b = f.extent();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 100, 1e-9);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, 50, 1e-9);
    EXPECT_NEAR(b.width(), 1000 * 4 * 0.0254, 1e-9);
    EXPECT_NEAR(b.height(), 1000 * 2 * 0.0254, 1e-9);

    // Extent first, scale second: the scale is the one that stays.
    f.view->setExtent(geo::newEnvelope(500, 500, 600, 550));
    // The extent just set implies a scale of about 984 (100 / 0.1016). Setting 2500 replaces that
    // and may only widen the view about (550, 525).
    f.frame->setMapScale(2500);
    EXPECT_DOUBLE_EQ(f.frame->mapScale(), 2500);
    b = f.extent();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 550, 1e-9);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, 525, 1e-9);
}

TEST(ViewTransform, ResizingTheFrameKeepsScaleAndCentre) {
    FrameFixture f;
    f.view->setExtent(geo::newEnvelope(0, 0, 200, 100));
    double scale = f.frame->mapScale();
    // The frame is now 8 by 2 inches. At an unchanged scale an inch still shows 50 map units, so
    // the width becomes 400 about x = 100, from -100 to 300, and the height stays 100.
    f.element->setGeometry(geo::newEnvelope(1, 1, 9, 3)); // twice as wide
    EXPECT_NEAR(f.frame->mapScale(), scale, 1e-9);
    expectBox(f.extent(), {-100, 0, 300, 100});
}

TEST(ViewTransform, DegreesAndUnknownUnitsGiveFiniteScales) {
    FrameFixture f;
    // The spatial reference goes in before the extent, as the map units that the scale depends on
    // are taken from it.
    f.frame->setSpatialReference(geo::spatialReferenceFromEpsg(4326));
    EXPECT_EQ(f.frame->mapUnits(), geo::unitDecimalDegrees);
    f.view->setExtent(geo::newEnvelope(0, 0, 2, 1));
    // Two degrees, counted at 111319.49 metres each, across 0.1016 metres of paper: a scale of
    // about 2.19 million.
    EXPECT_NEAR(f.frame->mapScale(), 2 * 111319.49 / (4 * 0.0254), 1e-6);
}

TEST(ViewTransform, RotationTurnsTheDrawingCounterClockwiseAndLeavesTheExtent) {
    FrameFixture f;
    f.view->setExtent(geo::newEnvelope(0, 0, 200, 100));
    auto t = f.view->screenDisplay()->displayTransform();
    // Taken before the rotation: the drawing turns about the centre, so this device point is still
    // valid afterwards as the reference for the point to the east.
    auto centre = t->toDevice(100, 50);
    t->setRotation(90);
    expectBox(f.extent(), {0, 0, 200, 100});
    // A point east of the centre is drawn north of it (device y grows down).
    auto east = t->toDevice(110, 50);
    EXPECT_NEAR(east.x, centre.x, 1e-9);
    EXPECT_LT(east.y, centre.y);
    // The way back must undo the rotation as well, or clicks on a rotated map would land on the
    // wrong place.
    auto back = t->fromDevice(east.x, east.y);
    EXPECT_NEAR(back.x, 110, 1e-9);
    EXPECT_NEAR(back.y, 50, 1e-9);
}

TEST(ViewTransform, BadScalesAndEmptyExtentsAreRefusedAndChangeNothing) {
    FrameFixture f;
    f.view->setExtent(geo::newEnvelope(0, 0, 200, 100));
    double scale = f.frame->mapScale();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN needs its own case because it compares false with everything, so a plain test for "zero
    // or less" lets it through.
    for (double bad : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(f.frame->setMapScale(bad), host::Error) << bad;
        EXPECT_THROW(f.view->screenDisplay()->displayTransform()->setScaleRatio(bad), host::Error);
    }
    EXPECT_THROW(f.view->setExtent(geo::newEnvelope()), host::Error);
    // A single point has neither width nor height to derive a scale from, unlike the zero-width
    // extent with a height that is accepted above.
    EXPECT_THROW(f.view->setExtent(geo::newEnvelope(5, 5, 5, 5)), host::Error);
    EXPECT_THROW(f.view->setExtent(nullptr), host::Error);
    // Checked after all the refusals, so a bad value stored by one of them shows up here, in the
    // extent or as a non-finite device coordinate.
    EXPECT_DOUBLE_EQ(f.frame->mapScale(), scale);
    expectBox(f.extent(), {0, 0, 200, 100});
    EXPECT_TRUE(std::isfinite(f.view->screenDisplay()->displayTransform()->toDevice(1, 1).x));
}

TEST(FrameElement, OutlineIsLowerLeftUpperLeftUpperRightLowerRightWhateverWasSet) {
    FrameFixture f;
    auto ring = geo::newPolygon();
    auto points = ring.as<IHostPointCollection>();
    // Clockwise from the upper right.
    for (auto [x, y] : {std::pair{6.0, 4.0}, {6.0, 2.0}, {2.0, 2.0}, {2.0, 4.0}, {6.0, 4.0}})
        points->addPoint(geo::newPoint(x, y));
    f.element->setGeometry(ring);
    auto outline = f.element->geometry().as<IHostPointCollection>();
    // Fatal on failure, because the loop below reads points 0 to 3. More than four are allowed,
    // which leaves room for a closing point.
    ASSERT_GE(outline->pointCount(), 4);
    const double expected[4][2] = {{2, 2}, {2, 4}, {6, 4}, {6, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(outline->point(i)->x(), expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(outline->point(i)->y(), expected[i][1]) << i;
    }
}

TEST(FrameElement, MapBoundsAreTheUnrotatedVisibleExtent) {
    FrameFixture f;
    f.view->setExtent(geo::newEnvelope(0, 0, 200, 100));
    // The box around the rotated view would be wider, about 223 (200 cos 30 + 100 sin 30), so the
    // expected 200 shows that the rotation is left out.
    f.view->screenDisplay()->displayTransform()->setRotation(30);
    auto bounds = f.element.as<IHostDataFrameElement>()->mapBounds();
    expectBox({bounds->xMin(), bounds->yMin(), bounds->xMax(), bounds->yMax()}, {0, 0, 200, 100});
    // A new envelope each time: changing it leaves the view alone.
    bounds->putCoords(1, 1, 2, 2);
    expectBox(f.extent(), {0, 0, 200, 100});
}

} // namespace
