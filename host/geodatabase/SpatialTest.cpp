#include "host/geodatabase/SpatialTest.h"

#include "host/geodatabase/Gdal.h"

#include <geos_c.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <cmath>

namespace host::geodatabase::detail {

struct SpatialTest::State {
    // GEOS is made ready on the first candidate that needs it: a drawn extent often
    // decides every candidate without it.
    GeometryPtr source;
    bool prepareTried = false;
    GEOSContextHandle_t ctx = nullptr;
    GEOSGeometry* query = nullptr;
    const GEOSPreparedGeometry* prepared = nullptr;
    OGREnvelope env;
    int relation = 1;
    // The query is an axis-parallel rectangle (as a drawn extent is): intersects is decided
    // on the candidate's vertices and edges, GEOS only when an edge passes within the
    // tolerance of the rectangle without reaching it.
    bool rectangle = false;

    bool ready() {
        if (!prepareTried) {
            prepareTried = true;
            ctx = OGRGeometry::createGEOSContext();
            query = source->exportToGEOS(ctx);
            if (query)
                prepared = GEOSPrepare_r(ctx, query);
        }
        return query && prepared;
    }
};

namespace {

double toleranceFor(const OGREnvelope& a, const OGREnvelope& b) {
    OGREnvelope j = a;
    j.Merge(b);
    double size = std::max(j.MaxX - j.MinX, j.MaxY - j.MinY);
    return std::max(1e-9 * size, 1e-12);
}

// A polygon without holes whose ring runs only through its envelope's corners, each side
// parallel to an axis.
bool isRectangle(const OGRGeometry& g) {
    if (wkbFlatten(g.getGeometryType()) != wkbPolygon)
        return false;
    const auto& polygon = *g.toPolygon();
    const OGRLinearRing* ring = polygon.getExteriorRing();
    if (!ring || polygon.getNumInteriorRings() != 0)
        return false;
    int n = ring->getNumPoints();
    if (n < 4 || n > 5)
        return false;
    OGREnvelope e;
    g.getEnvelope(&e);
    if (!(e.MinX < e.MaxX && e.MinY < e.MaxY))
        return false;
    bool corner[4] = {false, false, false, false};
    for (int i = 0; i < n; ++i) {
        double x = ring->getX(i), y = ring->getY(i);
        bool left = x == e.MinX, right = x == e.MaxX, bottom = y == e.MinY, top = y == e.MaxY;
        if (!(left || right) || !(bottom || top))
            return false;
        corner[(right ? 1 : 0) + (top ? 2 : 0)] = true;
        // Neighbouring vertices share an x or a y: no diagonal side.
        int j = (i + 1) % n;
        if (ring->getX(j) != x && ring->getY(j) != y)
            return false;
    }
    return corner[0] && corner[1] && corner[2] && corner[3];
}

// Whether the closed segment meets the closed rectangle (Liang-Barsky clipping).
bool segmentMeets(double x0, double y0, double x1, double y1, const OGREnvelope& r) {
    double t0 = 0, t1 = 1;
    // Keeps the part of the segment where p * t <= q.
    auto clip = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    double dx = x1 - x0, dy = y1 - y0;
    return clip(-dx, x0 - r.MinX) && clip(dx, r.MaxX - x0) && clip(-dy, y0 - r.MinY) &&
           clip(dy, r.MaxY - y0);
}

// What the candidate's vertices and edges say about meeting the rectangle.
struct EdgeWalk {
    const OGREnvelope& rect;
    OGREnvelope grown; // the rectangle grown by the tolerance
    bool meets = false;
    bool near = false;
    bool curved = false;
    // Parity of the rings crossing a ray from the rectangle's corner: odd = inside an area.
    bool cornerInside = false;

    void curve(const OGRSimpleCurve& c, bool ring) {
        int n = c.getNumPoints();
        double cx = rect.MinX, cy = rect.MinY;
        for (int i = 0; i < n && !meets; ++i) {
            double x0 = c.getX(i), y0 = c.getY(i);
            double x1 = i + 1 < n ? c.getX(i + 1) : x0, y1 = i + 1 < n ? c.getY(i + 1) : y0;
            if (i + 1 == n && n > 1)
                break; // the last vertex ended the previous edge
            if (segmentMeets(x0, y0, x1, y1, rect))
                meets = true;
            else if (!near && segmentMeets(x0, y0, x1, y1, grown))
                near = true;
            if (ring && ((y0 > cy) != (y1 > cy)) && cx < x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
                cornerInside = !cornerInside;
        }
    }

    void walk(const OGRGeometry& g) {
        if (meets || curved)
            return;
        switch (wkbFlatten(g.getGeometryType())) {
        case wkbPoint: {
            const auto& p = *g.toPoint();
            if (!p.IsEmpty()) {
                if (segmentMeets(p.getX(), p.getY(), p.getX(), p.getY(), rect))
                    meets = true;
                else if (segmentMeets(p.getX(), p.getY(), p.getX(), p.getY(), grown))
                    near = true;
            }
            break;
        }
        case wkbLineString:
            curve(*g.toLineString(), false);
            break;
        case wkbPolygon:
            for (const auto* ring : *g.toPolygon())
                curve(*ring, true);
            break;
        case wkbMultiPoint:
        case wkbMultiLineString:
        case wkbMultiPolygon:
        case wkbGeometryCollection:
            for (const auto* part : *g.toGeometryCollection())
                walk(*part);
            break;
        default:
            curved = true;
        }
    }
};

} // namespace

SpatialTest::SpatialTest(const OGRGeometry& query, int relation) : s_(new State) {
    s_->source.reset(query.clone());
    query.getEnvelope(&s_->env);
    s_->relation = relation;
    s_->rectangle = isRectangle(query);
}

SpatialTest::~SpatialTest() {
    if (s_->prepared)
        GEOSPreparedGeom_destroy_r(s_->ctx, s_->prepared);
    if (s_->query)
        GEOSGeom_destroy_r(s_->ctx, s_->query);
    if (s_->ctx)
        OGRGeometry::freeGEOSContext(s_->ctx);
    delete s_;
}

OGREnvelope SpatialTest::searchEnvelope() const {
    OGREnvelope e = s_->env;
    double tol = std::max(1e-9 * std::max(e.MaxX - e.MinX, e.MaxY - e.MinY), 1e-12);
    // Keep every candidate within the tolerance; larger candidates widen it a little, so
    // the index step keeps a margin.
    double grow = tol * 10;
    e.MinX -= grow;
    e.MinY -= grow;
    e.MaxX += grow;
    e.MaxY += grow;
    return e;
}

const OGREnvelope& SpatialTest::envelope() const {
    return s_->env;
}

bool SpatialTest::rectangle() const {
    return s_->rectangle;
}

int SpatialTest::relation() const {
    return s_->relation;
}

bool SpatialTest::test(const OGRGeometry& candidate) const {
    if (candidate.IsEmpty())
        return false;
    OGREnvelope ce;
    candidate.getEnvelope(&ce);
    double tol = toleranceFor(s_->env, ce);
    if (ce.MinX > s_->env.MaxX + tol || ce.MaxX < s_->env.MinX - tol ||
        ce.MinY > s_->env.MaxY + tol || ce.MaxY < s_->env.MinY - tol)
        return false;
    if (s_->rectangle) {
        const OGREnvelope& q = s_->env;
        // Inside the rectangle: it intersects; inside and clear of the boundary by more
        // than the tolerance: the interiors meet, so it does not touch.
        if (s_->relation == 1 && ce.MinX >= q.MinX && ce.MaxX <= q.MaxX && ce.MinY >= q.MinY &&
            ce.MaxY <= q.MaxY)
            return true;
        if (s_->relation != 1 && ce.MinX > q.MinX + tol && ce.MaxX < q.MaxX - tol &&
            ce.MinY > q.MinY + tol && ce.MaxY < q.MaxY - tol)
            return false;
        if (s_->relation == 1) {
            EdgeWalk w{q, q};
            w.grown.MinX -= tol;
            w.grown.MinY -= tol;
            w.grown.MaxX += tol;
            w.grown.MaxY += tol;
            w.walk(candidate);
            if (!w.curved) {
                // No edge reaches the rectangle: it lies wholly inside an area or outside.
                if (w.meets || w.cornerInside)
                    return true;
                if (!w.near)
                    return false;
            }
        }
    }
    if (!s_->ready())
        return false;
    GEOSGeometry* g = candidate.exportToGEOS(s_->ctx);
    if (!g)
        return false;
    bool result = false;
    if (s_->relation == 1) {
        result = GEOSPreparedIntersects_r(s_->ctx, s_->prepared, g) == 1;
        if (!result) {
            double d = 0;
            result = GEOSPreparedDistance_r(s_->ctx, s_->prepared, g, &d) == 1 && d <= tol;
        }
    } else {
        double d = 0;
        bool near = GEOSPreparedIntersects_r(s_->ctx, s_->prepared, g) == 1 ||
                    (GEOSPreparedDistance_r(s_->ctx, s_->prepared, g, &d) == 1 && d <= tol);
        if (near) {
            // Snap the candidate onto the query so edges within the tolerance coincide,
            // then ask whether only the boundaries meet.
            GEOSGeometry* snapped = GEOSSnap_r(s_->ctx, g, s_->query, tol);
            GEOSGeometry* use = snapped ? snapped : g;
            char r = GEOSTouches_r(s_->ctx, use, s_->query);
            // Still apart after snapping: the boundaries are within the tolerance.
            if (r != 1 && GEOSIntersects_r(s_->ctx, use, s_->query) == 0)
                r = 1;
            result = r == 1;
            if (snapped)
                GEOSGeom_destroy_r(s_->ctx, snapped);
        }
    }
    GEOSGeom_destroy_r(s_->ctx, g);
    return result;
}

} // namespace host::geodatabase::detail
