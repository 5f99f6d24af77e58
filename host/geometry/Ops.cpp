// Relations and overlay. Curves against curves and polygons are answered analytically from
// our model (arcs exact, measures kept); areas against areas go through GEOS on densified
// arcs, after snapping one operand to the other within the tolerance.
#include "host/geometry/Geos.h"

#include <algorithm>

namespace host::geometry::detail {

namespace {

// The operations below choose their method by these kinds, so types of the same dimension, such as
// an envelope and a polygon, take the same path.
enum class Kind { none, points, lines, areas };

Kind kindOf(const Shape& s) {
    switch (s.type) {
    case geometryPoint:
    case geometryMultipoint:
        return Kind::points;
    case geometryPolyline:
    case geometryLine:
    case geometryCircularArc:
        return Kind::lines;
    case geometryPolygon:
    case geometryEnvelope:
        return Kind::areas;
    }
    // Types not listed above end up here. covers then answers false for them and boundaryShape
    // returns an empty multipoint.
    return Kind::none;
}

// Even an empty result carries a geometry type, so callers receive an empty polyline or polygon
// rather than an untyped shape.
Shape emptyOf(int type, bool aware = false) {
    Shape s;
    s.type = type;
    s.measureAware = aware;
    return s;
}

// Part boundaries are lost here, but the order of parts and of the vertices within them is kept.
// The vertices are copies.
std::vector<Vertex> pointsOf(const Shape& s) {
    std::vector<Vertex> out;
    for (const Part& p : s.parts)
        for (const Vertex& v : p.points)
            out.push_back(v);
    return out;
}

Shape multipoint(const std::vector<Vertex>& pts, bool aware) {
    Shape s = emptyOf(geometryMultipoint, aware);
    // With no points the shape gets no part at all, rather than one part without vertices.
    if (!pts.empty()) {
        s.parts.emplace_back();
        s.parts[0].points = pts;
    }
    return s;
}

// Measures to the outline only: a point deep inside a polygon is still some distance away.
// Infinity for an empty shape makes each "within tol" comparison fail.
double boundaryDistance(const Shape& s, double x, double y) {
    if (s.empty())
        return std::numeric_limits<double>::infinity();
    return curveNearest(s, extensionNone, x, y).dist;
}

// The point lies in or on the shape (within tol).
bool covers(const Shape& s, double x, double y, double tol) {
    switch (kindOf(s)) {
    case Kind::areas:
        // The ring test covers the interior and the distance test adds a band of width tol outside
        // the outline. With tol 0.01, a point 0.005 outside an edge still counts as covered.
        return pointInRings(s, x, y) || boundaryDistance(s, x, y) <= tol;
    case Kind::lines:
        return boundaryDistance(s, x, y) <= tol;
    case Kind::points:
        for (const Vertex& v : pointsOf(s))
            if (std::hypot(v.x - x, v.y - y) <= tol)
                return true;
        return false;
    default:
        return false;
    }
}

// A copy of a with its vertices snapped to b within tol, for exact GEOS predicates that
// must forgive rounding (tiles stored through shapefiles still touch).
GeosGeometry snappedTo(const GEOSGeometry* a, const GEOSGeometry* b, double tol) {
    // Argument order matters: vertices of a move, while b serves as the fixed target. The result
    // is a new geometry, so callers can still use the unsnapped a.
    return checked(GEOSSnap_r(geosContext(), a, b, tol), "snap");
}

// Distances along a where a line meets b, plus a's part boundaries, in order.
std::vector<double> cutDistances(const Shape& a, const Shape& b, double tol,
                                 std::vector<std::pair<double, double>>& partRanges) {
    // Distances run on from one part to the next. For parts of length 10 and 5 the ranges are 0 to
    // 10 and 10 to 15; a contact at 4 then gives the cuts 0, 4, 10, 15.
    std::vector<double> cuts;
    double cum = 0;
    for (const Part& p : a.parts) {
        double start = cum;
        for (size_t i = 0; i < p.segments.size(); ++i)
            cum += segmentLength(p.points[i], p.points[i + 1], p.segments[i]);
        // A part of zero length adds no range, as no piece could be taken from it.
        if (cum > start)
            partRanges.push_back({start, cum});
    }
    for (const AlongPoint& c : curveContacts(a, b, tol))
        cuts.push_back(c.along);
    // With the part ends among the cuts, no interval between neighbouring cuts can run from one
    // part into the next.
    for (auto& r : partRanges) {
        cuts.push_back(r.first);
        cuts.push_back(r.second);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// The pieces of line a inside-or-on area b (inside true) or outside it.
Shape linePieces(const Shape& a, const Shape& b, double tol, bool inside) {
    // Each interval between neighbouring cuts is judged as a whole, the wanted ones are collected
    // in kept as distance ranges, and the geometry is cut from a only at the end.
    std::vector<std::pair<double, double>> ranges;
    std::vector<double> cuts = cutDistances(a, b, tol, ranges);
    std::vector<std::pair<double, double>> kept;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        double lo = cuts[i], hi = cuts[i + 1];
        // The contacts with b are all cuts, so an interval does not change sides on its way and
        // its midpoint can answer for all of it. Its ends lie on contacts and would be ambiguous.
        double mid = (lo + hi) / 2;
        bool inPart = false;
        for (auto& r : ranges)
            inPart = inPart || (mid > r.first && mid < r.second);
        if (!inPart)
            continue;
        Vertex m = curvePointAt(a, extensionNone, mid).p;
        // covers includes the tolerance band, so a stretch running along the outline of b counts
        // as inside: an intersection keeps it and a difference removes it.
        if (covers(b, m.x, m.y, tol) != inside)
            continue;
        // Neighbouring kept intervals are rejoined, so a line that merely touches the ring at 4
        // comes back as 0 to 10, not as 0 to 4 and 4 to 10. The join is refused across a part end:
        // 0 to 10 and 10 to 15 stay two pieces.
        bool sameRange = false;
        // The exact comparison of doubles works because both values were copied from the same
        // element of cuts.
        if (!kept.empty() && kept.back().second == lo)
            for (auto& r : ranges)
                sameRange = sameRange || (kept.back().first >= r.first && hi <= r.second);
        if (sameRange)
            kept.back().second = hi;
        else
            kept.push_back({lo, hi});
    }
    Shape out = emptyOf(geometryPolyline, a.measureAware);
    for (auto& k : kept) {
        Shape piece = curvePiece(a, k.first, k.second);
        for (Part& p : piece.parts)
            out.parts.push_back(std::move(p));
    }
    return out;
}

// Measures for vertices made by GEOS, from the nearest point of the measured source.
void attachMeasures(Shape& out, const Shape& source) {
    // Callers may pass any source: for areas, points, empty shapes or unmeasured lines this leaves
    // the result as it is.
    if (!source.measureAware || source.empty() || kindOf(source) != Kind::lines)
        return;
    out.measureAware = true;
    for (Part& p : out.parts)
        for (Vertex& v : p.points)
            v.m = curveNearest(source, extensionNone, v.x, v.y).p.m;
}

// Shared path for intersection, difference and union; op is the GEOS function to run and name
// labels its failure. The operands are snapped first and checked for validity afterwards, because
// moving vertices can itself make a ring cross itself.
GeosGeometry overlay(const Shape& a, const Shape& b, double tol,
                     GEOSGeometry* (*op)(GEOSContextHandle_t, const GEOSGeometry*,
                                         const GEOSGeometry*),
                     const char* name) {
    auto ctx = geosContext();
    GeosGeometry ga = toGeos(a), gb = toGeos(b);
    GeosGeometry sa = snappedTo(ga.get(), gb.get(), tol);
    // Invalid input (a bow-tie ring) is repaired rather than failing the whole operation.
    if (GEOSisValid_r(ctx, sa.get()) != 1)
        sa = checked(GEOSMakeValid_r(ctx, sa.get()), "make valid");
    // b is repaired only after it has served as the snapping target, so a is snapped to the
    // outline b was given with.
    if (GEOSisValid_r(ctx, gb.get()) != 1)
        gb = checked(GEOSMakeValid_r(ctx, gb.get()), "make valid");
    return checked(op(ctx, sa.get(), gb.get()), name);
}

double tolOf(const Shape& a, const Shape& b) {
    return toleranceOf(boxOf(a), boxOf(b));
}

} // namespace

bool testPredicate(const Shape& a, const Shape& b, Predicate p) {
    // An empty operand is disjoint from everything and has no other relation, so even two empty
    // shapes are not equal here.
    if (a.empty() || b.empty())
        return p == Predicate::disjoint;
    Box ba = boxOf(a), bb = boxOf(b);
    double tol = toleranceOf(ba, bb);
    // The cheap box test uses the same tolerance as the distance test below. A stricter one would
    // reject pairs that lie apart by less than tol and should count as intersecting.
    if (!ba.meets(bb, tol))
        return p == Predicate::disjoint;
    auto ctx = geosContext();
    GeosGeometry ga = toGeos(a), gb = toGeos(b);
    // Both answers come from one distance test on the unsnapped operands, so for a given pair
    // exactly one of intersects and disjoint holds.
    if (p == Predicate::intersects || p == Predicate::disjoint) {
        bool near =
            checkedPredicate(GEOSDistanceWithin_r(ctx, ga.get(), gb.get(), tol), "intersects");
        return p == Predicate::intersects ? near : !near;
    }
    // The remaining predicates are exact in GEOS and know no tolerance, so the tolerance is
    // applied beforehand by moving a onto b.
    GeosGeometry sa = snappedTo(ga.get(), gb.get(), tol);
    switch (p) {
    case Predicate::touches:
        // Within the tolerance but apart after snapping (a vertex a hair off an edge): the
        // boundaries meet and the interiors do not.
        return checkedPredicate(GEOSTouches_r(ctx, sa.get(), gb.get()), "touches") ||
               (!checkedPredicate(GEOSIntersects_r(ctx, sa.get(), gb.get()), "touches") &&
                checkedPredicate(GEOSDistanceWithin_r(ctx, ga.get(), gb.get(), tol), "touches"));
    case Predicate::contains:
        return checkedPredicate(GEOSContains_r(ctx, sa.get(), gb.get()), "contains");
    case Predicate::within:
        return checkedPredicate(GEOSWithin_r(ctx, sa.get(), gb.get()), "within");
    case Predicate::crosses:
        return checkedPredicate(GEOSCrosses_r(ctx, sa.get(), gb.get()), "crosses");
    case Predicate::overlaps:
        return checkedPredicate(GEOSOverlaps_r(ctx, sa.get(), gb.get()), "overlaps");
    case Predicate::equals:
        return checkedPredicate(GEOSEquals_r(ctx, sa.get(), gb.get()), "equals");
    default:
        return false;
    }
}

// Only two codes are accepted; any other is reported as an invalid argument instead of being
// answered with false.
bool relationByCode(const Shape& a, const Shape& b, int spatialRel) {
    switch (spatialRel) {
    case spatialRelIntersects:
        return testPredicate(a, b, Predicate::intersects);
    case spatialRelTouches:
        return testPredicate(a, b, Predicate::touches);
    default:
        fail(E_INVALIDARG,
             "The spatial relation " + std::to_string(spatialRel) + " is not supported");
    }
}

bool intersectPointsIndexed(const SegmentIndex& ia, const SegmentIndex& ib, Shape& out) {
    const Shape &a = ia.shape(), &b = ib.shape();
    Kind ka = kindOf(a), kb = kindOf(b);
    // False means "not handled here" and leaves out untouched; it is returned for point operands,
    // for two areas and for unknown types. An empty result still returns true, because that is a
    // complete answer.
    if (ka == Kind::none || kb == Kind::none || ka == Kind::points || kb == Kind::points ||
        (ka == Kind::areas && kb == Kind::areas))
        return false;
    double tol = toleranceOf(ia.box(), ib.box());
    // Only a decides whether the result is measured, so swapping the two indexes can change the
    // outcome.
    bool aware = a.measureAware;
    if (a.empty() || b.empty() || !ia.box().meets(ib.box(), tol)) {
        out = emptyOf(geometryMultipoint, aware);
        return true;
    }
    std::vector<Vertex> pts;
    for (const AlongPoint& c : curveContacts(ia, ib, tol))
        pts.push_back(c.p);
    out = multipoint(pts, aware);
    return true;
}

// The dimension code sets the type of the result: a multipoint, a polyline or a polygon. Except
// where noted, measures come from a, so the operands are not interchangeable.
Shape intersectShapes(const Shape& a, const Shape& b, int dimension) {
    Kind ka = kindOf(a), kb = kindOf(b);
    double tol = tolOf(a, b);
    bool aware = a.measureAware;
    auto ctx = geosContext();
    switch (dimension) {
    case intersectPoints: {
        if (a.empty() || b.empty() || !boxOf(a).meets(boxOf(b), tol))
            return emptyOf(geometryMultipoint, aware);
        if (ka == Kind::points) {
            std::vector<Vertex> pts;
            // Points of a are passed through unchanged and in their own order; b only decides
            // which of them stay.
            for (const Vertex& v : pointsOf(a))
                if (covers(b, v.x, v.y, tol))
                    pts.push_back(v);
            return multipoint(pts, aware);
        }
        if (kb == Kind::points) {
            // Points of b on a, in order along a, with a's measures.
            std::vector<AlongPoint> found;
            for (const Vertex& v : pointsOf(b))
                if (covers(a, v.x, v.y, tol)) {
                    CurvePoint cp = curveNearest(a, extensionNone, v.x, v.y);
                    // The position stays that of b's point, even if it lies slightly off the
                    // curve; only the measure is read from a.
                    Vertex w = v;
                    w.m = ka == Kind::lines ? cp.p.m : v.m;
                    // An area has no direction to sort by, so its points get 0, 1, 2 and so on as
                    // keys, and the sort below leaves them in input order.
                    found.push_back({ka == Kind::lines ? cp.along : double(found.size()), w});
                }
            std::stable_sort(found.begin(), found.end(),
                             [](auto& p, auto& q) { return p.along < q.along; });
            std::vector<Vertex> pts;
            for (auto& f : found)
                pts.push_back(f.p);
            return multipoint(pts, aware);
        }
        if (ka == Kind::areas && kb == Kind::areas) {
            // Isolated contacts only: the point components of the overlay.
            GeosGeometry r = overlay(a, b, tol, GEOSIntersection_r, "intersect");
            Shape pts = fromGeos(r.get(), geometryMultipoint);
            // The order in which GEOS lists points carries no meaning, so they are sorted by their
            // position along the outline of a.
            std::vector<AlongPoint> found;
            for (const Vertex& v : pointsOf(pts))
                found.push_back({curveNearest(a, extensionNone, v.x, v.y).along, v});
            std::stable_sort(found.begin(), found.end(),
                             [](auto& p, auto& q) { return p.along < q.along; });
            std::vector<Vertex> out;
            for (auto& f : found)
                out.push_back(f.p);
            return multipoint(out, false);
        }
        // What remains is a line against a line or an area, where the contacts of the two curves
        // are the answer.
        std::vector<Vertex> pts;
        for (const AlongPoint& c : curveContacts(a, b, tol))
            pts.push_back(c.p);
        return multipoint(pts, aware);
    }
    case intersectLines: {
        Shape none = emptyOf(geometryPolyline, aware);
        if (a.empty() || b.empty() || ka == Kind::points || kb == Kind::points ||
            !boxOf(a).meets(boxOf(b), tol))
            return none;
        if (ka == Kind::lines && kb == Kind::areas)
            return linePieces(a, b, tol, true);
        // The operands are swapped because linePieces cuts its first argument. The pieces, and
        // their measures, therefore come from the line b.
        if (ka == Kind::areas && kb == Kind::lines)
            return linePieces(b, a, tol, true);
        // Two lines or two areas reach this point; the result is the stretches they share, such as
        // the common edge of two neighbouring polygons.
        GeosGeometry r = overlay(a, b, tol, GEOSIntersection_r, "intersect");
        Shape lines = fromGeos(r.get(), geometryPolyline);
        // The overlay returns lines split at each node, so a shared stretch may arrive in several
        // pieces. Merging joins those that meet end to end; a single piece needs no merging.
        if (lines.parts.size() > 1) {
            GeosGeometry g = toGeos(lines);
            GeosGeometry merged = checked(GEOSLineMerge_r(ctx, g.get()), "line merge");
            lines = fromGeos(merged.get(), geometryPolyline);
        }
        // This comes after merging, as the merged lines are rebuilt from GEOS geometry. If a is an
        // area the call changes nothing.
        attachMeasures(lines, a);
        return lines;
    }
    case intersectAreas: {
        if (a.empty() || b.empty() || ka != Kind::areas || kb != Kind::areas ||
            !boxOf(a).meets(boxOf(b), tol))
            return emptyOf(geometryPolygon);
        GeosGeometry r = overlay(a, b, tol, GEOSIntersection_r, "intersect");
        return fromGeos(r.get(), geometryPolygon);
    }
    default:
        fail(E_INVALIDARG,
             "The intersection dimension " + std::to_string(dimension) + " is not supported");
    }
}

Shape differenceShapes(const Shape& a, const Shape& b) {
    Kind ka = kindOf(a), kb = kindOf(b);
    double tol = tolOf(a, b);
    // With nothing to remove, a is returned as it stands, with its type, arcs and measures and
    // without a round trip through GEOS.
    if (a.empty() || b.empty() || !boxOf(a).meets(boxOf(b), tol))
        return a;
    if (ka == Kind::points) {
        std::vector<Vertex> pts;
        for (const Vertex& v : pointsOf(a))
            if (!covers(b, v.x, v.y, tol))
                pts.push_back(v);
        Shape r = multipoint(pts, a.measureAware);
        // multipoint always yields a multipoint, so the type of a single point is restored. If the
        // point was removed, the result is an empty point.
        if (a.type == geometryPoint) {
            r.type = geometryPoint;
        }
        return r;
    }
    if (ka == Kind::lines && kb == Kind::areas)
        return linePieces(a, b, tol, false);
    // Taking points or lines out of an area leaves no gap of any area, so a is returned whole. The
    // same holds below for points taken out of a line.
    if (ka == Kind::areas && kb != Kind::areas)
        return a;
    if (ka == Kind::lines && kb == Kind::points)
        return a;
    GeosGeometry r = overlay(a, b, tol, GEOSDifference_r, "difference");
    Shape out = fromGeos(r.get(), ka == Kind::areas ? geometryPolygon : geometryPolyline);
    attachMeasures(out, a);
    return out;
}

Shape unionShapes(const Shape& a, const Shape& b) {
    Kind ka = kindOf(a), kb = kindOf(b);
    // This precedes the check for equal kinds, so an empty b of any type is accepted.
    if (b.empty() && ka != Kind::none)
        return a;
    if (a.empty() && ka == kb) {
        Shape r = b;
        // The type declared by an empty polygon or polyline wins over that of b: an empty polyline
        // joined with a single line segment gives a polyline. For point types b's own type is
        // kept.
        r.type = a.type == geometryPolygon || a.type == geometryPolyline ? a.type : b.type;
        r.measureAware = a.measureAware || b.measureAware; // a measured route stays measured
        return r;
    }
    if (ka != kb)
        fail(E_INVALIDARG, "A union needs two geometries of one dimension");
    double tol = tolOf(a, b);
    if (ka == Kind::lines)
        return joinParts(a, b, tol);
    if (ka == Kind::points) {
        std::vector<Vertex> pts;
        for (const Shape* s : {&a, &b})
            for (const Vertex& v : pointsOf(*s)) {
                // Each point is compared only with those already kept, and the first one wins.
                // With tol 0.01 and x at 0, 0.008 and 0.016, the second is dropped but the third
                // stays, being 0.016 from the first. Near duplicates within a single operand are
                // merged too.
                bool dup = false;
                for (const Vertex& k : pts)
                    dup = dup || std::hypot(k.x - v.x, k.y - v.y) <= tol;
                if (!dup)
                    pts.push_back(v);
            }
        return multipoint(pts, a.measureAware || b.measureAware);
    }
    GeosGeometry r = overlay(a, b, tol, GEOSUnion_r, "union");
    return fromGeos(r.get(), geometryPolygon);
}

Shape bufferShape(const Shape& a, double distance) {
    if (a.empty())
        return emptyOf(geometryPolygon);
    auto ctx = geosContext();
    GeosGeometry g = toGeos(a);
    // 32 is the number of segments per quarter circle, so a full round is drawn with 128 edges. A
    // negative distance shrinks an area and may leave nothing.
    GeosGeometry r = checked(GEOSBuffer_r(ctx, g.get(), distance, 32), "buffer");
    return fromGeos(r.get(), geometryPolygon);
}

Shape boundaryShape(const Shape& a) {
    switch (kindOf(a)) {
    case Kind::areas: {
        // The rings themselves, arcs kept.
        Shape r = a;
        r.type = geometryPolyline;
        // A polyline is not closed implicitly as a ring is, so the closing vertex has to be
        // present in the data.
        closeRings(r);
        return r;
    }
    case Kind::lines: {
        // End points of open parts, by the mod-2 rule (shared ends cancel).
        std::vector<Vertex> ends, out;
        for (const Part& p : a.parts) {
            if (p.points.size() < 2)
                continue;
            const Vertex &f = p.points.front(), &l = p.points.back();
            // A part that returns exactly to its start has no end points and so adds nothing to
            // the boundary.
            if (f.x == l.x && f.y == l.y)
                continue;
            ends.push_back(f);
            ends.push_back(l);
        }
        for (size_t i = 0; i < ends.size(); ++i) {
            // n counts how many part ends lie at this position. Two lines meeting there give 2 and
            // the point drops out; three give 3 and it stays, with seen ensuring that it is listed
            // once instead of three times.
            int n = 0;
            for (const Vertex& e : ends)
                n += e.x == ends[i].x && e.y == ends[i].y;
            bool seen = false;
            for (const Vertex& o : out)
                seen = seen || (o.x == ends[i].x && o.y == ends[i].y);
            if (n % 2 == 1 && !seen)
                out.push_back(ends[i]);
        }
        return multipoint(out, a.measureAware);
    }
    default:
        return emptyOf(geometryMultipoint);
    }
}

Shape simplifyShape(const Shape& in) {
    Shape s = in;
    // Rebuilds a part without its zero-length segments. Segment i - 1 leads to vertex i, so
    // dropping a vertex also drops the segment that reaches it, and the first vertex of a run
    // survives.
    auto dropRepeats = [](Part& p) {
        Part q;
        for (size_t i = 0; i < p.points.size(); ++i) {
            if (i > 0) {
                const Segment& sg = p.segments[i - 1];
                // Equal end points do not make an arc empty, since a full circle ends where it
                // began; only a zero sweep or radius does. Straight segments are compared with the
                // last vertex kept, so a run of repeats collapses to one.
                bool zero = sg.arc ? std::fabs(sg.sweep) == 0 || sg.r == 0
                                   : p.points[i].x == q.points.back().x &&
                                         p.points[i].y == q.points.back().y;
                if (zero)
                    continue;
                q.add(p.points[i], sg);
            } else {
                q.add(p.points[i]);
            }
        }
        p = std::move(q);
    };
    switch (s.type) {
    case geometryPolyline: {
        std::vector<Part> kept;
        for (Part& p : s.parts) {
            dropRepeats(p);
            if (p.points.size() >= 2)
                kept.push_back(std::move(p));
        }
        s.parts = std::move(kept);
        return s;
    }
    case geometryPolygon: {
        // Rings are closed before the vertices are counted, because the minimum sizes below
        // include the closing vertex.
        closeRings(s);
        std::vector<Part> kept;
        for (Part& p : s.parts) {
            dropRepeats(p);
            // Rings of no area are left to the validity repair below (a bow tie has none).
            bool arc = std::any_of(p.segments.begin(), p.segments.end(),
                                   [](const Segment& sg) { return sg.arc; });
            // A closed triangle has 4 vertices, the least for a straight-edged ring. With an arc,
            // 2 are enough, as in a circle made of one arc.
            if (p.points.size() >= 4 || (arc && p.points.size() >= 2))
                kept.push_back(std::move(p));
        }
        s.parts = std::move(kept);
        if (s.empty())
            return s;
        auto ctx = geosContext();
        GeosGeometry g = toGeos(s);
        // Only invalid polygons are replaced by GEOS output, which has straight edges in place of
        // arcs. Valid ones keep their own vertices and arcs.
        if (GEOSisValid_r(ctx, g.get()) != 1) {
            GeosGeometry v = checked(GEOSMakeValid_r(ctx, g.get()), "make valid");
            Shape r = fromGeos(v.get(), geometryPolygon);
            r.measureAware = s.measureAware;
            return r;
        }
        // Shells clockwise, holes counter-clockwise; reversal keeps each start vertex.
        std::vector<int> roles = classifyRings(s);
        for (size_t i = 0; i < s.parts.size(); ++i) {
            double area = signedRingArea(s.parts[i]);
            // Role -1 marks a shell, and a positive area means counter-clockwise. A shell with
            // area 50 gives true == true and is reversed, a hole with area -10 gives false ==
            // false and is reversed, while a shell with area -50 is left alone.
            if ((roles[i] == -1) == (area > 0)) {
                // reverseShape works on a whole shape, so the ring is wrapped in a temporary
                // polygon of its own and moved back afterwards.
                Shape one{geometryPolygon, {s.parts[i]}, false};
                reverseShape(one);
                s.parts[i] = std::move(one.parts[0]);
            }
        }
        return s;
    }
    case geometryMultipoint: {
        std::vector<Vertex> pts;
        for (const Vertex& v : pointsOf(s)) {
            // Only exactly equal positions count as repeats here, unlike in unionShapes, which
            // merges within the tolerance.
            bool dup = false;
            for (const Vertex& k : pts)
                dup = dup || (k.x == v.x && k.y == v.y);
            if (!dup)
                pts.push_back(v);
        }
        return multipoint(pts, s.measureAware);
    }
    default:
        return s;
    }
}

double distanceShapes(const Shape& a, const Shape& b) {
    if (a.empty() || b.empty())
        fail(E_FAIL, "The distance to an empty geometry is undefined");
    // A point against a curve is answered exactly (arcs included).
    if (kindOf(a) == Kind::points && a.pointCount() == 1 && kindOf(b) != Kind::points) {
        const Vertex& v = a.parts[0].points[0];
        // The outline distance alone would be wrong for a point inside a polygon, whose distance
        // is 0, so covers is asked first, with no tolerance.
        return covers(b, v.x, v.y, 0) ? 0 : boundaryDistance(b, v.x, v.y);
    }
    // The swapped call meets the condition above at once, so the recursion goes one level deep.
    if (kindOf(b) == Kind::points && b.pointCount() == 1 && kindOf(a) != Kind::points)
        return distanceShapes(b, a);
    auto ctx = geosContext();
    GeosGeometry ga = toGeos(a), gb = toGeos(b);
    double d = 0;
    // GEOS returns 0 from this call on failure; the distance itself arrives through d.
    if (!GEOSDistance_r(ctx, ga.get(), gb.get(), &d))
        fail(E_FAIL, "The distance could not be computed");
    return d;
}

double areaOf(const Shape& a) {
    std::vector<int> roles = classifyRings(a);
    double sum = 0;
    for (size_t i = 0; i < a.parts.size(); ++i) {
        double ar = std::fabs(signedRingArea(a.parts[i]));
        // Absolute values make the result independent of ring direction; the role alone decides
        // the sign. A shell of 100 with a hole of 30 gives 70.
        sum += roles[i] == -1 ? ar : -ar;
    }
    return std::max(sum, 0.0);
}

// The centroid is a centre of mass and can lie outside a concave shape. Use labelPointOf when the
// point has to be on the shape. Only x and y are filled in.
Vertex centroidOf(const Shape& a) {
    if (a.empty())
        fail(E_FAIL, "An empty shape has no centroid");
    auto ctx = geosContext();
    GeosGeometry g = toGeos(a);
    GeosGeometry c = checked(GEOSGetCentroid_r(ctx, g.get()), "centroid");
    Vertex v;
    if (GEOSisEmpty_r(ctx, c.get()) || !GEOSGeomGetX_r(ctx, c.get(), &v.x) ||
        !GEOSGeomGetY_r(ctx, c.get(), &v.y))
        fail(E_FAIL, "The shape has no centroid");
    return v;
}

Vertex labelPointOf(const Shape& a) {
    if (a.empty())
        fail(E_FAIL, "An empty shape has no label point");
    auto ctx = geosContext();
    GeosGeometry g = toGeos(a);
    GeosGeometry c = checked(GEOSPointOnSurface_r(ctx, g.get()), "label point");
    Vertex v;
    if (GEOSisEmpty_r(ctx, c.get()) || !GEOSGeomGetX_r(ctx, c.get(), &v.x) ||
        !GEOSGeomGetY_r(ctx, c.get(), &v.y))
        fail(E_FAIL, "The shape has no label point");
    return v;
}

// ---- prepared relations ---------------------------------------------------------------

namespace {

// GEOS needs its context handle to free a prepared geometry, so the default deleter will not do.
struct PreparedDeleter {
    void operator()(const GEOSPreparedGeometry* p) const {
        GEOSPreparedGeom_destroy_r(geosContext(), p);
    }
};

// Keeps one shape with its box and prepared GEOS form, so that many other shapes can be tested
// against it without converting it each time. The answers follow testPredicate, including its
// tolerance.
class PreparedRelation final
    : public host::com::ComObject<host::com::NoModule, IHostPreparedRelation> {
public:
    // box_ is computed from shape_ because s has already been moved from; this relies on shape_
    // being declared before box_. For an empty shape prepared_ stays null, and near turns queries
    // away before it is used.
    explicit PreparedRelation(Shape s) : shape_(std::move(s)), box_(boxOf(shape_)) {
        if (!shape_.empty()) {
            geos_ = toGeos(shape_);
            prepared_.reset(checkedPrepared(GEOSPrepare_r(geosContext(), geos_.get())));
        }
    }
    bool intersects(const ComPtr<IHostGeometry>& other) const override {
        Shape o = shapeOf(other.get());
        // near sets tol only once it has seen two non-empty shapes, so the value may be read only
        // after near returned true.
        double tol;
        if (!near(o, tol))
            return false;
        GeosGeometry g = toGeos(o);
        return checkedPredicate(
            GEOSPreparedDistanceWithin_r(geosContext(), prepared_.get(), g.get(), tol),
            "intersects");
    }
    bool touches(const ComPtr<IHostGeometry>& other) const override {
        Shape o = shapeOf(other.get());
        double tol;
        if (!near(o, tol))
            return false;
        GeosGeometry g = toGeos(o);
        // A positive answer from the fast exact test is final. A negative one may be due to
        // rounding, so the slower test with snapping decides, which converts both shapes again.
        if (checkedPredicate(GEOSPreparedTouches_r(geosContext(), prepared_.get(), g.get()),
                             "touches"))
            return true;
        return testPredicate(shape_, o, Predicate::touches);
    }
    bool contains(const ComPtr<IHostGeometry>& other) const override {
        Shape o = shapeOf(other.get());
        double tol;
        if (!near(o, tol))
            return false;
        GeosGeometry g = toGeos(o);
        // Same two steps as in touches: the exact prepared test can only confirm, and a negative
        // result goes on to the tolerant test.
        if (checkedPredicate(GEOSPreparedContains_r(geosContext(), prepared_.get(), g.get()),
                             "contains"))
            return true;
        return testPredicate(shape_, o, Predicate::contains);
    }
    bool relation(const ComPtr<IHostGeometry>& other, int spatialRel) const override {
        switch (spatialRel) {
        case spatialRelIntersects:
            return intersects(other);
        case spatialRelTouches:
            return touches(other);
        default:
            fail(E_INVALIDARG,
                 "The spatial relation " + std::to_string(spatialRel) + " is not supported");
        }
    }

private:
    static const GEOSPreparedGeometry* checkedPrepared(const GEOSPreparedGeometry* p) {
        if (!p)
            fail(E_FAIL, "The geometry could not be prepared");
        return p;
    }
    // Filters out empty shapes and distant boxes before any conversion to GEOS. False is the final
    // answer for all three relations, matching testPredicate.
    bool near(const Shape& o, double& tol) const {
        if (shape_.empty() || o.empty())
            return false;
        Box ob = boxOf(o);
        tol = toleranceOf(box_, ob);
        return box_.meets(ob, tol);
    }
    Shape shape_;
    Box box_;
    // The prepared geometry refers to this one and does not own it. Members are destroyed in
    // reverse order, so geos_ must stay declared before prepared_.
    GeosGeometry geos_;
    std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter> prepared_;
};

} // namespace

// The relation holds its own copy of the shape, so later changes to a do not reach it.
ComPtr<IHostPreparedRelation> prepareShape(const Shape& a) {
    return host::com::makeObject<PreparedRelation>(a);
}

} // namespace host::geometry::detail
