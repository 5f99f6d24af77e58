// Long curves answer nearest-point, nearest-vertex and crossing queries from an index over
// their segments; the answers must be those of a plain pass over every segment.
#include "TestShapes.h"

#include <cmath>
#include <random>

using namespace geomtest;

namespace {

// A wiggly measured route of n vertices that doubles back on itself now and then, so
// many segments lie near any point and equal distances occur.
ComPtr<IHostPolyline> wigglyRoute(int n) {
    auto line = hg::newPolyline();
    line.as<IHostMeasureAware>()->setMeasureAware(true);
    auto pc = line.as<IHostPointCollection>();
    for (int i = 0; i < n; ++i) {
        // The sine term changes by at most 1.6 between neighbours, so x gains 1.4 to 4.6 per
        // vertex; 1200 vertices end near x = 3567.
        double x = i * 3.0 + 40 * std::sin(i / 25.0);
        // Vertices 0 to 24 stay, 25 to 49 are lifted by 15, and so on, which puts a steep step
        // between runs. y stays within -30 and 45, and the circle test depends on that range.
        double y = 30 * std::sin(i / 7.0) + (i % 50 < 25 ? 0 : 15);
        pc->addPoint(hg::newPoint(x, y, i * 10.0));
    }
    return line;
}

struct Nearest {
    // An infinite start lets the first segment win whatever its distance; a route without segments
    // keeps it.
    double dist = INFINITY, along = 0;
};

// Each segment on its own, as a line, in order; the earliest of equal distances wins.
Nearest plainNearest(const ComPtr<IHostPolyline>& route, const ComPtr<IHostPoint>& p) {
    auto pc = route.as<IHostPointCollection>();
    Nearest best;
    double start = 0;
    for (int i = 0; i + 1 < pc->pointCount(); ++i) {
        auto seg = hg::newLine(pc->point(i), pc->point(i + 1));
        auto r = seg->queryPointAndDistance(host::geometry::extensionNone, p, false);
        // Strict comparison is what keeps the earlier segment on a tie. The hit is measured along
        // its own segment, so the length of all earlier segments is added: 2 along a segment that
        // starts at 50 gives 52.
        if (r.from < best.dist)
            best = {r.from, start + r.along};
        // Must follow the comparison, since start has to exclude the current segment while its hit
        // is placed.
        start += seg->length();
    }
    return best;
}

} // namespace

TEST(SegmentIndex, NearestPointAndVertexAgreeWithAPlainPass) {
    auto route = wigglyRoute(1200);
    auto curve = route.as<IHostCurve>();
    auto pc = route.as<IHostPointCollection>();
    auto search = route.as<IHostVertexSearch>();
    ASSERT_TRUE(search);
    // The fixed seed repeats the same points on each run, so the k printed on failure identifies a
    // point that can be queried again.
    std::mt19937 rng(7);
    // The ranges reach past both ends of the route and above and below it, so hits on the end
    // vertices are covered too.
    std::uniform_real_distribution<double> xs(-100, 3700), ys(-80, 120);
    for (int k = 0; k < 120; ++k) {
        auto p = hg::newPoint(xs(rng), ys(rng));
        Nearest want = plainNearest(route, p);
        auto got = curve->queryPointAndDistance(host::geometry::extensionNone, p, false);
        ASSERT_NEAR(got.from, want.dist, 1e-9) << k;
        // Also checks the tie rule: another segment at the same distance would pass the line above
        // but lie elsewhere along the route. The looser tolerance leaves room for rounding in a
        // sum of up to 1199 lengths.
        ASSERT_NEAR(got.along, want.along, 1e-6) << k;

        int wantVertex = -1;
        double wantD2 = INFINITY;
        for (int i = 0; i < pc->pointCount(); ++i) {
            auto v = pc->point(i);
            double d2 =
                (v->x() - p->x()) * (v->x() - p->x()) + (v->y() - p->y()) * (v->y() - p->y());
            if (d2 < wantD2) {
                wantD2 = d2;
                wantVertex = i;
            }
        }
        // No squared distance is negative, so an output left unwritten fails the comparison below.
        double d2 = -1;
        ASSERT_EQ(search->nearestVertex(p->x(), p->y(), &d2), wantVertex) << k;
        // Compared exactly, so the search must work out the squared distance with the same
        // rounding as the loop above.
        ASSERT_EQ(d2, wantD2);
    }
}

TEST(SegmentIndex, EqualDistancesKeepTheEarlierVertex) {
    auto route = hg::newPolyline();
    auto pc = route.as<IHostPointCollection>();
    // The polyline stays open: four vertices, three segments, and no segment from the last corner
    // back to the first.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        pc->addPoint(hg::newPoint(x, y));
    auto search = route.as<IHostVertexSearch>();
    EXPECT_EQ(search->nearestVertex(5, 0, nullptr), 0);  // halfway between 0 and 1
    EXPECT_EQ(search->nearestVertex(5, 5, nullptr), 0);  // all four equally far
    EXPECT_EQ(search->nearestVertex(10, 6, nullptr), 2); // nearer to 2 than to 1
    // A curve without vertices answers -1 rather than failing.
    EXPECT_EQ(hg::newPolyline().as<IHostVertexSearch>()->nearestVertex(0, 0, nullptr), -1);
}

TEST(SegmentIndex, CircleCrossingsAgreeWithEverySegmentAlone) {
    auto route = wigglyRoute(2000);
    auto ops = route.as<IHostGeometryOps>();
    auto pc = route.as<IHostPointCollection>();
    // Each circle reaches from y = -50 to 70, beyond the route's -30 to 45, and the route starts
    // and ends outside it. The route therefore has to enter and leave, giving at least the two
    // crossings asserted below.
    for (double cx : {150.0, 2000.0, 5800.0}) {
        auto circle = hg::newCircularArc();
        circle->constructCircle(hg::newPoint(cx, 10), 60, false);
        auto disc = hg::newPolygon();
        disc.as<IHostSegmentCollection>()->addSegment(circle.as<IHostSegment>());

        auto got = ops->intersect(disc.as<IHostGeometry>(), host::geometry::intersectPoints)
                       .as<IHostPointCollection>();
        // The same crossings from the segments one by one, in route order, a crossing at
        // a shared vertex counted once.
        std::vector<std::pair<double, double>> want;
        for (int i = 0; i + 1 < pc->pointCount(); ++i) {
            // A route of a single segment leaves nothing to choose between, so the expected
            // crossings do not depend on finding the right segments.
            auto seg = hg::newPolyline();
            seg.as<IHostPointCollection>()->addPoint(pc->point(i));
            seg.as<IHostPointCollection>()->addPoint(pc->point(i + 1));
            auto hits = seg.as<IHostGeometryOps>()
                            ->intersect(disc.as<IHostGeometry>(), host::geometry::intersectPoints)
                            .as<IHostPointCollection>();
            for (int h = 0; h < hits->pointCount(); ++h) {
                auto q = hits->point(h);
                // Looking at the last kept point is enough: a crossing at a shared vertex is
                // reported by the end of one segment and the start of the next, so the two copies
                // are neighbours.
                if (want.empty() ||
                    std::hypot(want.back().first - q->x(), want.back().second - q->y()) > 1e-6)
                    want.push_back({q->x(), q->y()});
            }
        }
        ASSERT_GE(want.size(), 2u) << cx;
        // Stops the test on a mismatch, because the loop below indexes both results by the
        // expected count.
        ASSERT_EQ(got->pointCount(), int(want.size())) << cx;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got->point(int(i))->x(), want[i].first, 1e-6);
            EXPECT_NEAR(got->point(int(i))->y(), want[i].second, 1e-6);
        }
        // The other way round: ordered along the circle, the same points.
        auto back = disc.as<IHostGeometryOps>()
                        ->intersect(route.as<IHostGeometry>(), host::geometry::intersectPoints)
                        .as<IHostPointCollection>();
        EXPECT_EQ(back->pointCount(), int(want.size()));
    }
}

TEST(SegmentIndex, AChangedCurveAnswersFromItsNewShape) {
    auto route = wigglyRoute(200);
    auto curve = route.as<IHostCurve>();
    auto p = hg::newPoint(100, 500);
    // Asked before the edit, so that an index built for the old shape would be exposed by the
    // queries that follow.
    double before = curve->queryPointAndDistance(host::geometry::extensionNone, p, false).from;
    route.as<IHostPointCollection>()->updatePoint(30, hg::newPoint(100, 499));
    EXPECT_NEAR(curve->queryPointAndDistance(host::geometry::extensionNone, p, false).from, 1,
                1e-12);
    // Lifts the moved vertex from (100, 499) to (100, 500), exactly onto the query point.
    route.as<IHostTransform>()->move(0, 1);
    EXPECT_NEAR(curve->queryPointAndDistance(host::geometry::extensionNone, p, false).from, 0,
                1e-12);
    EXPECT_GT(before, 100);
    double length = curve->length();
    route.as<IHostPointCollection>()->addPoint(hg::newPoint(10000, 0));
    EXPECT_GT(curve->length(), length + 100);
    // The route had vertices 0 to 199, so the appended one is 200.
    EXPECT_EQ(route.as<IHostVertexSearch>()->nearestVertex(10000, 1, nullptr), 200);
}
