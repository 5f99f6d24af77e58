#include "host/geodatabase/SpatialTest.h"

#include <geos_c.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <cmath>

namespace host::geodatabase::detail {

struct SpatialTest::State {
    GEOSContextHandle_t ctx = nullptr;
    GEOSGeometry* query = nullptr;
    const GEOSPreparedGeometry* prepared = nullptr;
    OGREnvelope env;
    int relation = 1;
};

namespace {

double toleranceFor(const OGREnvelope& a, const OGREnvelope& b) {
    OGREnvelope j = a;
    j.Merge(b);
    double size = std::max(j.MaxX - j.MinX, j.MaxY - j.MinY);
    return std::max(1e-9 * size, 1e-12);
}

} // namespace

SpatialTest::SpatialTest(const OGRGeometry& query, int relation) : s_(new State) {
    s_->ctx = OGRGeometry::createGEOSContext();
    s_->query = query.exportToGEOS(s_->ctx);
    if (s_->query)
        s_->prepared = GEOSPrepare_r(s_->ctx, s_->query);
    query.getEnvelope(&s_->env);
    s_->relation = relation;
}

SpatialTest::~SpatialTest() {
    if (s_->prepared)
        GEOSPreparedGeom_destroy_r(s_->ctx, s_->prepared);
    if (s_->query)
        GEOSGeom_destroy_r(s_->ctx, s_->query);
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

bool SpatialTest::test(const OGRGeometry& candidate) const {
    if (!s_->query || !s_->prepared || candidate.IsEmpty())
        return false;
    OGREnvelope ce;
    candidate.getEnvelope(&ce);
    double tol = toleranceFor(s_->env, ce);
    if (ce.MinX > s_->env.MaxX + tol || ce.MaxX < s_->env.MinX - tol ||
        ce.MinY > s_->env.MaxY + tol || ce.MaxY < s_->env.MinY - tol)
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
