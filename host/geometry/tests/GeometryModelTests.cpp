// Points, envelopes, lines, polygons by addPoint, copies, transforms, enumeration, errors.
#include "TestShapes.h"

#include <cmath>

using namespace geomtest;

// Checks the behaviour of geometry objects purely through their interfaces. Each test builds its
// own shapes with hg factories or the geomtest helpers, reaches further interfaces of the same
// object through as<>, then changes or queries it and compares the outcome. No state passes
// between tests, so they can run in any order. Expected failures are wrapped in lambdas for
// errorOf, whose result is compared with an HRESULT. Much of the checking concerns ownership:
// which calls hand back copies and which change the object in place.
TEST(HostPoint, MeasureIsNaNUntilSetAndEmptyPointHasEmptyEnvelope) {
    auto p = hg::newPoint(3, 4);
    EXPECT_TRUE(std::isnan(p->m()));
    EXPECT_EQ(p->z(), 0);
    p->setM(12.5);
    EXPECT_EQ(p->m(), 12.5);

    auto e = hg::newPoint();
    EXPECT_TRUE(e->isEmpty());
    auto env = e->envelope();
    EXPECT_TRUE(env->isEmpty());
    EXPECT_EQ(env->xMin(), 0); // never NaN
    EXPECT_EQ(env->width(), 0);
}

TEST(HostPoint, ConstructAngleDistanceIsCounterClockwiseFromEast) {
    auto p = hg::newPoint();
    // The angle is in radians from the positive x axis, so a quarter turn and distance 2 from (1,
    // 1) lead to (1, 3). The cosine of M_PI / 2 is not exactly zero in doubles, hence the
    // tolerance.
    p->constructAngleDistance(hg::newPoint(1, 1), M_PI / 2, 2);
    EXPECT_NEAR(p->x(), 1, 1e-12);
    EXPECT_NEAR(p->y(), 3, 1e-12);
}

TEST(HostPoint, NonFiniteCoordinatesAreRejected) {
    auto p = hg::newPoint();
    EXPECT_EQ(errorOf([&] { p->putCoords(NAN, 1); }), E_INVALIDARG);
    EXPECT_EQ(errorOf([&] { p->putCoords(1, INFINITY); }), E_INVALIDARG);
    // A refused call must leave nothing behind: the finite 1 in either pair may not be stored, so
    // the point is still empty.
    EXPECT_TRUE(p->isEmpty());
}

TEST(HostEnvelope, ExpandByRatioScalesAboutCentreAndByOffsetsMovesEachSide) {
    auto e = hg::newEnvelope(0, 0, 10, 20);
    // With true the arguments are factors on width and height. Width 10 becomes 20 about x = 5,
    // giving -5..15; height 20 becomes 10 about y = 10, giving 5..15.
    e->expand(2, 0.5, true);
    EXPECT_DOUBLE_EQ(e->xMin(), -5);
    EXPECT_DOUBLE_EQ(e->xMax(), 15);
    EXPECT_DOUBLE_EQ(e->yMin(), 5);
    EXPECT_DOUBLE_EQ(e->yMax(), 15);

    auto f = hg::newEnvelope(0, 0, 10, 20);
    // With false the arguments are distances applied to both opposite sides, so the width grows by
    // twice the first one: 10 + 2 * 1 = 12.
    f->expand(1, 2, false);
    EXPECT_EQ(f->xMin(), -1);
    EXPECT_EQ(f->xMax(), 11);
    EXPECT_EQ(f->yMin(), -2);
    EXPECT_EQ(f->yMax(), 22);
    // The envelope is 12 wide by now, and taking 20 off each side would leave -28. That is an
    // error, not an inverted or empty envelope.
    EXPECT_EQ(errorOf([&] { f->expand(-20, 0, false); }), E_INVALIDARG);
}

TEST(HostEnvelope, UnionWithEmptyGivesTheOtherAndCornersAreCopies) {
    auto empty = hg::newEnvelope();
    // An empty envelope reports zeros as its bounds, but they must not take part in the union, or
    // xMin would come out as 0 here instead of 1.
    empty->unionWith(hg::newEnvelope(1, 2, 3, 4));
    EXPECT_FALSE(empty->isEmpty());
    EXPECT_EQ(empty->xMin(), 1);
    EXPECT_EQ(empty->yMax(), 4);

    auto e = hg::newEnvelope(0, 0, 10, 10);
    e->unionWith(hg::newEnvelope());
    EXPECT_EQ(e->xMax(), 10);

    auto ll = e->lowerLeft();
    ll->putCoords(-5, -5);
    EXPECT_EQ(e->xMin(), 0); // the corner was a copy
    // The setter does write to the envelope, unlike a change to a returned corner, and it leaves
    // the lower left side where it was.
    e->setUpperRight(hg::newPoint(20, 30));
    EXPECT_EQ(e->xMax(), 20);
    EXPECT_EQ(e->yMax(), 30);
    EXPECT_EQ(e->xMin(), 0);
}

TEST(HostGeometry, EnvelopeIsNewOnEveryCall) {
    auto poly = square(0, 0, 10);
    auto a = poly->envelope();
    // Were the envelope cached and shared, this would make the next call report an xMin of -5.
    a->expand(5, 5, false);
    auto b = poly->envelope();
    EXPECT_FALSE(host::com::sameObject(a.get(), b.get()));
    EXPECT_EQ(b->xMin(), 0);
}

TEST(HostLine, AngleIsAtan2WithEastExactlyZeroAndWestPi) {
    struct Row {
        double dx, dy, angle;
    } rows[] = {
        {1, 0, 0},        {0, 1, M_PI / 2},    {-1, 0, M_PI}, {0, -1, -M_PI / 2},
        {1, 1, M_PI / 4}, {-1, -1e-300, M_PI}, // a hair below west rounds to π, never -π
    };
    for (const Row& r : rows) {
        // Adding -1e-300 to 5 gives exactly 5, so the last row ends up as a line due west, and its
        // angle must come out as +π.
        auto l = hg::newLine(hg::newPoint(5, 5), hg::newPoint(5 + r.dx, 5 + r.dy));
        // East and west are compared exactly, since callers may test for these values; the slanted
        // and vertical directions get a rounding allowance.
        if (r.dy == 0 && r.dx > 0)
            EXPECT_EQ(l->angle(), 0.0);
        else if (r.dy == 0)
            EXPECT_EQ(l->angle(), M_PI);
        else
            EXPECT_NEAR(l->angle(), r.angle, 1e-15) << r.dx << "," << r.dy;
        EXPECT_GT(l->angle(), -M_PI - 1e-15);
        EXPECT_LE(l->angle(), M_PI);
    }
}

TEST(HostPolygon, AddPointKeepsOrderAndStartVertex) {
    // Mask order LL, UL, UR, LR: nothing reorders or closes it behind the caller's back.
    auto p = ring({{0, 0}, {0, 10}, {20, 10}, {20, 0}});
    EXPECT_EQ(coordsOf(p),
              (std::vector<std::pair<double, double>>{{0, 0}, {0, 10}, {20, 10}, {20, 0}}));
    // Closing repeats the start vertex at the end, which takes the count from 4 to 5. The ring
    // runs clockwise, yet its area is reported as positive 200.
    p->close();
    EXPECT_EQ(p.as<IHostPointCollection>()->pointCount(), 5);
    EXPECT_DOUBLE_EQ(p.as<IHostArea>()->area(), 200);
    auto c = p.as<IHostArea>()->centroid();
    EXPECT_NEAR(c->x(), 10, 1e-12);
    EXPECT_NEAR(c->y(), 5, 1e-12);
}

TEST(HostPolygon, RectangleIsLowerLeftUpperLeftUpperRightLowerRight) {
    // Unlike a ring built with addPoint, a rectangle comes already closed, with its first corner
    // repeated as the fifth point.
    auto r = hg::newRectangle(hg::newEnvelope(1, 2, 3, 4));
    EXPECT_EQ(coordsOf(r),
              (std::vector<std::pair<double, double>>{{1, 2}, {1, 4}, {3, 4}, {3, 2}, {1, 2}}));
}

TEST(HostPolygon, OneArcSegmentMakesATrueCircle) {
    auto c = circle(5, 5, 2);
    // The tight tolerance holds only if the area is computed from the arc itself; a ring of short
    // chords would fall short of 4π.
    EXPECT_NEAR(c.as<IHostArea>()->area(), M_PI * 4, 1e-12);
    EXPECT_NEAR(c->length(), 4 * M_PI, 1e-12);
    // The bounds must come from the extremes of the curve, 5 - 2 = 3 and 5 + 2 = 7, not merely
    // from the segment's end points.
    auto env = c->envelope();
    EXPECT_NEAR(env->xMin(), 3, 1e-12);
    EXPECT_NEAR(env->yMax(), 7, 1e-12);
    auto seg = c.as<IHostSegmentCollection>()->segment(0).as<IHostCircularArc>();
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->radius(), 2);
    // The sign of the central angle carries the turning direction, which does not matter here, so
    // only its size is compared.
    EXPECT_NEAR(std::fabs(seg->centralAngle()), 2 * M_PI, 1e-15);

    auto half = hg::newCircularArc();
    // The middle point decides which way the arc goes: passing through (0, 1) makes it the upper,
    // counter-clockwise half of the unit circle, of length π.
    half->constructThreePoints(hg::newPoint(1, 0), hg::newPoint(0, 1), hg::newPoint(-1, 0));
    EXPECT_NEAR(half->centre()->x(), 0, 1e-15);
    EXPECT_NEAR(half->radius(), 1, 1e-15);
    EXPECT_TRUE(half->isCounterClockwise());
    EXPECT_NEAR(half->length(), M_PI, 1e-12);
    // True makes 0.5 a fraction of the length, which is the top of the arc at y = 1. Read as a
    // distance, 0.5 would give y of about 0.48.
    EXPECT_NEAR(half->queryPoint(0, 0.5, true)->y(), 1, 1e-12);
    // Three points on one straight line have no circle through them.
    EXPECT_EQ(errorOf([&] {
                  half->constructThreePoints(hg::newPoint(0, 0), hg::newPoint(1, 1),
                                             hg::newPoint(2, 2));
              }),
              E_INVALIDARG);
}

TEST(HostCopy, CopyIsDeepAndAnswersTheSameInterfaces) {
    auto route = lRoute();
    auto copy = hg::copyAs<IHostPolyline>(route);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy.as<IHostMeasureAware>()->measureAware());
    EXPECT_TRUE(copy.as<IHostSegmentCollection>());
    // Moving only the copy shows that the two share no vertices. The move shifts x and y, while
    // the measure at the end stays 150.
    copy.as<IHostTransform>()->move(1000, 0);
    EXPECT_EQ(route->fromPoint()->x(), 0);
    EXPECT_EQ(copy->fromPoint()->x(), 1000);
    EXPECT_EQ(copy->toPoint()->m(), 150);

    // The spatial reference is shared, not copied.
    auto sr = hg::newUnknownSpatialReference();
    route->setSpatialReference(sr);
    // This compares the pointers, so the copy must hold the very same reference object. A point
    // derived from the curve carries it too.
    EXPECT_EQ(hg::copyAs<IHostGeometry>(route)->spatialReference(), sr);
    EXPECT_EQ(route->queryPoint(0, 10, false)->spatialReference(), sr);

    auto env = hg::copyAs<IHostEnvelope>(hg::newEnvelope(0, 0, 1, 1));
    ASSERT_TRUE(env);
    EXPECT_EQ(env->xMax(), 1);
}

TEST(HostTransform, RotateIsCounterClockwiseInPlace) {
    auto line = hg::newPolyline();
    line.as<IHostPointCollection>()->addPoint(hg::newPoint(1, 0));
    line.as<IHostPointCollection>()->addPoint(hg::newPoint(2, 0));
    // The quarter turn takes (2, 0) to (0, 2); a clockwise turn would give (0, -2). No result is
    // returned, because the line itself changes.
    line.as<IHostTransform>()->rotate(hg::newPoint(0, 0), M_PI / 2);
    auto p = line.as<IHostPointCollection>()->point(1);
    EXPECT_NEAR(p->x(), 0, 1e-12);
    EXPECT_NEAR(p->y(), 2, 1e-12);

    // An arc turns with its centre and stays an arc.
    auto c = circle(10, 0, 1);
    c.as<IHostTransform>()->rotate(hg::newPoint(0, 0), M_PI);
    auto arc = c.as<IHostSegmentCollection>()->segment(0).as<IHostCircularArc>();
    EXPECT_NEAR(arc->centre()->x(), -10, 1e-12);
    EXPECT_NEAR(c.as<IHostArea>()->area(), M_PI, 1e-12);
}

TEST(HostPointCollection, PointsAndEnumerationGiveCopiesPartByPart) {
    auto line = wkt<IHostPolyline>("MULTILINESTRING ((0 0, 1 0), (5 5, 6 6, 7 7))");
    auto pc = line.as<IHostPointCollection>();
    ASSERT_EQ(pc->pointCount(), 5);
    // Indices run on across parts, so index 2 is the first vertex of the second part. Writing to
    // the returned point must not reach the line.
    pc->point(2)->putCoords(99, 99);
    EXPECT_EQ(pc->point(2)->x(), 5);

    auto it = pc->vertices();
    std::vector<std::pair<int, int>> steps;
    // A null result ends the enumeration. Vertex numbers start again at 0 in each part, unlike the
    // running index of point().
    while (auto v = it->next())
        steps.push_back({v->part, v->vertex});
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}}));
    // Positioning works even after the enumeration has run out, and it places the cursor before
    // the given vertex, so the following next() returns that vertex itself.
    it->setAt(1, 1);
    EXPECT_EQ(it->next()->point->x(), 6);
    it->reset();
    EXPECT_EQ(it->next()->point->x(), 0);
    EXPECT_EQ(errorOf([&] { it->setAt(2, 0); }), E_INVALIDARG);
    EXPECT_EQ(errorOf([&] { pc->point(5); }), E_INVALIDARG);
    EXPECT_EQ(errorOf([&] { pc->point(-1); }), E_INVALIDARG);
}

TEST(HostPointCollection, AddPointCopiesThePoint) {
    auto p = hg::newPoint(1, 1);
    auto line = hg::newPolyline();
    line.as<IHostPointCollection>()->addPoint(p);
    p->putCoords(50, 50);
    EXPECT_EQ(line.as<IHostPointCollection>()->point(0)->x(), 1);
}

TEST(HostCurve, FromAndToOnAnEmptyPolylineMakeATwoPointLine) {
    auto line = hg::newPolyline();
    // With no vertex to move, each setter adds one. The line from (1, 2) to (4, 6) spans 3 by 4,
    // hence the length 5.
    line->setFromPoint(hg::newPoint(1, 2));
    line->setToPoint(hg::newPoint(4, 6));
    EXPECT_EQ(line.as<IHostPointCollection>()->pointCount(), 2);
    EXPECT_DOUBLE_EQ(line->length(), 5);
    EXPECT_EQ(line->fromPoint()->x(), 1);
    EXPECT_EQ(line->toPoint()->y(), 6);
}

TEST(HostCurve, FromAndToMoveTheEndsOfTheFirstAndLastParts) {
    auto line = wkt<IHostPolyline>("MULTILINESTRING ((0 0, 1 0), (5 5, 6 6, 7 7))");
    // Where vertices exist they are replaced, so the count stays 5. The inner ends (1, 0) and (5,
    // 5) belong to neither end of the whole curve and stay put.
    line->setFromPoint(hg::newPoint(-1, 0));
    line->setToPoint(hg::newPoint(8, 8));
    auto pc = line.as<IHostPointCollection>();
    const double expected[][2] = {{-1, 0}, {1, 0}, {5, 5}, {6, 6}, {8, 8}};
    ASSERT_EQ(pc->pointCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pc->point(i)->x(), expected[i][0]) << i;
        EXPECT_EQ(pc->point(i)->y(), expected[i][1]) << i;
    }

    // On a one-point curve the from point goes before it.
    auto one = hg::newPolyline();
    one->setToPoint(hg::newPoint(4, 6));
    // The single vertex already serves as the to point, so it must be kept. Overwriting it would
    // leave one point and no length.
    one->setFromPoint(hg::newPoint(1, 2));
    EXPECT_EQ(one->fromPoint()->x(), 1);
    EXPECT_EQ(one->toPoint()->x(), 4);
    EXPECT_DOUBLE_EQ(one->length(), 5);
}

TEST(HostGeometryCollection, PartsAndSegmentsReadOneByOne) {
    auto poly =
        wkt<IHostPolygon>("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))");
    auto gc = poly.as<IHostGeometryCollection>();
    ASSERT_EQ(gc->geometryCount(), 2);
    EXPECT_EQ(poly->exteriorRingCount(), 1);
    // The hole is subtracted, 100 - 4 = 96, but read as a part below it becomes a polygon of its
    // own with a positive area of 4.
    EXPECT_DOUBLE_EQ(poly.as<IHostArea>()->area(), 96);
    auto hole = gc->geometry(1).as<IHostPolygon>();
    ASSERT_TRUE(hole);
    EXPECT_DOUBLE_EQ(hole.as<IHostArea>()->area(), 4);
    EXPECT_EQ(poly.as<IHostSegmentCollection>()->segmentCount(), 8);
    // Segments are numbered through all rings: the outer ring has 0 to 3, so 4 is the hole's first
    // side, starting at (2, 2).
    auto seg = poly.as<IHostSegmentCollection>()->segment(4).as<IHostLine>();
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->fromPoint()->x(), 2);

    auto mp = wkt<IHostMultipoint>("MULTIPOINT ((1 1), (2 2))");
    ASSERT_EQ(mp.as<IHostGeometryCollection>()->geometryCount(), 2);
    EXPECT_EQ(mp.as<IHostGeometryCollection>()->geometry(1).as<IHostPoint>()->x(), 2);
}

TEST(HostGeometry, ForeignAndNullArgumentsAreClearErrors) {
    auto poly = square(0, 0, 1);
    auto ops = poly.as<IHostGeometryOps>();
    EXPECT_EQ(errorOf([&] { ops->intersects(nullptr); }), E_POINTER);
    // Dimensions are codes, with 1, 2 and 4 used for points, lines and areas elsewhere in these
    // tests. A 3 is refused and not taken as points and lines together.
    EXPECT_EQ(errorOf([&] { ops->intersect(square(0, 0, 1), 3); }), E_INVALIDARG);
    EXPECT_EQ(errorOf([&] { ops->relation(square(0, 0, 1), 2); }), E_INVALIDARG);
    // The arguments are valid here; the empty curve simply has no point to give, so the code
    // differs from that for a bad argument.
    EXPECT_EQ(errorOf([&] { hg::newPolyline()->queryPoint(0, 1, false); }), E_FAIL);
}

TEST(HostGeometry, EachKindAnswersItsInterfaces) {
    // The ComPtr takes the reference that a successful QueryInterface adds and releases it on
    // return, so asking does not leak.
    auto answers = [](const ComPtr<IHostGeometry>& g, const IID& iid) {
        ComPtr<IUnknown> u;
        return g->QueryInterface(iid, u.putVoid()) == S_OK;
    };
    const IID common[] = {IHostGeometry::iid, IHostCopy::iid, IHostTransform::iid};
    // Columns: ops, curve, points, segments, parts, measures, area, polygon, polyline.
    const IID optional[] = {IHostGeometryOps::iid,
                            IHostCurve::iid,
                            IHostPointCollection::iid,
                            IHostSegmentCollection::iid,
                            IHostGeometryCollection::iid,
                            IHostMeasureAware::iid,
                            IHostArea::iid,
                            IHostPolygon::iid,
                            IHostPolyline::iid};
    // Each character of expected answers for the entry of optional at the same index. A new
    // interface therefore needs a new character in every row, in the same position.
    struct Row {
        ComPtr<IHostGeometry> g;
        int type;
        const char* expected;
    } rows[] = {
        {hg::newPolygon(), hg::geometryPolygon, "111111110"},
        {hg::newPolyline(), hg::geometryPolyline, "111111001"},
        {hg::newPoint(1, 1), hg::geometryPoint, "100000000"},
        {hg::newEnvelope(0, 0, 1, 1), hg::geometryEnvelope, "000000100"},
        {hg::newMultipoint(), hg::geometryMultipoint, "101011000"},
        {hg::newLine(), hg::geometryLine, "110000000"},
        {hg::newCircularArc(), hg::geometryCircularArc, "110000000"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        // The copy goes through the same checks as its source, so copying may neither change the
        // type nor lose or gain an interface.
        auto c = hg::copyAs<IHostGeometry>(r.g);
        ASSERT_TRUE(c);
        for (const ComPtr<IHostGeometry>& g : {r.g, c}) {
            EXPECT_EQ(g->geometryType(), r.type);
            for (const IID& iid : common)
                EXPECT_TRUE(answers(g, iid));
            // Zeros are checked as strictly as ones: an envelope must offer its area, for
            // instance, but refuse the geometry operations.
            for (size_t i = 0; i < std::size(optional); ++i)
                EXPECT_EQ(answers(g, optional[i]), r.expected[i] == '1') << "column " << i;
        }
    }
}
