// The strip map's walk along a long measured route (20,000 vertices over 200 km, pages
// 400 m wide): the whole route against its first half, which should take about half as long
// when each page costs what lies near it rather than a pass over every vertex, and against a
// direct baseline that does each page's geometry with GEOS alone (the circle and the
// rectangle against the route clipped to their envelopes, nearest vertices by an STRtree).
#define GEOS_USE_ONLY_R_API
#include "BenchData.h"

#include "Kolt_Front_End/generators/strip/clsCreateStripMap.h"

#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using bench::ComPtr;
namespace hg = host::geometry;
namespace strip = kolt::strip;

constexpr double kPageWidth = 400, kPageHeight = 300;

struct XYM {
    double x, y, m;
};

// A meandering route: metres along it as measures.
std::vector<XYM> meander(int vertices, double length) {
    std::vector<XYM> pts;
    double step = length / (vertices - 1), m = 0, x = 0, y = 0;
    for (int i = 0; i < vertices; ++i) {
        if (i > 0) {
            double heading = 0.6 * std::sin(i / 180.0) + 0.3 * std::sin(i / 23.0);
            x += step * std::cos(heading);
            y += step * std::sin(heading);
            m += step;
        }
        pts.push_back({x, y, m});
    }
    return pts;
}

ComPtr<IHostPolyline> hostRoute(const std::vector<XYM>& pts) {
    auto line = hg::newPolyline();
    line.as<IHostMeasureAware>()->setMeasureAware(true);
    auto pc = line.as<IHostPointCollection>();
    for (const XYM& p : pts)
        pc->addPoint(hg::newPoint(p.x, p.y, p.m));
    return line;
}

struct Walk {
    std::vector<strip::StripPage> pages;
    std::vector<ComPtr<IHostPoint>> starts;
};

Walk walk(const ComPtr<IHostPolyline>& route) {
    Walk w;
    auto start = route->fromPoint();
    double prev = -1;
    for (;;) {
        auto page = strip::WalkPage(route, start, prev, kPageWidth, kPageHeight);
        if (!page || page->pct <= prev)
            break;
        // The page's stations, as the run writes them.
        strip::PageStations(page->rectangle, route, start, page->next);
        w.starts.push_back(start);
        w.pages.push_back(*page);
        prev = page->pct;
        start = page->next;
        if (prev >= 100)
            break;
    }
    return w;
}

// The same geometry per page done directly: GEOS intersections of the page's circle
// (densified) and rectangle with the route clipped to their envelopes, and for every crossing
// its nearest vertex from an STRtree.
double baseline(const std::vector<XYM>& pts, const Walk& w) {
    GEOSContextHandle_t ctx = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, unsigned(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(ctx, seq, i, pts[i].x, pts[i].y);
    GEOSGeometry* line = GEOSGeom_createLineString_r(ctx, seq);
    // The nearest query takes the items for the geometries themselves.
    std::vector<GEOSGeometry*> vertexPoints;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
    for (size_t i = 0; i < pts.size(); ++i) {
        vertexPoints.push_back(GEOSGeom_createPointFromXY_r(ctx, pts[i].x, pts[i].y));
        GEOSSTRtree_insert_r(ctx, tree, vertexPoints.back(), vertexPoints.back());
    }
    double found = 0;
    auto crossings = [&](const GEOSGeometry* area) {
        double x0, y0, x1, y1;
        GEOSGeom_getXMin_r(ctx, area, &x0);
        GEOSGeom_getYMin_r(ctx, area, &y0);
        GEOSGeom_getXMax_r(ctx, area, &x1);
        GEOSGeom_getYMax_r(ctx, area, &y1);
        GEOSGeometry* clipped = GEOSClipByRect_r(ctx, line, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
        GEOSGeometry* boundary = GEOSBoundary_r(ctx, area);
        GEOSGeometry* hits = GEOSIntersection_r(ctx, clipped, boundary);
        int n = GEOSGetNumGeometries_r(ctx, hits);
        for (int i = 0; i < n; ++i) {
            const GEOSGeometry* hit = GEOSGetGeometryN_r(ctx, hits, i);
            const void* nearest = GEOSSTRtree_nearest_r(ctx, tree, hit);
            found += nearest ? 1 : 0;
        }
        GEOSGeom_destroy_r(ctx, hits);
        GEOSGeom_destroy_r(ctx, boundary);
        GEOSGeom_destroy_r(ctx, clipped);
    };
    double t = bench::bestOf(3, [&] {
        for (size_t p = 0; p < w.pages.size(); ++p) {
            auto s = w.starts[p];
            GEOSGeometry* centre = GEOSGeom_createPointFromXY_r(ctx, s->x(), s->y());
            GEOSGeometry* circle = GEOSBuffer_r(ctx, centre, kPageWidth, 32);
            crossings(circle);
            auto ring = w.pages[p].rectangle.as<IHostPointCollection>();
            GEOSCoordSequence* rs = GEOSCoordSeq_create_r(ctx, 5, 2);
            for (unsigned i = 0; i < 5; ++i)
                GEOSCoordSeq_setXY_r(ctx, rs, i, ring->point(int(i))->x(),
                                     ring->point(int(i))->y());
            GEOSGeometry* rect =
                GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, rs), nullptr, 0);
            crossings(rect);
            GEOSGeom_destroy_r(ctx, rect);
            GEOSGeom_destroy_r(ctx, circle);
            GEOSGeom_destroy_r(ctx, centre);
        }
    });
    GEOSSTRtree_destroy_r(ctx, tree);
    for (GEOSGeometry* g : vertexPoints)
        GEOSGeom_destroy_r(ctx, g);
    GEOSGeom_destroy_r(ctx, line);
    GEOS_finish_r(ctx);
    std::printf("(baseline found %.0f crossings)\n", found / 3);
    return t;
}

} // namespace

int main() {
    const int vertices = 20000;
    auto full = meander(vertices, 200000);
    std::vector<XYM> half(full.begin(), full.begin() + vertices / 2);
    auto fullRoute = hostRoute(full), halfRoute = hostRoute(half);

    Walk fullWalk, halfWalk;
    double tFull = bench::bestOf(3, [&] { fullWalk = walk(fullRoute); });
    double tHalf = bench::bestOf(3, [&] { halfWalk = walk(halfRoute); });
    double tBase = baseline(full, fullWalk);
    std::printf("route of %d vertices, %.0f m: %zu pages in %.3f s (%.2f ms a page)\n", vertices,
                full.back().m, fullWalk.pages.size(), tFull, 1000 * tFull / fullWalk.pages.size());
    std::printf("its first half: %zu pages in %.3f s; whole / half = %.2f (at most 2.2)\n",
                halfWalk.pages.size(), tHalf, tFull / tHalf);
    std::printf("direct GEOS baseline of the same pages: %.3f s; walk / baseline = %.2f "
                "(at most 2)\n",
                tBase, tFull / tBase);
    return 0;
}
