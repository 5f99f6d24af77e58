/*
 * Carries shapes into GEOS and back, and turns GEOS failures into host errors. toGeos builds GEOS
 * geometries from x and y only, so measures don't make the trip, and fromGeos picks the pieces of
 * one wanted kind out of a result. Both use a context that belongs to the calling thread, and so
 * does the last error text, which checked and checkedPredicate put into the errors they raise.
 */
#include "host/geometry/Geos.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace host::geometry::detail {

namespace {

thread_local std::string lastGeosMessage;

// Called by GEOS with printf-style arguments. Text beyond 511 characters is cut off.
void onGeosMessage(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    lastGeosMessage = buf;
}

// The handle's initializer runs before the constructor body, so the handlers have a context to
// attach to. Notices get no handler and can't overwrite the stored error.
struct ThreadContext {
    GEOSContextHandle_t handle = GEOS_init_r();
    ThreadContext() {
        GEOSContext_setErrorHandler_r(handle, onGeosMessage);
        GEOSContext_setNoticeHandler_r(handle, nullptr);
    }
    ~ThreadContext() { GEOS_finish_r(handle); }
};

// The caller gives the returned sequence to a line or ring constructor, which takes ownership of
// it.
GEOSCoordSequence* sequence(const std::vector<Vertex>& pts) {
    auto ctx = geosContext();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, unsigned(pts.size()), 2);
    for (size_t i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(ctx, seq, unsigned(i), pts[i].x, pts[i].y);
    return seq;
}

// The new collection owns the items afterwards; only the pointer array stays with the caller.
GEOSGeometry* collection(int type, std::vector<GEOSGeometry*>& items) {
    return GEOSGeom_createCollection_r(geosContext(), type, items.data(), unsigned(items.size()));
}

void readSequence(const GEOSCoordSequence* seq, Part& part) {
    auto ctx = geosContext();
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(ctx, seq, &n);
    for (unsigned i = 0; i < n; ++i) {
        Vertex v;
        GEOSCoordSeq_getXY_r(ctx, seq, i, &v.x, &v.y);
        part.add(v);
    }
}

// Appends to out only what matches type: asked for polygons, a collection of one polygon and one
// line yields just the polygon's rings. Points are gathered only under geometryMultipoint. The
// GEOS pointers used here are borrowed from g and must not be destroyed.
void collect(const GEOSGeometry* g, int type, Shape& out) {
    auto ctx = geosContext();
    int id = GEOSGeomTypeId_r(ctx, g);
    switch (id) {
    case GEOS_POINT:
        if (type == geometryMultipoint && !GEOSisEmpty_r(ctx, g)) {
            Part p;
            readSequence(GEOSGeom_getCoordSeq_r(ctx, g), p);
            // All points share part 0, so three points give one part with three vertices.
            if (out.parts.empty())
                out.parts.emplace_back();
            for (const Vertex& v : p.points)
                out.parts[0].add(v);
        }
        break;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
        if (type == geometryPolyline && !GEOSisEmpty_r(ctx, g)) {
            Part p;
            readSequence(GEOSGeom_getCoordSeq_r(ctx, g), p);
            out.parts.push_back(std::move(p));
        }
        break;
    case GEOS_POLYGON:
        if (type == geometryPolygon && !GEOSisEmpty_r(ctx, g)) {
            Part shell;
            readSequence(GEOSGeom_getCoordSeq_r(ctx, GEOSGetExteriorRing_r(ctx, g)), shell);
            // Shells with positive signed area are turned round and holes below get the opposite
            // test, giving clockwise shells and counter-clockwise holes.
            if (signedRingArea(shell) > 0) {
                Shape tmp{geometryPolygon, {shell}, false};
                reverseShape(tmp);
                shell = tmp.parts[0];
            }
            out.parts.push_back(std::move(shell));
            int holes = GEOSGetNumInteriorRings_r(ctx, g);
            for (int i = 0; i < holes; ++i) {
                Part hole;
                readSequence(GEOSGeom_getCoordSeq_r(ctx, GEOSGetInteriorRingN_r(ctx, g, i)), hole);
                if (signedRingArea(hole) < 0) {
                    Shape tmp{geometryPolygon, {hole}, false};
                    reverseShape(tmp);
                    hole = tmp.parts[0];
                }
                out.parts.push_back(std::move(hole));
            }
        }
        break;
    // Multi-geometries and collections are walked recursively, at any nesting depth.
    default: {
        int n = GEOSGetNumGeometries_r(ctx, g);
        for (int i = 0; i < n; ++i)
            collect(GEOSGetGeometryN_r(ctx, g, i), type, out);
    }
    }
}

} // namespace

// Created on a thread's first call and released when that thread ends.
GEOSContextHandle_t geosContext() {
    thread_local ThreadContext context;
    return context.handle;
}

// Takes ownership of g; null means GEOS failed.
GeosGeometry checked(GEOSGeometry* g, const char* operation) {
    if (!g)
        fail(E_FAIL, std::string("The geometry operation ") + operation +
                         " failed: " + (lastGeosMessage.empty() ? "no result" : lastGeosMessage));
    return GeosGeometry(g);
}

// GEOS predicates answer 0 for false, 1 for true and 2 for an exception.
bool checkedPredicate(char result, const char* operation) {
    if (result == 2)
        fail(E_FAIL, std::string("The spatial test ") + operation + " failed: " + lastGeosMessage);
    return result == 1;
}

GeosGeometry toGeos(const Shape& in) {
    auto ctx = geosContext();
    // GEOS lines have no arcs, so the work is done on a densified copy.
    Shape s = densified(in);
    std::vector<GEOSGeometry*> items;
    switch (s.type) {
    case geometryPoint:
        if (s.empty())
            return checked(GEOSGeom_createEmptyPoint_r(ctx), "point");
        return checked(
            GEOSGeom_createPointFromXY_r(ctx, s.parts[0].points[0].x, s.parts[0].points[0].y),
            "point");
    case geometryMultipoint:
        for (const Part& p : s.parts)
            for (const Vertex& v : p.points)
                items.push_back(GEOSGeom_createPointFromXY_r(ctx, v.x, v.y));
        return checked(collection(GEOS_MULTIPOINT, items), "multipoint");
    case geometryPolyline:
        for (const Part& p : s.parts) {
            if (p.points.empty())
                continue;
            std::vector<Vertex> pts = p.points;
            // GEOS rejects a one-point line, so (5, 5) becomes a zero-length line from (5, 5) to
            // (5, 5).
            if (pts.size() == 1)
                pts.push_back(pts[0]);
            items.push_back(GEOSGeom_createLineString_r(ctx, sequence(pts)));
        }
        if (items.empty())
            return checked(GEOSGeom_createEmptyLineString_r(ctx), "polyline");
        if (items.size() == 1)
            return GeosGeometry(items[0]);
        return checked(collection(GEOS_MULTILINESTRING, items), "polyline");
    case geometryPolygon: {
        closeRings(s);
        Shape rings{geometryPolygon, {}, false};
        // A GEOS ring needs four points including the repeated first: triangle A, B, C passes as
        // A, B, C, A, which is why rings are closed beforehand.
        for (const Part& p : s.parts)
            if (p.points.size() >= 4)
                rings.parts.push_back(p);
        // Classified after filtering, so roles index rings.parts. -1 marks a shell, another value
        // the shell a hole belongs to: roles -1, 0, -1 give two polygons, the first with one hole.
        std::vector<int> role = classifyRings(rings);
        for (size_t i = 0; i < rings.parts.size(); ++i) {
            if (role[i] != -1)
                continue;
            GEOSGeometry* shell = GEOSGeom_createLinearRing_r(ctx, sequence(rings.parts[i].points));
            std::vector<GEOSGeometry*> holes;
            for (size_t j = 0; j < rings.parts.size(); ++j)
                if (role[j] == int(i))
                    holes.push_back(
                        GEOSGeom_createLinearRing_r(ctx, sequence(rings.parts[j].points)));
            items.push_back(
                GEOSGeom_createPolygon_r(ctx, shell, holes.data(), unsigned(holes.size())));
        }
        if (items.empty())
            return checked(GEOSGeom_createEmptyPolygon_r(ctx), "polygon");
        if (items.size() == 1)
            return GeosGeometry(items[0]);
        return checked(collection(GEOS_MULTIPOLYGON, items), "polygon");
    }
    default:
        fail(E_INVALIDARG, "The geometry has no spatial form");
    }
}

// When nothing matches, the result has the asked type and no parts.
Shape fromGeos(const GEOSGeometry* g, int type) {
    Shape s;
    s.type = type;
    collect(g, type, s);
    return s;
}

} // namespace host::geometry::detail
