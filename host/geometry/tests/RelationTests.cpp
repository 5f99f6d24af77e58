// Spatial relations and overlay: a 3x3 tile grid's neighbours, intersections by dimension,
// differences and unions, prepared relations, and shapes that are not valid.
#include "TestShapes.h"

#include <cmath>

using namespace geomtest;

namespace {

// Indices of the tiles that relate to tile `of` by relation code `rel`.
std::vector<int> neighbours(const std::vector<ComPtr<IHostPolygon>>& tiles, int of, int rel) {
    std::vector<int> out;
    auto ops = tiles[of].as<IHostGeometryOps>();
    for (int i = 0; i < int(tiles.size()); ++i)
        if (i != of && ops->relation(tiles[i], rel))
            out.push_back(i);
    return out;
}

} // namespace

TEST(TileGrid, NeighboursByTouchesAndByIntersects) {
    // Exact tiles, tiles overlapping by rounding, and tiles with a rounding gap all agree.
    for (double slack : {0.0, 1e-8, -1e-8}) {
        SCOPED_TRACE(slack);
        auto tiles = tileGrid(slack);
        std::vector<int> all{0, 1, 2, 3, 5, 6, 7, 8};
        EXPECT_EQ(neighbours(tiles, 4, hg::spatialRelTouches), all);
        EXPECT_EQ(neighbours(tiles, 4, hg::spatialRelIntersects), all);
        EXPECT_EQ(neighbours(tiles, 0, hg::spatialRelTouches), (std::vector<int>{1, 3, 4}));
        EXPECT_EQ(neighbours(tiles, 0, hg::spatialRelIntersects), (std::vector<int>{1, 3, 4}));

        // The same answers from a prepared tile.
        auto prepared = hg::prepare(tiles[4]);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(prepared->relation(tiles[i], hg::spatialRelTouches), i != 4) << i;
            EXPECT_TRUE(prepared->relation(tiles[i], hg::spatialRelIntersects)) << i;
        }
        auto corner = hg::prepare(tiles[0]);
        EXPECT_FALSE(corner->intersects(tiles[8]));
        EXPECT_FALSE(corner->touches(tiles[2]));
    }
}

TEST(TileGrid, TouchingTilesIntersectInTheirCommonEdgeOrCorner) {
    for (double slack : {0.0, 1e-8, -1e-8}) {
        SCOPED_TRACE(slack);
        auto tiles = tileGrid(slack);
        auto middle = tiles[4].as<IHostGeometryOps>();
        // dimension 2: the shared edge of side neighbours, nothing for corner neighbours
        auto edge = middle->intersect(tiles[5], 2);
        ASSERT_TRUE(edge.as<IHostPolyline>());
        EXPECT_NEAR(edge.as<IHostCurve>()->length(), 10, 1e-6);
        EXPECT_EQ(edge.as<IHostGeometryCollection>()->geometryCount(), 1);
        EXPECT_TRUE(middle->intersect(tiles[8], 2)->isEmpty());
        // dimension 1: the shared corner of corner neighbours, nothing for side neighbours
        auto corner = coordsOf(middle->intersect(tiles[8], 1));
        ASSERT_EQ(corner.size(), 1u);
        EXPECT_NEAR(corner[0].first, 20, 1e-6);
        EXPECT_NEAR(corner[0].second, 20, 1e-6);
        EXPECT_TRUE(middle->intersect(tiles[5], 1)->isEmpty());
        EXPECT_TRUE(middle->intersect(tiles[5], 1).as<IHostMultipoint>());
    }
}

struct IntersectRow {
    const char* a;
    const char* b;
    int dimension;
    const char* expected;
};

class IntersectByDimension : public ::testing::TestWithParam<IntersectRow> {};

TEST_P(IntersectByDimension, KeepsOnlyTheAskedDimension) {
    const IntersectRow& r = GetParam();
    auto a = wkt<IHostGeometryOps>(r.a);
    auto result = a->intersect(wkt(r.b), r.dimension);
    ASSERT_TRUE(result);
    EXPECT_EQ(wktOf(result), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IntersectByDimension,
    ::testing::Values(
        // line × polygon, points: where the line meets the boundary, in line order
        IntersectRow{"LINESTRING (-5 5, 15 5)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT ((0 5), (10 5))"},
        IntersectRow{"LINESTRING (15 5, -5 5)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT ((10 5), (0 5))"},
        // through a corner vertex: counted once
        IntersectRow{"LINESTRING (-5 -5, 5 5)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT ((0 0))"},
        // a line vertex on an edge: counted once
        IntersectRow{"LINESTRING (-5 5, 0 5, 5 8)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT ((0 5))"},
        // touching from outside
        IntersectRow{"LINESTRING (-5 0, 0 5, -5 10)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT ((0 5))"},
        // a ring left open (mask order LL, UL, UR, LR) still has its closing edge
        IntersectRow{"LINESTRING (5 -5, 5 5)", "POLYGON ((0 0, 0 10, 10 10, 10 0))", 1,
                     "MULTIPOINT ((5 0))"},
        // wholly inside: no boundary contact
        IntersectRow{"LINESTRING (2 2, 8 8)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT EMPTY"},
        // line × line: a crossing, and an overlap giving its end points
        IntersectRow{"LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", 1, "MULTIPOINT ((5 5))"},
        IntersectRow{"LINESTRING (0 0, 10 0)", "LINESTRING (5 0, 20 0)", 1,
                     "MULTIPOINT ((5 0), (10 0))"},
        // point × polygon: the point when covered (on the boundary too)
        IntersectRow{"POINT (5 5)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT ((5 5))"},
        IntersectRow{"POINT (10 5)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT ((10 5))"},
        IntersectRow{"POINT (15 5)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 1,
                     "MULTIPOINT EMPTY"},
        // line × polygon, lines: the pieces inside, measures kept
        IntersectRow{"LINESTRING M (-5 5 0, 15 5 20)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 2,
                     "LINESTRING M (0 5 5, 10 5 15)"},
        IntersectRow{"LINESTRING (-5 5, 5 5, 5 15, 8 15, 8 5)",
                     "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 2,
                     "MULTILINESTRING ((0 5, 5 5, 5 10), (8 10, 8 5))"},
        // a line along the boundary counts as on it
        IntersectRow{"LINESTRING (0 -5, 0 15)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 2,
                     "LINESTRING (0 0, 0 10)"},
        IntersectRow{"LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", 2, "LINESTRING EMPTY"},
        IntersectRow{"POINT (5 5)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 2,
                     "LINESTRING EMPTY"}));

TEST(Intersect, MeasuresOfContactPointsComeFromTheRoute) {
    auto route = lRoute();
    auto page = square(50, -10, 20); // (50..70, -10..10): the first leg passes through
    auto pts = route.as<IHostGeometryOps>()->intersect(page, 1);
    auto pc = pts.as<IHostPointCollection>();
    ASSERT_EQ(pc->pointCount(), 2);
    EXPECT_EQ(pc->point(0)->x(), 50);
    EXPECT_EQ(pc->point(0)->m(), 50);
    EXPECT_EQ(pc->point(1)->x(), 70);
    EXPECT_EQ(pc->point(1)->m(), 70);

    // A page the second leg leaves through its top.
    auto top = route.as<IHostGeometryOps>()->intersect(square(90, -10, 20), 1);
    EXPECT_EQ(wktOf(top), "MULTIPOINT M ((90 0 90), (100 10 110))");
}

TEST(Intersect, ContactsWithinTheToleranceMergeIntoOne) {
    // A vertex 1e-12 off the edge still touches it, and counts once.
    auto line = wkt<IHostGeometryOps>("LINESTRING (-5 5, -1e-12 5, -5 8)");
    auto pts = line->intersect(square(0, 0, 10), 1);
    ASSERT_EQ(pts.as<IHostPointCollection>()->pointCount(), 1);
    EXPECT_TRUE(line->touches(square(0, 0, 10)));
}

TEST(Difference, OuterRectangleMinusPageLeavesAFrameWithAHole) {
    auto outer = square(-10, -10, 40);
    auto page = square(0, 0, 20);
    auto mask = outer.as<IHostGeometryOps>()->difference(page).as<IHostPolygon>();
    ASSERT_TRUE(mask);
    EXPECT_DOUBLE_EQ(mask.as<IHostArea>()->area(), 1600 - 400);
    EXPECT_EQ(mask.as<IHostGeometryCollection>()->geometryCount(), 2);
    EXPECT_EQ(mask->exteriorRingCount(), 1);
    // The operands are untouched.
    EXPECT_DOUBLE_EQ(outer.as<IHostArea>()->area(), 1600);

    // A line minus a polygon keeps the outside pieces exactly.
    auto cut =
        wkt<IHostGeometryOps>("LINESTRING M (-5 5 0, 15 5 20)")->difference(square(0, 0, 10));
    EXPECT_EQ(wktOf(cut), "MULTILINESTRING M ((-5 5 0, 0 5 5), (10 5 15, 15 5 20))");
}

TEST(PolygonUnion, TouchingTilesDissolveIntoOneShape) {
    auto tiles = tileGrid(1e-8);
    auto u = tiles[0].as<IHostGeometryOps>()->unionWith(tiles[1]).as<IHostPolygon>();
    ASSERT_TRUE(u);
    EXPECT_EQ(u->exteriorRingCount(), 1);
    EXPECT_NEAR(u.as<IHostArea>()->area(), 200, 1e-5);
    EXPECT_EQ(errorOf([&] { tiles[0].as<IHostGeometryOps>()->unionWith(lRoute()); }), E_INVALIDARG);
}

TEST(Predicates, TableOfRelations) {
    struct Row {
        const char* a;
        const char* b;
        bool intersects, touches, contains, within, crosses;
    } rows[] = {
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", "POINT (5 5)", true, false, true, false, false},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", "POINT (10 5)", true, true, false, false,
         false},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", "LINESTRING (-5 5, 5 5)", true, false, false,
         false, true},
        {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 20 5)", true, true, false, false, false},
        {"LINESTRING (0 0, 10 0)", "LINESTRING (0 1, 10 1)", false, false, false, false, false},
        {"POINT (1 1)", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", true, false, false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " / " + r.b);
        auto a = wkt<IHostGeometryOps>(r.a);
        auto b = wkt(r.b);
        EXPECT_EQ(a->intersects(b), r.intersects);
        EXPECT_EQ(a->disjoint(b), !r.intersects);
        EXPECT_EQ(a->touches(b), r.touches);
        EXPECT_EQ(a->contains(b), r.contains);
        EXPECT_EQ(a->within(b), r.within);
        EXPECT_EQ(a->crosses(b), r.crosses);
    }
}

TEST(Distance, OverAllPartsAndExactToCircles) {
    auto two = wkt<IHostGeometryOps>("MULTILINESTRING ((0 0, 1 0), (10 0, 10 10))");
    EXPECT_DOUBLE_EQ(two->distanceTo(wkt("POINT (12 5)")), 2);
    EXPECT_DOUBLE_EQ(circle(0, 0, 5).as<IHostGeometryOps>()->distanceTo(hg::newPoint(0, 8)), 3);
    EXPECT_DOUBLE_EQ(circle(0, 0, 5).as<IHostGeometryOps>()->distanceTo(hg::newPoint(1, 1)), 0);
}

TEST(BadShapes, EmptyAndSelfIntersectingShapesGiveDefinedResults) {
    auto empty = hg::newPolygon();
    auto sq = square(0, 0, 10);
    EXPECT_FALSE(empty.as<IHostGeometryOps>()->intersects(sq));
    EXPECT_FALSE(sq.as<IHostGeometryOps>()->touches(empty));
    EXPECT_TRUE(sq.as<IHostGeometryOps>()->intersect(empty, 2)->isEmpty());
    EXPECT_TRUE(empty->envelope()->isEmpty());
    EXPECT_EQ(errorOf([&] { empty.as<IHostArea>()->centroid(); }), E_FAIL);

    // A bow tie: overlay repairs it instead of failing; simplify makes it valid in place.
    auto bow = ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}});
    EXPECT_TRUE(bow.as<IHostGeometryOps>()->intersects(square(8, 8, 5)));
    EXPECT_FALSE(bow.as<IHostGeometryOps>()->intersects(square(20, 20, 5)));
    EXPECT_EQ(bow.as<IHostGeometryOps>()
                  ->intersect(wkt("LINESTRING (-1 5, 11 5)"), 1)
                  .as<IHostPointCollection>()
                  ->pointCount(),
              3);
    auto cut = bow.as<IHostGeometryOps>()->intersect(square(0, 0, 10), 4);
    EXPECT_NEAR(cut.as<IHostArea>()->area(), 50, 1e-9);
    bow.as<IHostGeometryOps>()->simplify();
    EXPECT_EQ(bow->exteriorRingCount(), 2);
    EXPECT_NEAR(bow.as<IHostArea>()->area(), 50, 1e-9);
    auto env = bow->envelope();
    EXPECT_EQ(env->xMax(), 10);
}

TEST(Simplify, ShellsTurnClockwiseKeepingTheirStartVertex) {
    auto ccw = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    ccw.as<IHostGeometryOps>()->simplify();
    EXPECT_EQ(coordsOf(ccw),
              (std::vector<std::pair<double, double>>{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
    auto c = circle(0, 0, 1, true);
    c.as<IHostGeometryOps>()->simplify();
    EXPECT_NEAR(c.as<IHostArea>()->area(), M_PI, 1e-12);
    EXPECT_LT(c.as<IHostSegmentCollection>()->segment(0).as<IHostCircularArc>()->centralAngle(), 0);
    auto line = wkt<IHostGeometryOps>("LINESTRING (0 0, 0 0, 5 0, 5 0)");
    line->simplify();
    EXPECT_EQ(wktOf(ComPtr<IHostGeometry>(line.as<IHostGeometry>())), "LINESTRING (0 0, 5 0)");
}

TEST(Overlay, CirclesAreDensifiedFinelyForAreas) {
    auto c = circle(0, 0, 10);
    auto quarter = c.as<IHostGeometryOps>()->intersect(square(0, 0, 10), 4);
    EXPECT_NEAR(quarter.as<IHostArea>()->area(), 25 * M_PI, 25 * M_PI * 1e-5);
    auto rest = c.as<IHostGeometryOps>()->difference(square(0, 0, 10));
    EXPECT_NEAR(rest.as<IHostArea>()->area(), 75 * M_PI, 75 * M_PI * 1e-5);
    EXPECT_TRUE(c.as<IHostGeometryOps>()->intersects(square(7, 7, 5)));  // corner inside
    EXPECT_FALSE(c.as<IHostGeometryOps>()->intersects(square(8, 8, 5))); // only the box meets
    auto centre = c.as<IHostArea>()->centroid();
    EXPECT_NEAR(centre->x(), 0, 1e-9);
    EXPECT_NEAR(centre->y(), 0, 1e-9);
}
