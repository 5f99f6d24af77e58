// Curve queries on an L-shaped measured route and on true circles: points along with and
// without extension, nearest point with side, tangents, sub-curves, reversal and union.
#include "TestShapes.h"

#include <cmath>

using namespace geomtest;

// Expected answer of one queryPoint call. With asRatio set, distance is a fraction of the whole
// length, so 0.5 on the 150-long route means 75 and 1.1 means 165.
struct AlongCase {
    int extension;
    double distance;
    bool asRatio;
    double x, y, m; // m NaN: absent
};

TEST(CurveQueryPoint, AlongTheRouteWithAndWithoutExtension) {
    auto route = lRoute();
    const AlongCase rows[] = {
        {0, 50, false, 50, 0, 50},     {0, 100, false, 100, 0, 100},  {0, 125, false, 100, 25, 125},
        {0, 0.5, true, 75, 0, 75},     {0, 1, true, 100, 50, 150},    {0, -10, false, 0, 0, 0},
        {0, 160, false, 100, 50, 150}, {1, -10, false, -10, 0, NAN},  {4, -10, false, 0, 0, 0},
        {4, 160, false, 100, 60, NAN}, {1, 160, false, 100, 50, 150}, {5, -0.1, true, -15, 0, NAN},
        {5, 1.1, true, 100, 65, NAN},
    };
    // Without an extension at the end concerned, the distance is clamped: -10 gives the start with
    // its measure 0, and extension 4 changes nothing there because it opens the far end only. With
    // extension 1 the same -10 runs on to (-10, 0), where no measure exists.
    for (const AlongCase& r : rows) {
        SCOPED_TRACE(::testing::Message() << "ext " << r.extension << " d " << r.distance);
        auto p = route->queryPoint(r.extension, r.distance, r.asRatio);
        EXPECT_NEAR(p->x(), r.x, 1e-9);
        EXPECT_NEAR(p->y(), r.y, 1e-9);
        // NaN compares unequal even to itself, so an absent measure needs isnan; EXPECT_NEAR would
        // fail on it.
        if (std::isnan(r.m))
            EXPECT_TRUE(std::isnan(p->m()));
        else
            EXPECT_NEAR(p->m(), r.m, 1e-9);

        // constructAlong fills a point the caller already holds, and must land where queryPoint
        // does for the same arguments.
        auto q = hg::newPoint();
        q->constructAlong(route, r.extension, r.distance, r.asRatio);
        EXPECT_NEAR(q->x(), r.x, 1e-9);
    }
}

// px, py is the point asked about; x, y is the nearest point on the curve, along its distance from
// the start, and from the gap between the two.
struct NearestCase {
    int extension;
    double px, py;
    double x, y, along, from;
    bool right;
};

TEST(CurveQueryPointAndDistance, NearestPointDistanceAlongAndSide) {
    auto route = lRoute();
    const NearestCase rows[] = {
        {0, 50, 10, 50, 0, 50, 10, false},
        {0, 50, -10, 50, 0, 50, 10, true},
        {0, 110, 25, 100, 25, 125, 10, true},
        {0, 90, 25, 100, 25, 125, 10, false},
        {0, -10, 5, 0, 0, 0, std::hypot(10, 5), false},
        {1, -10, 5, -10, 0, -10, 5, false},
        {4, 103, 60, 100, 60, 160, 3, true},
        {0, 100, 50, 100, 50, 150, 0, false},
    };
    // Sides are seen in the direction of travel: the first leg runs east, so (50, 10) is on the
    // left, and the second runs north, so (110, 25) is on the right. A point on the curve itself
    // reports false. With the start extended, along goes negative: (-10, 5) projects to -10 at a
    // gap of 5, while without extension the nearest point is the start, hypot(10, 5) away.
    for (const NearestCase& r : rows) {
        SCOPED_TRACE(::testing::Message() << "at " << r.px << "," << r.py);
        auto res = route->queryPointAndDistance(r.extension, hg::newPoint(r.px, r.py), false);
        EXPECT_NEAR(res.nearest->x(), r.x, 1e-9);
        EXPECT_NEAR(res.nearest->y(), r.y, 1e-9);
        EXPECT_NEAR(res.along, r.along, 1e-9);
        EXPECT_NEAR(res.from, r.from, 1e-9);
        EXPECT_EQ(res.rightSide, r.right);
    }
    // The route's end as a ratio is exactly 1.
    EXPECT_EQ(route->queryPointAndDistance(0, hg::newPoint(100, 50), true).along, 1.0);
}

TEST(CurveQueryTangent, LineFromThePointInTheCurvesDirection) {
    auto route = lRoute();
    struct Row {
        int extension;
        double d;
        bool ratio;
        double x0, y0, x1, y1;
    } rows[] = {
        {0, 50, false, 50, 0, 60, 0},
        {0, 100, false, 100, 0, 110, 0}, // at a vertex: the segment ending there
        {4, 1, true, 100, 50, 100, 60},
        {4, 160, false, 100, 60, 100, 70},
        {1, -5, false, -5, 0, 5, 0},
    };
    // The tangent starts at the queried point instead of being centred on it, and its length is
    // the last argument. On an extended end it starts out there too: distance 160 begins at (100,
    // 60), 10 past the route's end.
    for (const auto& r : rows) {
        auto t = route->queryTangent(r.extension, r.d, r.ratio, 10);
        EXPECT_NEAR(t->fromPoint()->x(), r.x0, 1e-9);
        EXPECT_NEAR(t->fromPoint()->y(), r.y0, 1e-9);
        EXPECT_NEAR(t->toPoint()->x(), r.x1, 1e-9);
        EXPECT_NEAR(t->toPoint()->y(), r.y1, 1e-9);
        EXPECT_NEAR(t->length(), 10, 1e-9);
    }
}

TEST(CurveSubcurve, StretchBetweenDistancesWithMeasuresInEitherOrder) {
    auto route = lRoute();
    // The three rows name one stretch, since 0.2 and 0.8 of 150 are 30 and 120. Swapped distances
    // are put in order and do not reverse the result, so one set of expectations serves them.
    for (auto [d1, d2, ratio] : {std::tuple{30.0, 120.0, false}, std::tuple{120.0, 30.0, false},
                                 std::tuple{0.2, 0.8, true}}) {
        auto sub = route->subcurve(d1, d2, ratio);
        // The points are the cut at (30, 0), the route's own corner and the cut at (100, 20). The
        // corner keeps its stored measure exactly; the cuts get interpolated ones, hence the
        // tolerance.
        auto pc = sub.as<IHostPointCollection>();
        ASSERT_EQ(pc->pointCount(), 3);
        EXPECT_NEAR(pc->point(0)->x(), 30, 1e-9);
        EXPECT_NEAR(pc->point(0)->m(), 30, 1e-9);
        EXPECT_EQ(pc->point(1)->m(), 100);
        EXPECT_NEAR(pc->point(2)->y(), 20, 1e-9);
        EXPECT_NEAR(pc->point(2)->m(), 120, 1e-9);
        EXPECT_NEAR(sub->length(), 90, 1e-9);
        EXPECT_TRUE(sub.as<IHostMeasureAware>()->measureAware());
    }
    // A stretch of no length gives an empty curve, not an error or a single-point line.
    EXPECT_TRUE(route->subcurve(40, 40, false)->isEmpty());
    // Clamped to the curve.
    EXPECT_NEAR(route->subcurve(-50, 500, false)->length(), 150, 1e-9);
}

TEST(CurveSubcurve, ArcsStayArcs) {
    auto c = circle(0, 0, 10, true);
    // The circle starts at its east point (10, 0), so a counterclockwise quarter ends at (0, 10)
    // with a positive central angle. Had the arc been turned into short chords, the cast to
    // IHostCircularArc below would yield nothing.
    auto quarter = c->subcurve(0, 0.25, true);
    auto seg = quarter.as<IHostSegmentCollection>()->segment(0).as<IHostCircularArc>();
    ASSERT_TRUE(seg);
    EXPECT_NEAR(seg->centralAngle(), M_PI / 2, 1e-12);
    EXPECT_NEAR(quarter->toPoint()->x(), 0, 1e-9);
    EXPECT_NEAR(quarter->toPoint()->y(), 10, 1e-9);
}

TEST(CurveReverseOrientation, InPlaceWithMeasuresKeptOnTheirVertices) {
    auto route = lRoute();
    // A second reference to the same object: reading the coordinates through it shows that the
    // reversal changed the object itself and not a copy.
    ComPtr<IHostPolyline> same = route;
    route->reverseOrientation();
    EXPECT_EQ(coordsOf(same),
              (std::vector<std::pair<double, double>>{{100, 50}, {100, 0}, {0, 0}}));
    auto pc = route.as<IHostPointCollection>();
    EXPECT_EQ(pc->point(0)->m(), 150);
    EXPECT_EQ(pc->point(2)->m(), 0);
    EXPECT_TRUE(route.as<IHostMeasureAware>()->measureAware());
    // Distances now count from (100, 50), so 25 along is (100, 25). Its measure is still 125,
    // which means measures fall as distance grows.
    auto p = route->queryPoint(0, 25, false);
    EXPECT_EQ(p->y(), 25);
    EXPECT_EQ(p->m(), 125);

    // Parts run the other way too, so distance 0 is the old end of the last part.
    auto two = wkt<IHostPolyline>("MULTILINESTRING ((0 0, 1 0), (5 0, 6 0))");
    // Turning the parts without swapping their order would leave x = 1 at the start and 5 at the
    // end.
    two->reverseOrientation();
    EXPECT_EQ(two->fromPoint()->x(), 6);
    EXPECT_EQ(two->toPoint()->x(), 0);
}

TEST(PolylineUnion, TouchingPartsJoinKeepingTheFirstDirectionAndMeasures) {
    struct Row {
        const char* first;
        const char* second;
        const char* expected;
    } rows[] = {
        {"LINESTRING M (0 0 0, 10 0 10)", "LINESTRING M (10 0 10, 20 0 20)",
         "LINESTRING M (0 0 0, 10 0 10, 20 0 20)"},
        // the second part runs the other way: it is turned, the first keeps its direction
        {"LINESTRING M (0 0 0, 10 0 10)", "LINESTRING M (20 0 20, 10 0 10)",
         "LINESTRING M (0 0 0, 10 0 10, 20 0 20)"},
        // the second part ends where the first starts: put in front
        {"LINESTRING M (0 0 0, 10 0 10)", "LINESTRING M (-10 0 -10, 0 0 0)",
         "LINESTRING M (-10 0 -10, 0 0 0, 10 0 10)"},
        {"LINESTRING M (10 0 10, 0 0 0)", "LINESTRING M (-10 0 -10, 0 0 0)",
         "LINESTRING M (10 0 10, 0 0 0, -10 0 -10)"},
        // both start at one point: the second is turned and put in front
        {"LINESTRING M (0 0 0, 10 0 10)", "LINESTRING M (0 0 0, -10 0 -10)",
         "LINESTRING M (-10 0 -10, 0 0 0, 10 0 10)"},
        // apart: two parts in order
        {"LINESTRING M (0 0 0, 10 0 10)", "LINESTRING M (50 0 50, 60 0 60)",
         "MULTILINESTRING M ((0 0 0, 10 0 10), (50 0 50, 60 0 60))"},
        {"LINESTRING M EMPTY", "LINESTRING M (1 1 1, 2 2 2)", "LINESTRING M (1 1 1, 2 2 2)"},
        // an empty measured route joined with an unmeasured feature stays measure-aware
        {"LINESTRING M EMPTY", "LINESTRING (1 1, 2 2)", "LINESTRING M (1 1 nan, 2 2 nan)"},
    };
    // Comparing the text checks vertex order, number of parts and measures together, so a join at
    // the right place but in the wrong direction still fails.
    for (const Row& r : rows) {
        auto a = wkt<IHostGeometryOps>(r.first);
        auto u = a->unionWith(wkt(r.second));
        EXPECT_EQ(wktOf(u), r.expected) << r.first << " + " << r.second;
        EXPECT_TRUE(u.as<IHostPolyline>());
    }
}

TEST(LineCircleCrossing, RouteEndingOnTheCircleGivesExactlyTheWholeLength) {
    // (40, 50) lies exactly 50 from (10, 10).
    auto route = wkt<IHostPolyline>("LINESTRING (10 10, 40 10, 40 50)");
    // Only the end can meet the circle: the route starts at the centre and its corner (40, 10) is
    // 30 away, while the end is offset by (30, 40), a 3-4-5 triangle of 50.
    auto crossings = route.as<IHostGeometryOps>()->intersect(circle(10, 10, 50), 1);
    auto pc = crossings.as<IHostPointCollection>();
    ASSERT_TRUE(pc);
    ASSERT_EQ(pc->pointCount(), 1);
    auto at = route->queryPointAndDistance(0, pc->point(0), true);
    // Compared without tolerance on purpose: a loop that runs while the percentage is below 100,
    // like the page walk below, would take an extra turn on 99.999999.
    EXPECT_EQ(at.along * 100, 100.0);

    // Crossing in the middle of a leg, and where the tangent at the end leaves a circle.
    auto through = wkt<IHostPolyline>("LINESTRING (0 0, 10 0)");
    auto mid = through.as<IHostGeometryOps>()->intersect(circle(0, 0, 5), 1);
    ASSERT_EQ(mid.as<IHostPointCollection>()->pointCount(), 1);
    EXPECT_EQ(mid.as<IHostPointCollection>()->point(0)->x(), 5);

    auto inside = wkt<IHostPolyline>("LINESTRING (0 0, 3 0)");
    // From (3, 0) the tangent of length 11 reaches (14, 0), beyond the circle, so it crosses once,
    // at (10, 0).
    auto tangent = inside->queryTangent(4, 1, true, 11);
    auto t = hg::newPolyline();
    t->setFromPoint(tangent->fromPoint());
    t->setToPoint(tangent->toPoint());
    auto leave = t.as<IHostGeometryOps>()->intersect(circle(0, 0, 10), 1);
    ASSERT_EQ(leave.as<IHostPointCollection>()->pointCount(), 1);
    EXPECT_NEAR(leave.as<IHostPointCollection>()->point(0)->x(), 10, 1e-12);
}

TEST(LineCircleCrossing, CrossingsOfARouteThroughACircleInRouteOrder) {
    auto route = wkt<IHostPolyline>("LINESTRING (-20 1, 20 1)");
    // The circle runs counterclockwise from its east point and would meet the right-hand crossing
    // first. Expecting -x first shows that the order follows the line. At height 1 the crossings
    // lie at x = ±sqrt(100 - 1).
    auto pts = route.as<IHostGeometryOps>()->intersect(circle(0, 0, 10, true), 1);
    auto pc = pts.as<IHostPointCollection>();
    ASSERT_EQ(pc->pointCount(), 2);
    double x = std::sqrt(99.0);
    EXPECT_NEAR(pc->point(0)->x(), -x, 1e-12);
    EXPECT_NEAR(pc->point(1)->x(), x, 1e-12);
    EXPECT_NEAR(pc->point(0)->y(), 1, 1e-12);
}

TEST(CurveDistances, RunOverAllPartsWithoutCountingTheGaps) {
    // Two parts of 10 with a gap of 10 between them: distance 15 is 5 into the second part, x =
    // 25, and 0.75 of the length 20 is the same place.
    auto two = wkt<IHostPolyline>("MULTILINESTRING ((0 0, 10 0), (20 0, 30 0))");
    EXPECT_DOUBLE_EQ(two->length(), 20);
    EXPECT_EQ(two->queryPoint(0, 15, false)->x(), 25);
    EXPECT_EQ(two->queryPoint(0, 0.75, true)->x(), 25);
    auto at = two->queryPointAndDistance(0, hg::newPoint(22, 3), false);
    EXPECT_DOUBLE_EQ(at.along, 12);
    EXPECT_DOUBLE_EQ(at.from, 3);
    // The stretch spans the gap, so it stays in two parts; joining them would add a piece that is
    // not on the curve.
    auto sub = two->subcurve(5, 15, false);
    EXPECT_EQ(wktOf(sub), "MULTILINESTRING ((5 0, 10 0), (20 0, 25 0))");
}

TEST(CurveQueryPointAndDistance, SideOfATrueCircleFollowsItsDirection) {
    // Counterclockwise travel has the interior on its left, clockwise on its right, so both sides
    // flip with the direction. The distance to the north point flips too: a quarter of the
    // circumference 20π is 5π one way, and the other way round it is 15π.
    for (bool ccw : {true, false}) {
        auto c = circle(0, 0, 10, ccw);
        auto inside = c->queryPointAndDistance(0, hg::newPoint(0, 5), false);
        auto outside = c->queryPointAndDistance(0, hg::newPoint(0, 15), false);
        EXPECT_EQ(inside.rightSide, !ccw);
        EXPECT_EQ(outside.rightSide, ccw);
        EXPECT_NEAR(inside.from, 5, 1e-12);
        EXPECT_NEAR(outside.nearest->y(), 10, 1e-12);
        // A quarter of the way round from the east point.
        EXPECT_NEAR(inside.along, ccw ? 5 * M_PI : 15 * M_PI, 1e-9);
    }
}

TEST(LineCircleCrossing, PageWalkAlongARouteWithVerticesOnEveryCircle) {
    // Pages of width 20 along a route with a vertex every 10: every circle meets the route
    // exactly at vertices, each of which must count once, and the last page ends at 100 %.
    auto route = hg::newPolyline();
    // The route is 100 long, so percentages equal x, and the measures do as well.
    for (int x = 0; x <= 100; x += 10)
        route.as<IHostPointCollection>()->addPoint(hg::newPoint(x, 0, x));
    auto start = route->fromPoint();
    double prev = -1, pct = 0;
    std::vector<double> pages;
    // The page limit ends the loop should the percentage stop advancing.
    while (pct < 100 && pages.size() < 10) {
        auto crossings =
            route.as<IHostGeometryOps>()->intersect(circle(start->x(), start->y(), 20), 1);
        auto pc = crossings.as<IHostPointCollection>();
        ASSERT_GE(pc->pointCount(), 1);
        // Two at most, one behind the centre and one ahead. A vertex belongs to two segments, so a
        // contact there would raise the count if it were not merged.
        ASSERT_LE(pc->pointCount(), 2);
        // Starts above 100 so that a contact at exactly 100 % still passes p < best.
        double best = 102;
        ComPtr<IHostPoint> next;
        for (int i = 0; i < pc->pointCount(); ++i) {
            double p = route->queryPointAndDistance(0, pc->point(i), true).along * 100;
            // Takes the nearest contact ahead. From the centre at 20 the circle meets the route at
            // 0 and 40; 0 is not above 20.02, so 40 wins. The factor keeps a contact that differs
            // from the previous one by rounding alone from being chosen again.
            if (p > prev * 1.001 && p < best) {
                best = p;
                next = pc->point(i);
            }
        }
        // Fails if no contact lies ahead, as would happen if the last page came out just under 100
        // % and the loop went round once more.
        ASSERT_TRUE(next);
        pct = best;
        pages.push_back(pct);
        prev = pct;
        start = next;
    }
    EXPECT_EQ(pages, (std::vector<double>{20, 40, 60, 80, 100}));
}
