// The strip map run's geometry: page angles and rectangles, the sideways offset, stations,
// and the walk along a route, on routes made by code.
#include "Kolt_Front_End/generators/strip/clsCreateStripMap.h"

#include "host/framework/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using host::ComPtr;
namespace hg = host::geometry;
namespace strip = kolt::strip;

namespace {

// One route vertex: a position and the measure (station) stored there. The tests choose measures
// apart from x and y, so a station can differ from the distance along the line.
struct XYM {
    double x, y, m;
};

ComPtr<IHostPolyline> route(const std::vector<XYM>& pts) {
    auto line = hg::newPolyline();
    // Measure awareness is switched on before the points go in, and the points are added through a
    // second interface of the same line, so filling pc fills the line that is returned.
    line.as<IHostMeasureAware>()->setMeasureAware(true);
    auto pc = line.as<IHostPointCollection>();
    for (const XYM& p : pts)
        pc->addPoint(hg::newPoint(p.x, p.y, p.m));
    return line;
}

// Copies the outline's points in stored order. The closing point is included, so a rectangle gives
// five pairs and the last repeats the first.
std::vector<std::pair<double, double>> ringOf(const ComPtr<IHostPolygon>& polygon) {
    std::vector<std::pair<double, double>> out;
    auto pc = polygon.as<IHostPointCollection>();
    for (int i = 0; i < pc->pointCount(); ++i)
        out.push_back({pc->point(i)->x(), pc->point(i)->y()});
    return out;
}

// Length between two outline points given by index. In a page's ring, 0 to 1 runs across the page
// (its height) and 1 to 2 along the route (its width), which is why the width checks ask for
// side(polygon, 1, 2).
double side(const ComPtr<IHostPolygon>& polygon, int from, int to) {
    auto pc = polygon.as<IHostPointCollection>();
    return std::hypot(pc->point(to)->x() - pc->point(from)->x(),
                      pc->point(to)->y() - pc->point(from)->y());
}

} // namespace

// East is 0, south about 90, west about 180 and north about 270. The expected values carry the
// error of the run's own pi and are compared without tolerance, so putting a more exact pi into
// the calculation would fail this test.
TEST(StripPages, AngleIsClockwiseFromEastWithTheRunsPi) {
    struct Case {
        double dx, dy, angle;
    } cases[] = {
        {1, 0, 0},
        {0, 1, 269.9999999999999},
        {0, -1, 90.00000000000009},
        {-1, 0, 179.99999999999983},
    };
    for (const Case& c : cases) {
        ComPtr<IHostPolygon> polygon;
        // The start value -1 is no expected angle. Starting from 0 would hide a call that leaves
        // the angle unset, since the eastward case expects 0.
        double angle = -1;
        strip::CreateAngledGridPolygon(hg::newPoint(0, 0), hg::newPoint(c.dx * 50, c.dy * 50), 20,
                                       polygon, angle);
        EXPECT_EQ(angle, c.angle) << c.dx << "," << c.dy;
    }
}

TEST(StripPages, RectangleCentredOnTheChordRunsClockwise) {
    ComPtr<IHostPolygon> polygon;
    double angle;
    strip::CreateAngledGridPolygon(hg::newPoint(0, 0), hg::newPoint(100, 0), 20, polygon, angle);
    // The ring starts at the from point, on the right-hand side of the direction of travel,
    // crosses to the left and then follows the chord. A height of 20 puts 10 on either side of it.
    std::vector<std::pair<double, double>> want{{0, -10}, {0, 10}, {100, 10}, {100, -10}, {0, -10}};
    EXPECT_EQ(ringOf(polygon), want);
}

// The difference between the page width and the chord is shared between both ends in whole units.
// With a width of 100, a chord of 92.5 is 7.5 short and gets 4 at each end; 93.5 is 6.5 short and
// gets 3. A chord of 103 is too long and loses 1 at each end, so that page is 101 long, not 100.
TEST(StripPages, StationingRectangleTakesThePageWidthInWholeUnits) {
    struct Case {
        double length, e;
    } cases[] = {{92.5, 4}, {93.5, 3}, {103, -1}, {100.4, 0}};
    for (const Case& c : cases) {
        auto r = route({{0, 0, 0}, {c.length, 0, c.length}});
        ComPtr<IHostPolygon> polygon;
        double angle;
        strip::CreateAngledGridPolygon2(
            r, hg::newPoint(0, 0, 0), hg::newPoint(c.length, 0, c.length), 20, 100, polygon, angle);
        auto ring = ringOf(polygon);
        // e is measured outwards: point 0 lies e behind the from point and point 2 lies e past the
        // to point. A negative e moves both edges inwards.
        EXPECT_NEAR(ring[0].first, -c.e, 1e-12) << c.length;
        EXPECT_NEAR(ring[2].first, c.length + c.e, 1e-12) << c.length;
        EXPECT_NEAR(ring[0].second, -10, 1e-12);
        EXPECT_NEAR(ring[1].second, 10, 1e-12);
        EXPECT_EQ(angle, 0);
    }
}

TEST(StripPages, OffsetTowardsTheLargerBulgeIsClampedToNinetyFivePercent) {
    struct Case {
        double left, right, offset;
    } cases[] = {{30, 10, 20}, {0, 0, 0}, {60, 0, 47.5}, {0, 60, -47.5}};
    for (const Case& c : cases) {
        // The chord runs along the x axis, so the y of the two middle vertices is their sideways
        // distance. Their measures, 30 and 60, lie strictly between the chord's 0 and 100, which
        // is what makes them count.
        auto r = route({{0, 0, 0}, {30, c.left, 30}, {60, -c.right, 60}, {100, 0, 100}});
        auto chord = hg::newLine(hg::newPoint(0, 0, 0), hg::newPoint(100, 0, 100));
        // This function returns the offset without the limit: 60 left and 0 right give 60 here.
        // The 47.5 appears further down, in the rectangle, because the clamping belongs to
        // CreateAngledGridPolygon2.
        double raw = strip::GetHorizontalOffset(r, chord);
        EXPECT_DOUBLE_EQ(raw, c.left - c.right);

        ComPtr<IHostPolygon> polygon;
        double angle;
        strip::CreateAngledGridPolygon2(r, hg::newPoint(0, 0, 0), hg::newPoint(100, 0, 100), 100,
                                        100, polygon, angle);
        auto ring = ringOf(polygon);
        // For a left bulge of 60 the upper edge lands at 50 + 47.5 = 97.5 and the lower one at
        // -2.5, so the height is still 100 and the bulge fits inside.
        EXPECT_NEAR(ring[1].second, 50 + c.offset, 1e-9) << c.left << "/" << c.right;
        EXPECT_NEAR(ring[0].second, -(50 - c.offset), 1e-9);
    }
    // Vertices on the chord's own measures do not count.
    auto r = route({{0, 40, 0}, {100, 40, 100}});
    // Both vertices lie 40 to the side, but their measures equal the chord's own ends, so the
    // expected offset is 0 and not 40.
    EXPECT_EQ(strip::GetHorizontalOffset(
                  r, hg::newLine(hg::newPoint(0, 0, 0), hg::newPoint(100, 0, 100))),
              0);
}

// Two equal points give no direction for a page. The call reports them and moves the to point 10
// east, from (5, 5) to (15, 5). The page is then built on that chord at angle 0, widened to the
// full 100.
TEST(StripPages, EqualPointsWarnAndMoveTheToPointEast) {
    host::testing::ScriptedUi ui;
    auto r = route({{0, 0, 0}, {100, 0, 100}});
    // The to point is kept in a variable because the call changes it in place, and the test reads
    // the moved x back from the same object.
    auto to = hg::newPoint(5, 5, 3);
    ComPtr<IHostPolygon> polygon;
    double angle = -1;
    strip::CreateAngledGridPolygon2(r, hg::newPoint(5, 5, 3), to, 20, 100, polygon, angle);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "Warning, the From Point and To Point are the same:\r\n"
                                "P1(x,y): 5, 5\r\nP2(x,y): 15, 5");
    EXPECT_EQ(to->x(), 15);
    EXPECT_EQ(angle, 0);
    EXPECT_NEAR(side(polygon, 1, 2), 100, 1e-9);
}

// The station is looked up by measure, not by distance: here 100 units of measure cover 10 units
// of length. A station off either end gives the end vertex with that vertex's measure, not the
// station asked for, and shows no message.
TEST(StripStations, PointAlongTheRouteAtAStation) {
    host::testing::ScriptedUi ui;
    auto r = route({{0, 0, 100}, {10, 0, 200}, {10, 10, 300}});
    struct Case {
        double station, x, y, m;
    } cases[] = {
        {200.0000004, 10, 0, 200}, // on a vertex: the vertex's own measure
        {150, 5, 0, 150},          // halfway between two vertices
        {50, 0, 0, 100},           // below the route: its smallest measure
        {400, 10, 10, 300},        // above it: its largest
    };
    for (const Case& c : cases) {
        auto p = strip::GetPointAlongPolyline(r, c.station);
        ASSERT_TRUE(p) << c.station;
        EXPECT_DOUBLE_EQ(p->x(), c.x) << c.station;
        EXPECT_DOUBLE_EQ(p->y(), c.y) << c.station;
        EXPECT_DOUBLE_EQ(p->m(), c.m) << c.station;
    }
    EXPECT_TRUE(ui.messages().empty());
}

// A later vertex wins only if it is strictly nearer. (5, 3) is equally far from the first two
// vertices, so the first keeps its place and the answer is 1200.
TEST(StripStations, NearestVertexStationKeepsTheEarlierOnATie) {
    auto r = route({{0, 0, 1200}, {10, 0, 1850}, {20, 0, 2000}});
    auto g = r.as<IHostGeometry>();
    EXPECT_EQ(strip::GetClosestPointStation(hg::newPoint(5, 3), g), 1200);
    EXPECT_EQ(strip::GetClosestPointStation(hg::newPoint(9, -2), g), 1850);
    // Farther than 9,999,999 from every vertex: vertex 0.
    EXPECT_EQ(strip::GetClosestPointStation(hg::newPoint(2e7, 0), g), 1200);
}

TEST(StripStations, PageStationsFromTheCrossingsOfItsOutline) {
    // The measures grow unevenly so that a vertex's station can be told from an interpolated one.
    // The outline at x = 90 would interpolate to 1350, but the nearest vertex is at x = 100, so
    // 1500 is expected.
    auto r = route({{0, 0, 0}, {100, 0, 1500}, {200, 0, 1850}, {300, 0, 9100}});
    struct Case {
        double x0, x1, from, to;
    } cases[] = {
        {-50, 90, 0, 1500},     // the route starts inside: first vertex to the exit
        {90, 210, 1500, 1850},  // crossed twice
        {190, 350, 1850, 9100}, // entered once: to the last vertex
    };
    for (const Case& c : cases) {
        // The route runs along y = 0 and the rectangle spans y from -20 to 20, so the route can
        // meet the outline only at x0 and x1.
        auto rect = hg::newRectangle(hg::newEnvelope(c.x0, -20, c.x1, 20));
        auto st = strip::PageStations(rect, r, hg::newPoint(c.x0, 0), hg::newPoint(c.x1, 0));
        EXPECT_EQ(st.first, c.from) << c.x0;
        EXPECT_EQ(st.second, c.to) << c.x0;
    }
    // Not crossed at all: the vertices nearest the page's ends, smaller first.
    auto inside = hg::newRectangle(hg::newEnvelope(-10, -20, 310, 20));
    // The ends are passed in descending order on purpose. 210 is nearest to the vertex with
    // station 1850 and 90 to the one with 1500, and the pair still comes back as 1500, 1850.
    auto st = strip::PageStations(inside, r, hg::newPoint(210, 0), hg::newPoint(90, 0));
    EXPECT_EQ(st, std::pair(1500.0, 1850.0));
}

// Two conditions must hold together: the stretch between the two points lies in the page, and the
// whole route crosses the page's outline. The second check fails the first condition, because x =
// 10 lies outside a page that starts at 40.
TEST(StripStations, InGridWhenTheStretchStaysInsideWhileTheRouteCrosses) {
    host::testing::ScriptedUi ui;
    auto r = route({{0, 0, 0}, {100, 0, 100}, {200, 0, 200}});
    auto page = hg::newRectangle(hg::newEnvelope(40, -20, 160, 20));
    EXPECT_TRUE(strip::SegmentFitsInsideGrid(r, page, hg::newPoint(50, 0), hg::newPoint(150, 0)));
    EXPECT_FALSE(strip::SegmentFitsInsideGrid(r, page, hg::newPoint(10, 0), hg::newPoint(150, 0)));
    auto all = hg::newRectangle(hg::newEnvelope(-10, -20, 210, 20));
    // The stretch lies inside this page too, but the page encloses the whole route, so its outline
    // is not crossed and the answer is false.
    EXPECT_FALSE(strip::SegmentFitsInsideGrid(r, all, hg::newPoint(50, 0), hg::newPoint(150, 0)));
    EXPECT_TRUE(ui.messages().empty());
}

// Four digits is a minimum width: 42 is padded to 0042, while 12345 keeps its five digits and is
// not cut. Names therefore sort in page order as text only up to page 9999.
TEST(StripPages, NamesPadTheNumberToFourDigits) {
    EXPECT_EQ(strip::StripPageName("Strip", 1), "Strip 0001");
    EXPECT_EQ(strip::StripPageName("Strip", 42), "Strip 0042");
    EXPECT_EQ(strip::StripPageName("Strip", 12345), "Strip 12345");
}

namespace {

// Walks a route by feeding one page's next point and percentage into the search for the following
// page. It stops at the first empty result, at a percentage that does not rise, at 100 or more, or
// after `most` pages, so a walk that stands still cannot loop for ever.
std::vector<strip::StripPage> walk(const ComPtr<IHostPolyline>& r, double w, double h,
                                   size_t most = 100) {
    std::vector<strip::StripPage> pages;
    auto start = r->fromPoint();
    // -1 lies below every percentage of the route, so even a first page at 0 percent would count
    // as progress.
    double prev = -1.0;
    while (pages.size() < most) {
        auto page = strip::WalkPage(r, start, prev, w, h);
        if (!page || page->pct <= prev)
            break;
        pages.push_back(*page);
        prev = page->pct;
        start = page->next;
        // The last page may report exactly 100 or 101. Both end the walk, hence >= and not ==.
        if (prev >= 100)
            break;
    }
    return pages;
}

} // namespace

// Pages of 100 on a route of 250 end at 100 and 200, which are 40 and 80 percent. The third would
// end at 300, past the route's end, and reports 101 instead of a true percentage.
TEST(StripWalk, StraightRouteOfTwoAndAHalfPages) {
    host::testing::ScriptedUi ui;
    auto r = route({{0, 0, 0}, {250, 0, 250}});
    auto pages = walk(r, 100, 40);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_DOUBLE_EQ(pages[0].pct, 40);
    EXPECT_DOUBLE_EQ(pages[1].pct, 80);
    EXPECT_EQ(pages[2].pct, 101);
    for (const auto& p : pages) {
        EXPECT_EQ(p.angle, 0);
        EXPECT_NEAR(side(p.rectangle, 1, 2), 100, 1e-9);
    }
    // The last page reaches half a page beyond the route's end.
    EXPECT_NEAR(ringOf(pages[2].rectangle)[2].first, 300, 1e-9);
    EXPECT_TRUE(ui.messages().empty());
}

TEST(StripWalk, BendingRouteShrinksTheSearchAndKeepsPagesOnePageLong) {
    host::testing::ScriptedUi ui;
    // A straight chord of length 100 from the start meets the second leg at (80, 60). The corner
    // (80, 0) would then lie 48 to the side of it, far beyond the 20 that a page 40 high offers,
    // so that page cannot be used.
    auto r = route({{0, 0, 0}, {80, 0, 80}, {80, 220, 300}});
    auto pages = walk(r, 100, 40);
    ASSERT_GE(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_NEAR(side(pages[i].rectangle, 1, 2), 100, 1e-6) << i;
        if (i > 0) {
            EXPECT_GT(pages[i].pct, pages[i - 1].pct);
        }
    }
    EXPECT_GE(pages.back().pct, 100);
    // The first page turns towards the bend instead of cutting the corner at 40 degrees.
    EXPECT_NE(pages[0].angle, strip::PageAngle(std::atan2(60.0, 80.0)));
    EXPECT_TRUE(ui.messages().empty());
}

TEST(StripWalk, ShortRoutesKeepTheirPages) {
    host::testing::ScriptedUi ui;
    struct Page {
        double pct, angle;
    };
    struct Case {
        const char* name;
        std::vector<XYM> route;
        std::vector<Page> pages;
    } cases[] = {
        {"L-shaped",
         {{0, 0, 0}, {80, 0, 80}, {80, 220, 300}},
         {{33.333333333333329, 0},
          {66.666666666666657, 269.99999999999989},
          {100, 269.99999999999989}}},
        {"hairpin",
         {{0, 0, 0}, {300, 0, 300}, {300, 60, 360}, {0, 60, 660}},
         {{15.151515151515152, 0},
          {30.303030303030305, 0},
          {45.454545454545453, 0},
          {57.575757575757578, 269.99999999999989},
          {72.727272727272734, 179.99999999999983},
          {87.878787878787875, 179.99999999999983},
          {101, 179.99999999999983}}},
        {"zigzag",
         {{0, 0, 0},
          {120, 50, 130},
          {240, -50, 286},
          {360, 50, 442},
          {480, -50, 598},
          {600, 0, 728}},
         {{13.724669773315743, 337.38013505195954},
          {29.274235739306192, 17.478723985176511},
          {45.404729339589366, 23.885362629166341},
          {59.129399112905112, 320.19442890773479},
          {74.067887634538081, 33.26283910742832},
          {88.483844486604482, 25.661610960270703},
          {101, 337.38013505195954}}},
    };
    for (const Case& c : cases) {
        auto pages = walk(route(c.route), 100, 40);
        // The counts are asserted first because the loop below indexes both lists with the same i.
        ASSERT_EQ(pages.size(), c.pages.size()) << c.name;
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_NEAR(pages[i].pct, c.pages[i].pct, 1e-9) << c.name << " page " << i + 1;
            EXPECT_NEAR(pages[i].angle, c.pages[i].angle, 1e-9) << c.name << " page " << i + 1;
        }
    }
    EXPECT_TRUE(ui.messages().empty());
}

TEST(StripWalk, RoutesThousandsOfPagesLongGetEveryPageInOrder) {
    host::testing::ScriptedUi ui;
    const double w = 100, h = 40;
    // A straight route of 3,000.5 pages, and one that waves gently (within the page's
    // height) over 2,000 pages.
    std::vector<XYM> wavy;
    // 4,000 steps of 50 make 200,000 units, or 2,000 pages of 100. The wave reaches 8 to either
    // side, within the 20 of half a page's height.
    for (int i = 0; i <= 4000; ++i)
        wavy.push_back({i * 50.0, 8 * std::sin(i * 0.3), i * 50.0});
    struct Case {
        const char* name;
        std::vector<XYM> route;
        size_t pages;
    } cases[] = {
        {"straight", {{0, 0, 0}, {300050, 0, 300050}}, 3001},
        {"wavy", wavy, 0},
    };
    for (const Case& c : cases) {
        auto r = route(c.route);
        // The limit is raised from its default of 100 pages, which would otherwise end these walks
        // early.
        auto pages = walk(r, w, h, 10000);
        // A count of 0 means that the exact number is left open. The wavy route has to pass only
        // the lower bound of 1,900 below.
        if (c.pages) {
            EXPECT_EQ(pages.size(), c.pages) << c.name;
        }
        ASSERT_GT(pages.size(), 1900u) << c.name;
        EXPECT_GE(pages.back().pct, 100) << c.name << ": the walk stopped short";
        // On the straight route a page adds only about 0.033 percent (100 of 300,050). The strict
        // comparison shows that such small steps still count as progress.
        for (size_t i = 1; i < pages.size(); ++i) {
            ASSERT_GT(pages[i].pct, pages[i - 1].pct) << c.name << " page " << i + 1;
            ASSERT_NEAR(side(pages[i].rectangle, 1, 2), w, 1e-6) << c.name << " page " << i + 1;
        }
    }
    EXPECT_TRUE(ui.messages().empty()) << (ui.messages().empty() ? "" : ui.messages()[0]);
}

// The route is half a page long and the search starts at its beginning, so no page is built. This
// differs from the last page of a longer route, which is still made with the same 50 units left,
// as in the walk of two and a half pages.
TEST(StripWalk, RouteShorterThanAPageShowsTheBoxAndBuildsNothing) {
    host::testing::ScriptedUi ui;
    auto r = route({{0, 0, 0}, {50, 0, 50}});
    EXPECT_FALSE(strip::WalkPage(r, r->fromPoint(), -1.0, 100, 40));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"error - no geoms intersected"});
}

// ---- route building and temporary graphics, in the running host -------------------------

#include "Kolt_Front_End/tests/FrontEndFixture.h"
#include "host/carto/Elements.h"
#include "host/carto/Graphics.h"
#include "host/carto/Layers.h"
#include "host/carto/Symbols.h"

namespace kolt::testing {
namespace {

// Runs the drawing functions in a started host. The helpers fetch the graphics container afresh on
// each call, so they show its present content, and they need StartHost() to have run first.
class StripGraphicsTest : public MapBookTest {
protected:
    ComPtr<IHostGraphicsContainer> graphics() const {
        return document()->focusMap()->defaultGraphicsLayer().as<IHostGraphicsContainer>();
    }
    // Gives the names in the container's own order, so a comparison with a list also checks the
    // order of the elements that remain.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : graphics()->elements())
            out.push_back(e.as<IHostElementProperties>()->name());
        return out;
    }
    // Lines added to the focus map and all selected.
    void selectLines(const std::vector<std::vector<std::pair<double, double>>>& lines) {
        host::testing::DocumentBuilder builder(folder.path());
        auto layer = builder.addLines(document()->focusMap(), "routes", "Routes", lines);
        // No filter is passed, so every line of the new layer is selected, which is what the route
        // is built from.
        layer.as<IHostFeatureSelection>()->selectFeatures(nullptr, host::carto::selectNew, false);
    }
};

TEST_F(StripGraphicsTest, RouteFromTheSelectedLinesIsMarkedAtBothEnds) {
    StartHost();
    selectLines({{{0, 0}, {100, 0}}, {{100, 0}, {100, 80}}});
    ComPtr<IHostPolyline> route;
    // The result is a message text, and an empty one means success. The route itself comes back
    // through the second argument.
    EXPECT_EQ(strip::CreateStripMapPolyline(host->application(), route), "");
    ASSERT_TRUE(route);
    // The two lines share the point (100, 0) and join into a single part of 100 + 80 = 180.
    EXPECT_EQ(route.as<IHostGeometryCollection>()->geometryCount(), 1);
    EXPECT_DOUBLE_EQ(route->length(), 180);
    EXPECT_TRUE(route.as<IHostMeasureAware>()->measureAware());

    auto elements = graphics()->elements();
    // Each end gets a marker and a text, which makes four elements. They share one name, so they
    // can be removed together by it.
    ASSERT_EQ(elements.size(), 4u);
    for (const auto& e : elements)
        EXPECT_EQ(e.as<IHostElementProperties>()->name(), "DEMO_TEMPORARY");
    std::vector<std::string> texts;
    for (const auto& e : elements) {
        if (auto text = e.as<IHostTextElement>()) {
            texts.push_back(text->text());
            EXPECT_EQ(text->symbol()->size(), 20);
        } else if (auto marker = e.as<IHostMarkerElement>()) {
            EXPECT_EQ(marker->symbol()->size(), 20);
        }
    }
    // Sorting keeps the drawing order of START and END out of the check.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"END", "START"}));
}

// A selection that holds no polylines gets the same message as no selection. In both cases the
// route stays null and nothing is drawn.
TEST_F(StripGraphicsTest, NothingSelectedOrNoPolylinesGivesTheMessageAndDrawsNothing) {
    StartHost();
    ComPtr<IHostPolyline> route;
    EXPECT_EQ(strip::CreateStripMapPolyline(host->application(), route),
              "Requires selected polyline features/s.");
    document()->focusMap()->layer(0).as<IHostFeatureSelection>()->selectFeatures(
        nullptr, host::carto::selectNew, false); // the tiles: polygons
    EXPECT_EQ(strip::CreateStripMapPolyline(host->application(), route),
              "Requires selected polyline features/s.");
    EXPECT_FALSE(route);
    EXPECT_TRUE(graphics()->elements().empty());
}

// The comparison is by prefix and by case: DEMO_TEMPORARY_2 goes, while demo_temporary and the
// shorter DEMO stay. An empty prefix matches every name and clears the container.
TEST_F(StripGraphicsTest, RemoveByNameMatchesThePrefixExactly) {
    StartHost();
    struct Case {
        std::string prefix;
        std::vector<std::string> left;
    } cases[] = {
        {"DEMO_TEMPORARY", {"demo_temporary", "DEMO"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        for (const char* name : {"DEMO_TEMPORARY", "DEMO_TEMPORARY_2", "demo_temporary", "DEMO"})
            strip::Perm_DrawPoint(hg::newPoint(1, 1), host->application(), name);
        strip::RemoveGraphicsByName(document(), c.prefix);
        EXPECT_EQ(names(), c.left) << c.prefix;
        EXPECT_FALSE(document()->updateBatching());
        // Clears what this case left behind, so that the next one starts with just its own four
        // points.
        graphics()->deleteAll();
    }
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(StripGraphicsTest, DefaultsAndColoursRoundedHalfToEven) {
    StartHost();
    auto app = host->application();
    // 127.5 becomes 128 but 126.5 becomes 126 and 0.5 becomes 0: a half goes to the even
    // neighbour, not upwards.
    strip::Perm_DrawPoint(hg::newPoint(1, 1), app, "p", 127.5, 126.5, 0.5);
    strip::Perm_DrawLineFromPoints(hg::newPoint(0, 0), hg::newPoint(5, 5), app);
    strip::Perm_DrawTextFromPoint(hg::newPoint(2, 2), "t", app);
    auto elements = graphics()->elements();
    ASSERT_EQ(elements.size(), 3u);
    auto rgb = [](const ComPtr<IHostColor>& c) {
        auto r = c.as<IHostRgbColor>();
        return std::vector<int>{r->red(), r->green(), r->blue()};
    };
    // The elements are told apart by the interface they answer to, not by position, so the order
    // of drawing does not matter. The line and the text were drawn without colour or size, so
    // their values are the defaults.
    for (const auto& e : elements) {
        if (auto marker = e.as<IHostMarkerElement>()) {
            EXPECT_EQ(rgb(marker->symbol()->color()), (std::vector<int>{128, 126, 0}));
        }
        if (auto line = e.as<IHostLineElement>()) {
            EXPECT_EQ(rgb(line->symbol()->color()), (std::vector<int>{0, 0, 255}));
            EXPECT_EQ(line->symbol()->width(), 1);
            EXPECT_EQ(e.as<IHostElementProperties>()->name(), "DEMO_TEMPORARY");
        }
        if (auto text = e.as<IHostTextElement>()) {
            EXPECT_EQ(rgb(text->symbol()->color()), (std::vector<int>{50, 50, 50}));
            EXPECT_EQ(text->symbol()->size(), 10);
        }
    }
}

} // namespace
} // namespace kolt::testing
