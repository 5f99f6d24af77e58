// Small fixtures made by code for the geometry tests.
#pragma once

#include "host/geometry/Geometry.h"
#include "host/geometry/Wkb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geomtest {

using host::ComPtr;
namespace hg = host::geometry;

template <class T = IHostGeometry> ComPtr<T> wkt(const std::string& text) {
    auto g = hg::fromWkt(text).as<T>();
    EXPECT_TRUE(g) << text;
    return g;
}

inline std::string wktOf(const ComPtr<IHostGeometry>& g) {
    return hg::toWkt(g.get());
}

// A polygon of one ring through the given corners, by addPoint (order kept).
inline ComPtr<IHostPolygon> ring(const std::vector<std::pair<double, double>>& pts) {
    auto p = hg::newPolygon();
    auto pc = p.as<IHostPointCollection>();
    for (auto& [x, y] : pts)
        pc->addPoint(hg::newPoint(x, y));
    return p;
}

inline ComPtr<IHostPolygon> square(double x, double y, double size) {
    return ring({{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}});
}

// A 3x3 grid of tiles of size 10, row by row from the lower left (tile 4 is the middle).
// `slack` widens each tile's right and top side (negative: leaves a gap), as rounding in a
// stored file would.
inline std::vector<ComPtr<IHostPolygon>> tileGrid(double slack = 0) {
    std::vector<ComPtr<IHostPolygon>> tiles;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double x0 = c * 10, y0 = r * 10, x1 = x0 + 10 + slack, y1 = y0 + 10 + slack;
            tiles.push_back(ring({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}));
        }
    return tiles;
}

// An L-shaped measured route: (0,0) m0 → (100,0) m100 → (100,50) m150.
inline ComPtr<IHostPolyline> lRoute() {
    auto line = hg::newPolyline();
    line.as<IHostMeasureAware>()->setMeasureAware(true);
    auto pc = line.as<IHostPointCollection>();
    pc->addPoint(hg::newPoint(0, 0, 0));
    pc->addPoint(hg::newPoint(100, 0, 100));
    pc->addPoint(hg::newPoint(100, 50, 150));
    return line;
}

inline ComPtr<IHostPolygon> circle(double cx, double cy, double r, bool ccw = false) {
    auto arc = hg::newCircularArc();
    arc->constructCircle(hg::newPoint(cx, cy), r, ccw);
    auto poly = hg::newPolygon();
    poly.as<IHostSegmentCollection>()->addSegment(arc);
    return poly;
}

inline std::vector<std::pair<double, double>> coordsOf(const ComPtr<IHostGeometry>& g) {
    std::vector<std::pair<double, double>> out;
    auto pc = g.as<IHostPointCollection>();
    if (!pc)
        return out;
    for (int i = 0; i < pc->pointCount(); ++i) {
        auto p = pc->point(i);
        out.push_back({p->x(), p->y()});
    }
    return out;
}

template <class F> HRESULT errorOf(F&& f) {
    try {
        f();
    } catch (const host::Error& e) {
        return e.number();
    }
    return S_OK;
}

} // namespace geomtest
