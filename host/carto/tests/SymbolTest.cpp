// Symbols and colours are values: copies are deep, elements copy what they are given, and
// text bounds come from real font metrics.
#include "host/carto/Carto.h"
#include "host/carto/TextMetrics.h"
#include "host/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace host::carto;
using host::ComPtr;
namespace geo = host::geometry;

// Symbols, colours and geometries are changed after they have been handed over, to show that the
// receiver kept its own copy, and text boxes are measured to show that they follow the font,
// alignment, turn and map scale. A small helper builds the hatch that the copy tests alter. Two
// others place a text and turn its measured envelope into a plain box. Page tests measure in
// inches, the map test in ground units, and the display passed along supplies the conversion.
ComPtr<IHostLineFillSymbol> greyHatch() {
    auto grey = HostGrayColor::create(150);
    auto line = HostSimpleLineSymbol::create();
    line->setColor(grey);
    auto hatch = HostHatchFillSymbol::create();
    hatch->setAngle(45);
    hatch->setColor(grey);
    hatch->setOutline(line);
    hatch->setLineSymbol(line);
    hatch->setSeparation(5);
    return hatch;
}

TEST(Symbols, CopyIsDeepAndAnswersTheSameInterfaces) {
    auto hatch = greyHatch();
    auto copy = copyAs<IHostLineFillSymbol>(hatch.get());
    ASSERT_TRUE(copy);
    // The copy must be a separate object, or the value checks below would prove nothing.
    EXPECT_FALSE(host::com::sameObject(copy.get(), hatch.get()));
    EXPECT_TRUE(copy.as<IHostFillSymbol>());
    EXPECT_TRUE(copy.as<IHostSymbol>());
    EXPECT_TRUE(copy.as<IHostCopy>());
    EXPECT_DOUBLE_EQ(copy->angle(), 45);
    EXPECT_DOUBLE_EQ(copy->separation(), 5);
    // The copy reaches two levels down, to the colour of the line inside the hatch.
    EXPECT_EQ(copy->lineSymbol()->color().as<IHostGrayColor>()->level(), 150);

    // Changing what the copy hands out, or the copy itself, leaves the original alone.
    auto line = copy->lineSymbol();
    line->setWidth(7);
    copy->setLineSymbol(line);
    copy->setAngle(10);
    // 1 is the default width, which the helper leaves as it is.
    EXPECT_DOUBLE_EQ(hatch->lineSymbol()->width(), 1);
    EXPECT_DOUBLE_EQ(hatch->angle(), 45);
}

TEST(Symbols, ColoursPackAndNullColourMeansNothingDrawn) {
    auto red = HostRgbColor::create(255, 0, 0);
    // Red sits in the lowest byte and blue in the third, so 0x00302010 below splits into red 0x10,
    // green 0x20 and blue 0x30.
    EXPECT_EQ(red->rgb(), 0x0000ffu);
    red->setRgb(0x00302010);
    EXPECT_EQ(red->red(), 0x10);
    EXPECT_EQ(red->green(), 0x20);
    EXPECT_EQ(red->blue(), 0x30);
    // 150 is 0x96, repeated for all three channels.
    EXPECT_EQ(HostGrayColor::create(150)->rgb(), 0x969696u);
    EXPECT_DOUBLE_EQ(rgbaOf(red.get()).alpha, 1);

    auto fill = HostSimpleFillSymbol::create();
    fill->setColor(nullptr); // hollow
    // Null is kept as a colour object marked as null, so callers can still ask the fill for its
    // colour and use it.
    EXPECT_TRUE(fill->color()->nullColor());
    EXPECT_DOUBLE_EQ(rgbaOf(fill->color().get()).alpha, 0);
}

TEST(Symbols, ElementsCopyTheSymbolBothWays) {
    auto element = HostTextElement::create();
    auto text = element.as<IHostTextElement>();
    auto symbol = HostTextSymbol::create();
    symbol->setSize(12);
    text->setSymbol(symbol);
    // One symbol object re-aligned per label must not move labels already placed.
    symbol->setHorizontalAlignment(alignRight);
    symbol->setSize(30);
    // Left is what the symbol had when it was handed over, since no alignment had been set by
    // then.
    EXPECT_EQ(text->symbol()->horizontalAlignment(), alignLeft);
    EXPECT_DOUBLE_EQ(text->symbol()->size(), 12);
    // The getter gives a copy too, so the 40 is lost with it. To change a placed text, alter the
    // copy and set it again.
    text->symbol()->setSize(40);
    EXPECT_DOUBLE_EQ(text->symbol()->size(), 12);

    auto polygon = HostPolygonElement::create();
    auto hatch = greyHatch();
    polygon.as<IHostFillShapeElement>()->setSymbol(hatch);
    hatch->setAngle(0);
    EXPECT_DOUBLE_EQ(
        polygon.as<IHostFillShapeElement>()->symbol().as<IHostLineFillSymbol>()->angle(), 45);
}

TEST(Symbols, ElementGeometryGoesInAndOutAsCopies) {
    auto element = HostTextElement::create();
    auto anchor = geo::newPoint(1, 2);
    element->setGeometry(anchor);
    // Moves the caller's point only. The element still stands at (1, 2), and the same holds for
    // the point it hands out below.
    anchor->putCoords(5, 5);
    auto got = element->geometry().as<IHostPoint>();
    EXPECT_DOUBLE_EQ(got->x(), 1);
    got->putCoords(9, 9);
    EXPECT_DOUBLE_EQ(element->geometry().as<IHostPoint>()->x(), 1);
    // A text element is anchored at a point and refuses a polygon.
    EXPECT_THROW(element->setGeometry(geo::newPolygon()), host::Error);
}

// Makes a new symbol for each text, so texts in one test share nothing. The position is in the
// units of whatever page or map measures it.
ComPtr<IHostElement> textAt(double x, double y, int horizontal, int vertical, double size = 10) {
    auto e = HostTextElement::create();
    auto symbol = HostTextSymbol::create();
    symbol->setHorizontalAlignment(horizontal);
    symbol->setVerticalAlignment(vertical);
    symbol->setSize(size);
    e.as<IHostTextElement>()->setSymbol(symbol);
    e.as<IHostTextElement>()->setText("Sheet 12");
    e->setGeometry(geo::newPoint(x, y));
    return e;
}

// Copies the envelope into a plain box, which the tests can compare after the element is gone.
Box boundsOf(const ComPtr<IHostElement>& e, const ComPtr<IHostDisplay>& display) {
    auto b = e->queryBounds(display);
    return {b->xMin(), b->yMin(), b->xMax(), b->yMax()};
}

TEST(TextBounds, ComeFromFontMetricsAndFollowAlignment) {
    auto document = HostDocument::create();
    auto display = document->pageLayout().as<IHostActiveView>()->screenDisplay();

    Box left = boundsOf(textAt(2, 2, alignLeft, alignBaseline), display);
    EXPECT_NEAR(left.xMin, 2, 1e-9);
    EXPECT_GT(left.width(), 0.2); // eight characters of 10 pt are wider than 0.2 inch
    EXPECT_LT(left.width(), 1.5);
    // 10 points are 10 / 72 = 0.139 inch, and the height must reach nine tenths of that.
    EXPECT_GT(left.height(), 10.0 / 72 * 0.9);
    EXPECT_LT(left.yMin, 2); // the descent lies below the baseline
    EXPECT_GT(left.yMax, 2);

    Box centred = boundsOf(textAt(2, 2, alignCenter, alignMiddle), display);
    // With centre and middle the anchor is the centre of the box, and the width does not depend on
    // the alignment.
    EXPECT_NEAR((centred.xMin + centred.xMax) / 2, 2, 1e-9);
    EXPECT_NEAR((centred.yMin + centred.yMax) / 2, 2, 1e-9);
    EXPECT_NEAR(centred.width(), left.width(), 1e-9);

    Box top = boundsOf(textAt(2, 2, alignRight, alignTop), display);
    EXPECT_NEAR(top.xMax, 2, 1e-9);
    EXPECT_NEAR(top.yMax, 2, 1e-9);
    Box bottom = boundsOf(textAt(2, 2, alignCenter, alignBottom), display);
    EXPECT_NEAR(bottom.yMin, 2, 1e-9);

    Box big = boundsOf(textAt(2, 2, alignLeft, alignBaseline, 20), display);
    // Twice the size gives about twice the width. The tolerance of 5 per cent leaves room for
    // glyph widths that do not scale exactly.
    EXPECT_NEAR(big.width(), 2 * left.width(), 0.05 * left.width());
}

TEST(TextBounds, TurnedTextGivesTheEnvelopeOfTheTurnedBox) {
    auto document = HostDocument::create();
    auto display = document->pageLayout().as<IHostActiveView>()->screenDisplay();
    auto flat = textAt(3, 3, alignCenter, alignBottom);
    Box before = boundsOf(flat, display);

    // Label on the left side of a frame: bottom alignment turned by 90 degrees puts the
    // text left of its anchor.
    auto turned = textAt(3, 3, alignCenter, alignBottom);
    turned.as<IHostTransform>()->rotate(geo::newPoint(3, 3), std::numbers::pi / 2);
    Box after = boundsOf(turned, display);
    // A quarter turn swaps width and height.
    EXPECT_NEAR(after.width(), before.height(), 1e-9);
    EXPECT_NEAR(after.height(), before.width(), 1e-9);
    // The turn is counterclockwise, so the bottom edge, which ran through the anchor, becomes the
    // right edge at x = 3.
    EXPECT_NEAR(after.xMax, 3, 1e-9);
    EXPECT_NEAR((after.yMin + after.yMax) / 2, 3, 1e-9);

    // Turned about another point, the anchor moves with it.
    auto moved = textAt(4, 3, alignLeft, alignBaseline);
    moved.as<IHostTransform>()->rotate(geo::newPoint(3, 3), std::numbers::pi / 2);
    auto anchor = moved->geometry().as<IHostPoint>();
    // The anchor lies (1, 0) from the centre of the turn, which becomes (0, 1) and puts it at (3,
    // 4).
    EXPECT_NEAR(anchor->x(), 3, 1e-12);
    EXPECT_NEAR(anchor->y(), 4, 1e-12);
    // The element reports its angle in degrees, though rotate takes radians.
    EXPECT_NEAR(moved.as<IHostTextElement>()->angle(), 90, 1e-12);

    Box diagonal = turnedTextBounds({0, 0, 2, 1, 0}, 0, 0, 45, 1);
    // A box of 2 by 1 turned by 45 degrees spans (2 + 1) / sqrt(2), about 2.12, in both
    // directions.
    EXPECT_NEAR(diagonal.width(), 3 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(diagonal.height(), 3 / std::sqrt(2.0), 1e-12);
}

TEST(TextBounds, InAMapFollowTheScale) {
    auto frame = HostDataFrame::create();
    auto view = frame.as<IHostActiveView>();
    view->setExtent(geo::newEnvelope(0, 0, 400, 300));
    auto text = textAt(100, 100, alignLeft, alignBaseline);
    Box at1 = boundsOf(text, view->screenDisplay());
    // Text keeps its size on paper, so at twice the scale number it covers twice the ground.
    frame->setMapScale(frame->mapScale() * 2);
    Box at2 = boundsOf(text, view->screenDisplay());
    EXPECT_NEAR(at2.width(), 2 * at1.width(), 1e-6 * at1.width());
}

} // namespace
