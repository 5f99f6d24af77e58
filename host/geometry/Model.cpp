/*
 * Computes with vertices joined by straight or arc segments: lengths, nearest points, contacts,
 * areas, ring nesting and cut pieces. The segment functions take the two end vertices with the
 * Segment, since a straight Segment holds no position of its own. segmentsOf strings the parts of
 * a Shape into one run of distances as SegRefs, and the curve functions and SegmentIndex work on
 * that list. SegRefs point into the Shape, so it must outlive them and stay unchanged.
 * SegmentIndex puts a tree of boxes over the list, so that searches can skip far segments yet keep
 * the answers and order of a plain scan.
 */
#include "host/geometry/Model.h"

#include <algorithm>
#include <array>

namespace host::geometry::detail {

// Throws, so code after a call to it is not reached. The callers rely on this and have no fallback
// return of their own.
void fail(HRESULT number, const std::string& description) {
    throw host::Error(number, "host.geometry", description);
}

// Gives the caller its own copy, which stays valid whatever later happens to g. A null object, or
// one that does not answer to IShapeData, throws.
Shape shapeOf(IUnknown* g) {
    if (!g)
        fail(E_POINTER, "Object not set");
    ComPtr<IShapeData> data;
    if (FAILED(g->QueryInterface(IShapeData::iid, data.putVoid())) || !data)
        fail(E_INVALIDARG, "The geometry was not made by the host geometry library");
    return data->shapeValue();
}

// Avoids the copy shapeOf makes. The result refers either to the shape stored inside g or to
// scratch, so the caller must keep both alive, and scratch untouched, while using it.
const Shape& shapeRef(IUnknown* g, Shape& scratch) {
    if (!g)
        fail(E_POINTER, "Object not set");
    ComPtr<IShapeData> data;
    if (FAILED(g->QueryInterface(IShapeData::iid, data.putVoid())) || !data)
        fail(E_INVALIDARG, "The geometry was not made by the host geometry library");
    // The object may have no stored shape to point at; its value is then built into scratch, which
    // the caller owns.
    if (const Shape* stored = data->storedShape())
        return *stored;
    scratch = data->shapeValue();
    return scratch;
}

namespace {

constexpr double twoPi = 2 * pi;

double hyp(double x, double y) {
    return std::hypot(x, y);
}

// Angle of (x, y) about the arc's centre, as a fraction of the sweep from its start
// (may exceed 1 when outside the arc).
double arcFraction(const Segment& s, double x, double y) {
    // Only the direction from the centre counts, not the distance, so the point need not lie on
    // the circle. For a0 = 0 and a sweep of a quarter turn, a point at 45° gives 0.5 and one at
    // 180° gives 2.
    double a = std::atan2(y - s.cy, x - s.cx);
    double rel = s.sweep >= 0 ? a - s.a0 : s.a0 - a;
    rel = std::fmod(rel, twoPi);
    // fmod keeps the sign of its input, so a negative remainder is lifted into 0 to 2π. A point
    // just before the start therefore gets a large fraction, not a small negative one, and callers
    // need to test only against 1.
    if (rel < 0)
        rel += twoPi;
    double span = std::fabs(s.sweep);
    // An arc without sweep would divide by zero; each direction then counts as its start.
    return span > 0 ? rel / span : 0;
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

} // namespace

Segment arcSegment(double cx, double cy, double r, double a0, double sweep) {
    Segment s;
    s.arc = true;
    s.cx = cx;
    s.cy = cy;
    s.r = r;
    s.a0 = a0;
    s.sweep = sweep;
    return s;
}

Vertex arcPoint(const Segment& s, double angle, double m) {
    Vertex v;
    v.x = s.cx + s.r * std::cos(angle);
    v.y = s.cy + s.r * std::sin(angle);
    v.m = m;
    return v;
}

// A straight segment has no direction of its own, so it comes back unchanged. An arc starts at its
// old end angle and sweeps back: a0 = 0 with sweep π/2 becomes a0 = π/2 with sweep -π/2.
Segment reversed(const Segment& s) {
    if (!s.arc)
        return s;
    Segment r = s;
    r.a0 = s.a0 + s.sweep;
    r.sweep = -s.sweep;
    return r;
}

// The radius comes from a alone, and b is moved onto the circle along its own direction from the
// centre. Callers must therefore store b after the call, or the vertex and the arc would not meet.
Segment arcAbout(double cx, double cy, const Vertex& a, Vertex& b, bool counterClockwise) {
    double r = hyp(a.x - cx, a.y - cy);
    // Written as a negated comparison so that a NaN radius is refused too.
    if (!(r > 0))
        fail(E_INVALIDARG, "The arc's start must not be its centre");
    double a0 = std::atan2(a.y - cy, a.x - cx);
    // Equal ends mean a full circle, not an empty arc. The comparison is exact, so ends that
    // differ by mere rounding give either a tiny arc or nearly a full turn, depending on
    // direction.
    bool full = a.x == b.x && a.y == b.y;
    double sweep = 2 * pi;
    if (!full) {
        sweep = std::fmod(std::atan2(b.y - cy, b.x - cx) - a0, 2 * pi);
        // Brings the counter-clockwise sweep into the range above 0 up to 2π. From 0° to 90° it is
        // π/2; from 90° to 0° it is -π/2 + 2π = 3π/2.
        if (sweep <= 0)
            sweep += 2 * pi;
    }
    // The clockwise way round is what the counter-clockwise sweep leaves of the circle, with a
    // minus sign: π/2 becomes -3π/2.
    if (!counterClockwise)
        sweep -= 2 * pi;
    // A full turn of 2π taken clockwise has just become 0, so it is restored as -2π.
    if (sweep == 0)
        sweep = -2 * pi;
    Segment s = arcSegment(cx, cy, r, a0, sweep);
    if (full) {
        // A full circle ends exactly on its start; going through cos and sin would leave a
        // rounding gap that later exact comparisons would see as an open ring.
        b.x = a.x;
        b.y = a.y;
    } else {
        Vertex on = arcPoint(s, a0 + sweep);
        b.x = on.x;
        b.y = on.y;
    }
    return s;
}

// Finds the centre of the circle through the three points and leaves the arc to arcAbout, which
// may shift b slightly.
Segment arcThrough(const Vertex& a, const Vertex& m, Vertex& b) {
    // Equal ends leave the circle undetermined, so a and m are taken as opposite ends of a
    // diameter. If m equals a as well, the radius is 0 and arcAbout throws.
    if (a.x == b.x && a.y == b.y)
        return arcAbout((a.x + m.x) / 2, (a.y + m.y) / 2, a, b, true);
    double d = 2 * (a.x * (m.y - b.y) + m.x * (b.y - a.y) + b.x * (a.y - m.y));
    double scale = std::max({hyp(m.x - a.x, m.y - a.y), hyp(b.x - a.x, b.y - a.y), 1e-300});
    // d is four times the signed area of the triangle a, m, b, so it is compared with a squared
    // length. That makes the test independent of the units, and the negation also refuses NaN.
    if (!(std::fabs(d) > 1e-12 * scale * scale))
        fail(E_INVALIDARG, "Three points on one line make no arc");
    double a2 = a.x * a.x + a.y * a.y, m2 = m.x * m.x + m.y * m.y, b2 = b.x * b.x + b.y * b.y;
    double cx = (a2 * (m.y - b.y) + m2 * (b.y - a.y) + b2 * (a.y - m.y)) / d;
    double cy = (a2 * (b.x - m.x) + m2 * (a.x - b.x) + b2 * (m.x - a.x)) / d;
    // Counter-clockwise when the middle point lies right of the chord from a to b (the arc
    // bulges to the right of its chord when it turns left).
    bool ccw = (b.x - a.x) * (m.y - a.y) - (b.y - a.y) * (m.x - a.x) < 0;
    return arcAbout(cx, cy, a, b, ccw);
}

double segmentLength(const Vertex& a, const Vertex& b, const Segment& s) {
    if (s.arc)
        return s.r * std::fabs(s.sweep);
    return hyp(b.x - a.x, b.y - a.y);
}

// At or beyond an end the stored vertex is returned whole, so no rounding from cos, sin or lerp
// creeps into it. Between the ends z and m run linearly with t, on arcs too, and a NaN at either
// end spreads to the result.
Vertex segmentPoint(const Vertex& a, const Vertex& b, const Segment& s, double t) {
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    Vertex v;
    if (s.arc) {
        v = arcPoint(s, s.a0 + s.sweep * t);
    } else {
        v.x = lerp(a.x, b.x, t);
        v.y = lerp(a.y, b.y, t);
    }
    v.z = lerp(a.z, b.z, t);
    v.m = lerp(a.m, b.m, t);
    return v;
}

void segmentDirection(const Vertex& a, const Vertex& b, const Segment& s, double t, double& dx,
                      double& dy) {
    // The direction has length 1 and points the way of travel. On an arc it is the tangent, the
    // radius turned by 90°, flipped for a clockwise sweep.
    if (s.arc) {
        double ang = s.a0 + s.sweep * std::clamp(t, 0.0, 1.0);
        double sign = s.sweep >= 0 ? 1 : -1;
        dx = -std::sin(ang) * sign;
        dy = std::cos(ang) * sign;
        return;
    }
    double len = hyp(b.x - a.x, b.y - a.y);
    // A segment without length has no direction; (1, 0) stands in so that callers still get a unit
    // vector and no division by zero.
    if (len == 0) {
        dx = 1;
        dy = 0;
        return;
    }
    dx = (b.x - a.x) / len;
    dy = (b.y - a.y) / len;
}

// Returns the fraction from 0 to 1 of the nearest point; segmentPoint turns it into coordinates.
double segmentNearest(const Vertex& a, const Vertex& b, const Segment& s, double x, double y) {
    double t;
    if (s.arc) {
        // The centre is equally far from the whole arc and atan2 has no useful angle for it, so
        // the start is chosen.
        t = (x == s.cx && y == s.cy) ? 0 : arcFraction(s, x, y);
        // The direction falls outside the sweep, which leaves the nearer end as the nearest point.
        // The fraction itself cannot tell which end that is, because it counts on from the start
        // all the way round.
        if (t > 1)
            t = hyp(x - a.x, y - a.y) <= hyp(x - b.x, y - b.y) ? 0 : 1;
    } else {
        double dx = b.x - a.x, dy = b.y - a.y;
        double len2 = dx * dx + dy * dy;
        // Projects the point on the line and clamps to the segment. A segment without length gives
        // 0, which avoids 0 / 0.
        t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    }
    // An end vertex at least as near wins, so a point on an end gets exactly 0 or 1.
    Vertex p = segmentPoint(a, b, s, t);
    double d = hyp(x - p.x, y - p.y);
    if (t != 0 && hyp(x - a.x, y - a.y) <= d)
        return 0;
    if (t != 1 && hyp(x - b.x, y - b.y) <= d)
        return 1;
    return t;
}

// Cuts out the stretch from t0 to t1. Both must lie in 0 to 1: segmentPoint stops at the ends but
// the arc's angles below do not, so vertices and arc would part company outside that range.
void segmentPiece(const Vertex& a, const Vertex& b, const Segment& s, double t0, double t1,
                  Vertex& pa, Vertex& pb, Segment& ps) {
    pa = segmentPoint(a, b, s, t0);
    pb = segmentPoint(a, b, s, t1);
    ps = s;
    if (s.arc) {
        ps.a0 = s.a0 + s.sweep * t0;
        ps.sweep = s.sweep * (t1 - t0);
    }
}

// The ends bound a straight segment. An arc can reach further, but just where it crosses the 0°,
// 90°, 180° or 270° direction from its centre, so those points are added when the sweep covers
// them.
Box segmentBox(const Vertex& a, const Vertex& b, const Segment& s) {
    Box box;
    box.add(a.x, a.y);
    box.add(b.x, b.y);
    if (s.arc) {
        for (int k = 0; k < 4; ++k) {
            double ang = k * pi / 2;
            // The probe lies 1 from the centre because arcFraction uses just its direction. An arc
            // from 45° sweeping 90° takes in the top (45 / 90 = 0.5) but not the right side (315 /
            // 90 = 3.5).
            if (std::fabs(s.sweep) >= twoPi ||
                arcFraction(s, s.cx + std::cos(ang), s.cy + std::sin(ang)) <= 1) {
                Vertex v = arcPoint(s, ang);
                box.add(v.x, v.y);
            }
        }
    }
    return box;
}

// Appends the points after a, up to and including b. Leaving a out lets a caller chain segments
// without doubling the shared vertices, but it must add the first vertex itself.
void densify(const Vertex& a, const Vertex& b, const Segment& s, std::vector<Vertex>& out) {
    if (s.arc && s.r > 0) {
        // No chord strays more than 1e-6 × the radius from the arc.
        const double step = 2 * std::acos(1 - 1e-6);
        // The step is about 0.00283 radians, so a full circle gives 2222 chords. At least one
        // chord is kept, so a tiny arc becomes a straight line to b.
        int n = std::clamp(int(std::ceil(std::fabs(s.sweep) / step)), 1, 100000);
        for (int i = 1; i < n; ++i)
            out.push_back(segmentPoint(a, b, s, double(i) / n));
    }
    out.push_back(b);
}

namespace {

void addContact(std::vector<Contact>& out, const Vertex& a1, const Vertex& b1, const Segment& s1,
                double t1, double t2, double x, double y, double tol) {
    // Near an end vertex of the first segment the vertex itself is the contact.
    if (hyp(x - a1.x, y - a1.y) <= tol) {
        t1 = 0;
        x = a1.x;
        y = a1.y;
    } else if (hyp(x - b1.x, y - b1.y) <= tol) {
        t1 = 1;
        x = b1.x;
        y = b1.y;
    }
    out.push_back({t1, t2, x, y});
}

// Points where the line a + t (b - a) meets the circle of arc s, as (t, x, y).
void lineCircle(const Vertex& a, const Vertex& b, const Segment& s, double tol,
                std::vector<std::array<double, 3>>& out) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double fx = a.x - s.cx, fy = a.y - s.cy;
    double A = dx * dx + dy * dy;
    if (A == 0)
        return;
    // Putting the line into the circle's equation gives A t² + B t + C = 0, with t = 0 at a and t
    // = 1 at b. The line is not cut to the segment here; the caller does that.
    double B = 2 * (fx * dx + fy * dy);
    double C = fx * fx + fy * fy - s.r * s.r;
    double disc = B * B - 4 * A * C;
    double len = std::sqrt(A);
    // The line misses the circle. Where its closest point, at t = -B / 2A, lies within tol of the
    // circle, that is still reported as a touch.
    if (disc < 0) {
        double t = -B / (2 * A);
        double px = a.x + t * dx, py = a.y + t * dy;
        if (std::fabs(hyp(px - s.cx, py - s.cy) - s.r) <= tol)
            out.push_back({t, px, py});
        return;
    }
    double sq = std::sqrt(disc);
    // The numerically stable pair of roots.
    double q = -0.5 * (B + (B >= 0 ? sq : -sq));
    double r1 = q / A, r2 = q != 0 ? C / q : -B / (2 * A);
    double roots[2] = {std::min(r1, r2), std::max(r1, r2)};
    for (int i = 0; i < 2; ++i) {
        // Two crossings within tol of each other along the line count as one touch.
        if (i == 1 && (roots[1] - roots[0]) * len <= tol)
            break;
        double t = roots[i];
        out.push_back({t, a.x + t * dx, a.y + t * dy});
    }
}

bool inUnit(double t, double len, double tol) {
    // tol is a length, so it is divided by the segment's length to compare with a fraction.
    return t >= -tol / std::max(len, 1e-300) && t <= 1 + tol / std::max(len, 1e-300);
}

// The fraction of the point of segment a-b nearest p, when that point is within tol of p.
bool nearOnSegment(const Vertex& a, const Vertex& b, const Segment& s, const Vertex& p, double tol,
                   double& t) {
    t = segmentNearest(a, b, s, p.x, p.y);
    Vertex q = segmentPoint(a, b, s, t);
    return hyp(p.x - q.x, p.y - q.y) <= tol;
}

} // namespace

// Appends contacts as fractions of both segments plus the point, without clearing out. The same
// place can be added more than once, for instance when two ends meet, so callers merge the list
// afterwards.
void segmentContacts(const Vertex& a1, const Vertex& b1, const Segment& s1, const Vertex& a2,
                     const Vertex& b2, const Segment& s2, double tol, std::vector<Contact>& out) {
    // Ends of either segment on the other: touches, and the end points of overlaps.
    const Vertex* ends1[2] = {&a1, &b1};
    for (int i = 0; i < 2; ++i) {
        const Vertex& p = *ends1[i];
        double t2;
        // The point is already a vertex of the first segment, so it is stored directly with no
        // need for the snapping in addContact.
        if (nearOnSegment(a2, b2, s2, p, tol, t2))
            out.push_back({double(i), t2, p.x, p.y});
    }
    const Vertex* ends2[2] = {&a2, &b2};
    for (int i = 0; i < 2; ++i) {
        const Vertex& p = *ends2[i];
        double t1;
        if (nearOnSegment(a1, b1, s1, p, tol, t1))
            addContact(out, a1, b1, s1, t1, double(i), p.x, p.y, tol);
    }
    double len1 = segmentLength(a1, b1, s1), len2 = segmentLength(a2, b2, s2);
    if (!s1.arc && !s2.arc) {
        double d1x = b1.x - a1.x, d1y = b1.y - a1.y, d2x = b2.x - a2.x, d2y = b2.y - a2.y;
        double den = d1x * d2y - d1y * d2x;
        // den is the product of the lengths and the sine of the angle between them, so the limit
        // is on the angle. A segment without length also ends here, which is how points sent as
        // zero-length lines get matched by the end tests alone.
        if (den == 0 || std::fabs(den) <= 1e-15 * len1 * len2)
            return; // parallel: only the end contacts above
        double ex = a2.x - a1.x, ey = a2.y - a1.y;
        // Solves a1 + t·d1 = a2 + u·d2. For (0, 0)-(2, 0) and (1, -1)-(1, 3), den = 8, t = 4 / 8 =
        // 0.5 and u = 2 / 8 = 0.25, which meet at (1, 0).
        double t = (ex * d2y - ey * d2x) / den;
        double u = (ex * d1y - ey * d1x) / den;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1)
            addContact(out, a1, b1, s1, t, u, a1.x + t * d1x, a1.y + t * d1y, tol);
        return;
    }
    if (!s1.arc || !s2.arc) {
        // Line and arc may come in either order. The work is done on the line and the arc by role,
        // and the fractions are put back in the caller's order when stored.
        bool lineFirst = !s1.arc;
        const Vertex& la = lineFirst ? a1 : a2;
        const Vertex& lb = lineFirst ? b1 : b2;
        const Segment& arc = lineFirst ? s2 : s1;
        double lineLen = lineFirst ? len1 : len2;
        std::vector<std::array<double, 3>> hits;
        lineCircle(la, lb, arc, tol, hits);
        for (auto& h : hits) {
            double t = std::clamp(h[0], 0.0, 1.0);
            // No tolerance is given here: a hit just past an end of the line is left to the end
            // tests above, which already allow for tol.
            if (!inUnit(h[0], lineLen, 0))
                continue;
            double f = arcFraction(arc, h[1], h[2]);
            // A full circle has no outside, so a fraction that rounding pushed past 1 is accepted
            // there and cut back to 1 below.
            if (f > 1 && std::fabs(arc.sweep) < twoPi)
                continue;
            f = std::min(f, 1.0);
            if (lineFirst)
                addContact(out, a1, b1, s1, t, f, h[1], h[2], tol);
            else
                addContact(out, a1, b1, s1, f, t, h[1], h[2], tol);
        }
        return;
    }
    // Arc with arc: the circles' crossings inside both sweeps.
    double dx = s2.cx - s1.cx, dy = s2.cy - s1.cy;
    double d = hyp(dx, dy);
    if (d <= tol || d > s1.r + s2.r + tol || d < std::fabs(s1.r - s2.r) - tol)
        return; // one circle (overlaps give their ends above), or apart
    // a is the distance from the first centre to the line through both crossings, and h is half
    // the distance between them. Radii 5 and 5 with centres 6 apart give a = 36 / 12 = 3 and h =
    // √(25 - 9) = 4.
    double a = (s1.r * s1.r - s2.r * s2.r + d * d) / (2 * d);
    double h2 = s1.r * s1.r - a * a;
    // Circles that miss each other by no more than tol make h2 negative; h = 0 then reports one
    // touch on the line of centres.
    double h = h2 > 0 ? std::sqrt(h2) : 0;
    double mx = s1.cx + a * dx / d, my = s1.cy + a * dy / d;
    double pts[2][2] = {{mx - h * dy / d, my + h * dx / d}, {mx + h * dy / d, my - h * dx / d}};
    int n = h * 2 <= tol ? 1 : 2;
    for (int i = 0; i < n; ++i) {
        double f1 = arcFraction(s1, pts[i][0], pts[i][1]);
        double f2 = arcFraction(s2, pts[i][0], pts[i][1]);
        if ((f1 <= 1 || std::fabs(s1.sweep) >= twoPi) && (f2 <= 1 || std::fabs(s2.sweep) >= twoPi))
            addContact(out, a1, b1, s1, std::min(f1, 1.0), std::min(f2, 1.0), pts[i][0], pts[i][1],
                       tol);
    }
}

// Uses segment boxes, not just vertices, so the bulge of an arc is included. A part with one point
// has no segment and is added on its own, as are the points of a multipoint.
Box boxOf(const Shape& s) {
    Box box;
    for (const Part& p : s.parts) {
        if (p.points.size() == 1)
            box.add(p.points[0].x, p.points[0].y);
        for (size_t i = 0; i < p.segments.size(); ++i)
            box.add(segmentBox(p.points[i], p.points[i + 1], p.segments[i]));
        if (s.type == geometryMultipoint)
            for (const Vertex& v : p.points)
                box.add(v.x, v.y);
    }
    return box;
}

// Scales with the extent of both shapes together, since coordinate rounding grows with it. The
// lower limit keeps the tolerance above zero for two shapes that are one and the same point.
double toleranceOf(const Box& a, const Box& b) {
    Box j = a;
    j.add(b);
    return std::max(1e-9 * j.size(), 1e-12);
}

// Returns a copy with chords in place of arcs. Parts without arcs are kept as they are, and in the
// others the original vertices survive among the new ones.
Shape densified(const Shape& s) {
    Shape out = s;
    for (Part& p : out.parts) {
        bool hasArc = false;
        for (const Segment& sg : p.segments)
            hasArc |= sg.arc;
        if (!hasArc)
            continue;
        Part np;
        np.points.push_back(p.points[0]);
        std::vector<Vertex> pts;
        for (size_t i = 0; i < p.segments.size(); ++i) {
            pts.clear();
            densify(p.points[i], p.points[i + 1], p.segments[i], pts);
            for (const Vertex& v : pts)
                np.add(v);
        }
        p = std::move(np);
    }
    return out;
}

// Maps x to a·x + b·y + c and y to d·x + e·y + f, changing s in place. z and m are left alone.
void transformShape(Shape& s, double a, double b, double c, double d, double e, double f) {
    // Rotations and uniform scales keep arcs; anything else turns them into chords first.
    bool similar = std::fabs(a - e) <= 1e-15 && std::fabs(b + d) <= 1e-15;
    if (!similar)
        s = densified(s);
    // The column (a, d) is where the unit x vector goes, so its length is the scale and its angle
    // the turn. Both are used for arcs alone, which survive just in the similar case.
    double scale = std::hypot(a, d), turn = std::atan2(d, a);
    for (Part& p : s.parts) {
        for (Vertex& v : p.points) {
            // Both old coordinates are saved first, because y still needs the x that the next line
            // overwrites.
            double x = v.x, y = v.y;
            v.x = a * x + b * y + c;
            v.y = d * x + e * y + f;
        }
        for (Segment& sg : p.segments) {
            if (!sg.arc)
                continue;
            double x = sg.cx, y = sg.cy;
            sg.cx = a * x + b * y + c;
            sg.cy = d * x + e * y + f;
            sg.r *= scale;
            sg.a0 += turn;
        }
    }
}

// Segment i joins points i and i + 1, so both lists must be turned together; each arc must then
// also run the other way.
static void reversePart(Part& p) {
    std::reverse(p.points.begin(), p.points.end());
    std::reverse(p.segments.begin(), p.segments.end());
    for (Segment& s : p.segments)
        s = reversed(s);
}

void reverseShape(Shape& s) {
    if (s.type != geometryPolyline && s.type != geometryPolygon)
        return;
    for (Part& p : s.parts)
        reversePart(p);
    // A path's distances run over its parts in order, so the last part now comes first.
    if (s.type == geometryPolyline)
        std::reverse(s.parts.begin(), s.parts.end());
}

// Positive for counter-clockwise rings and negative for clockwise ones. It sums twice the area of
// the polygon of chords and halves at the end.
double signedRingArea(const Part& ring) {
    double sum = 0;
    size_t n = ring.points.size();
    if (n < 2)
        return 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vertex &a = ring.points[i], &b = ring.points[i + 1];
        sum += a.x * b.y - b.x * a.y;
        const Segment& s = ring.segments[i];
        if (s.arc)
            sum += s.r * s.r * (s.sweep - std::sin(s.sweep));
    }
    const Vertex &a = ring.points[n - 1], &b = ring.points[0];
    sum += a.x * b.y - b.x * a.y; // closes an open ring
    return sum / 2;
}

static std::vector<Vertex> ringPoints(const Part& ring) {
    // An empty ring still yields one default vertex. The result is therefore never empty, which
    // lets classifyRings use an empty list to mean "not worked out yet".
    std::vector<Vertex> pts{ring.points.empty() ? Vertex{} : ring.points[0]};
    for (size_t i = 0; i < ring.segments.size(); ++i)
        densify(ring.points[i], ring.points[i + 1], ring.segments[i], pts);
    return pts;
}

// Even-odd test against a ring's chords (arcs densified), closed implicitly.
static bool pointInPoints(const std::vector<Vertex>& pts, double x, double y) {
    bool inside = false;
    size_t n = pts.size();
    if (n < 3)
        return false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vertex &p = pts[i], &q = pts[j];
        // One end must be above y and the other not, so a vertex level with the point is not
        // counted twice. The same test leaves out horizontal edges, which would divide by zero.
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x)
            inside = !inside;
    }
    return inside;
}

static bool pointInPart(const Part& ring, double x, double y) {
    return pointInPoints(ringPoints(ring), x, y);
}

// Toggles for each ring that holds the point: inside a shell is one toggle, inside its hole two,
// so outside again. Ring direction and order play no part.
bool pointInRings(const Shape& polygon, double x, double y) {
    bool inside = false;
    for (const Part& p : polygon.parts)
        if (pointInPart(p, x, y))
            inside = !inside;
    return inside;
}

static double distanceToPart(const Part& p, double x, double y) {
    // A part without segments stays infinitely far away.
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < p.segments.size(); ++i) {
        double t = segmentNearest(p.points[i], p.points[i + 1], p.segments[i], x, y);
        Vertex q = segmentPoint(p.points[i], p.points[i + 1], p.segments[i], t);
        best = std::min(best, hyp(x - q.x, y - q.y));
    }
    return best;
}

// Gives -1 for each shell and, for a hole, the index of the ring it belongs to. Rings are sorted
// by how many others contain them: with ring 2 inside ring 1 inside ring 0, the depths are 0, 1, 2
// and the result is -1, 0, -1.
std::vector<int> classifyRings(const Shape& s) {
    size_t n = s.parts.size();
    std::vector<double> area(n);
    std::vector<Box> box(n);
    std::vector<std::vector<Vertex>> pts(n);
    for (size_t i = 0; i < n; ++i) {
        // The size without its sign, so the result does not depend on which way the rings were
        // drawn.
        area[i] = std::fabs(signedRingArea(s.parts[i]));
        Shape one{geometryPolygon, {s.parts[i]}, false};
        box[i] = boxOf(one);
    }
    double tol = 1e-9 * boxOf(s).size();
    std::vector<std::vector<int>> containers(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // Only a larger ring whose box holds this ring's box can contain it.
            if (i == j || area[j] <= area[i] || box[j].xMin > box[i].xMin + tol ||
                box[j].xMax < box[i].xMax - tol || box[j].yMin > box[i].yMin + tol ||
                box[j].yMax < box[i].yMax - tol)
                continue;
            if (pts[j].empty())
                pts[j] = ringPoints(s.parts[j]);
            for (const Vertex& v : s.parts[i].points) {
                // A vertex on the other ring's edge could test either way, so the first vertex
                // clearly off the edge decides for the whole ring. This presumes that rings may
                // touch but do not cross. A ring with no such vertex is not counted as contained.
                if (distanceToPart(s.parts[j], v.x, v.y) > tol) {
                    if (pointInPoints(pts[j], v.x, v.y))
                        containers[i].push_back(int(j));
                    break;
                }
            }
        }
    }
    std::vector<int> result(n, -1);
    for (size_t i = 0; i < n; ++i) {
        size_t depth = containers[i].size();
        // An even depth is a shell, including an island within a hole.
        if (depth % 2 == 0)
            continue;
        int parent = -1;
        // The parent is a container one level up, and the smallest such if there are several.
        // Where none fits, the ring keeps -1 and counts as a shell.
        for (int j : containers[i])
            if (containers[j].size() == depth - 1 && (parent < 0 || area[j] < area[parent]))
                parent = j;
        result[i] = parent;
    }
    return result;
}

// Adds the first vertex again where a ring's ends differ. x and y are compared exactly, while
// differences in z or m alone do not count; parts with fewer than two points are left alone.
void closeRings(Shape& s) {
    for (Part& p : s.parts) {
        if (p.points.size() < 2)
            continue;
        const Vertex &f = p.points.front(), &l = p.points.back();
        if (f.x != l.x || f.y != l.y)
            p.add(f);
    }
}

// ---- curves ---------------------------------------------------------------------------

std::vector<SegRef> segmentsOf(const Shape& s) {
    // Distances run on from part to part with no allowance for the gap between them: after a first
    // part of length 3 the second starts at 3. Vertex indices likewise count through all parts.
    std::vector<SegRef> out;
    double cum = 0;
    int base = 0;
    for (size_t k = 0; k < s.parts.size(); ++k) {
        const Part& p = s.parts[k];
        for (size_t i = 0; i < p.segments.size(); ++i) {
            double len = segmentLength(p.points[i], p.points[i + 1], p.segments[i]);
            out.push_back({&p.points[i], &p.points[i + 1], &p.segments[i], cum, len, int(k),
                           base + int(i), base + int(i) + 1});
            cum += len;
        }
        // A ring left open by addPoint still has its closing edge.
        static const Segment closing;
        if (s.type == geometryPolygon && p.points.size() >= 2) {
            const Vertex &f = p.points.front(), &l = p.points.back();
            if (f.x != l.x || f.y != l.y) {
                double len = hyp(f.x - l.x, f.y - l.y);
                out.push_back(
                    {&l, &f, &closing, cum, len, int(k), base + int(p.points.size()) - 1, base});
                cum += len;
            }
        }
        base += int(p.points.size());
    }
    return out;
}

// Relies on the running distances of segmentsOf, so an open polygon ring's closing edge is
// included.
double curveLength(const Shape& s) {
    auto segs = segmentsOf(s);
    return segs.empty() ? 0 : segs.back().start + segs.back().len;
}

namespace {

// Where a curve with no segments stands: its first vertex.
const Vertex& loneVertex(const Shape& s) {
    for (const Part& p : s.parts)
        if (!p.points.empty())
            return p.points.front();
    fail(E_FAIL, "The curve is empty");
}

} // namespace

Vertex offsetAlong(const Vertex& v, double t, double dx, double dy) {
    // (dx, dy) must have length 1 for t to be a distance; a negative t goes backwards. z is kept,
    // but the measure becomes NaN because the point no longer lies on the curve.
    Vertex q = v;
    q.x += t * dx;
    q.y += t * dy;
    q.m = nan;
    return q;
}

CurvePoint curvePointAt(const Shape& s, int extension, double d) {
    return curvePointAt(s, segmentsOf(s), extension, d);
}

// segs must be the list made from this same s, which is itself looked at just when the list is
// empty. Passing the list in spares rebuilding it for repeated calls.
CurvePoint curvePointAt(const Shape& s, const std::vector<SegRef>& segs, int extension, double d) {
    CurvePoint cp;
    if (segs.empty()) {
        cp.p = loneVertex(s);
        return cp;
    }
    const SegRef& first = segs.front();
    const SegRef& last = segs.back();
    double total = last.start + last.len;
    if (d < 0) {
        segmentDirection(*first.a, *first.b, *first.s, 0, cp.dx, cp.dy);
        cp.p = *first.a;
        if ((extension & extensionAtFrom) && d < 0) {
            cp.p = offsetAlong(*first.a, d, cp.dx, cp.dy);
            cp.along = d;
        }
        return cp;
    }
    // Beyond the end the point stops at the last vertex unless the flag extends the curve along
    // its end tangent. With a length of 10 and d = 12, the result lies 2 past the end with along =
    // 12, or at the end with along = 10.
    if (d > total) {
        segmentDirection(*last.a, *last.b, *last.s, 1, cp.dx, cp.dy);
        cp.p = *last.b;
        cp.along = total;
        if (extension & extensionAtTo) {
            cp.p = offsetAlong(*last.b, d - total, cp.dx, cp.dy);
            cp.along = d;
        }
        return cp;
    }
    for (const SegRef& r : segs) {
        // Segments without length are passed over, as they have no direction to report. The last
        // is let through so that the loop still finds a segment.
        if (r.len == 0 && &r != &last)
            continue;
        // A distance right at a joint belongs to the earlier segment, so the direction reported is
        // the one arriving there.
        if (d <= r.start + r.len || &r == &last) {
            double t = r.len > 0 ? std::clamp((d - r.start) / r.len, 0.0, 1.0) : 0;
            // The division could round to just under 1; forcing 1 makes segmentPoint return the
            // stored vertex exactly.
            if (d == r.start + r.len)
                t = 1;
            cp.p = segmentPoint(*r.a, *r.b, *r.s, t);
            segmentDirection(*r.a, *r.b, *r.s, t, cp.dx, cp.dy);
            cp.along = d;
            return cp;
        }
    }
    return cp;
}

CurvePoint curveNearest(const Shape& s, int extension, double x, double y) {
    return curveNearest(s, segmentsOf(s), extension, x, y);
}

CurvePoint curveNearest(const Shape& s, const std::vector<SegRef>& segs, int extension, double x,
                        double y) {
    CurvePoint best;
    if (segs.empty()) {
        best.p = loneVertex(s);
        best.dist = hyp(x - best.p.x, y - best.p.y);
        return best;
    }
    best.dist = std::numeric_limits<double>::infinity();
    for (const SegRef& r : segs) {
        double t = segmentNearest(*r.a, *r.b, *r.s, x, y);
        Vertex q = segmentPoint(*r.a, *r.b, *r.s, t);
        double d = hyp(x - q.x, y - q.y);
        // The strict comparison keeps the first of equally near segments; SegmentIndex::nearest
        // follows the same rule.
        if (d < best.dist) {
            best.dist = d;
            best.p = q;
            best.along = t >= 1 ? r.start + r.len : r.start + t * r.len;
            segmentDirection(*r.a, *r.b, *r.s, t, best.dx, best.dy);
        }
    }
    const SegRef& first = segs.front();
    const SegRef& last = segs.back();
    if (extension & extensionAtFrom) {
        double dx, dy;
        segmentDirection(*first.a, *first.b, *first.s, 0, dx, dy);
        // The direction has length 1, so t is the distance along the tangent line. A negative t
        // puts the foot before the start, which is where the extension lies.
        double t = (x - first.a->x) * dx + (y - first.a->y) * dy;
        if (t < 0) {
            Vertex q = offsetAlong(*first.a, t, dx, dy);
            double d = hyp(x - q.x, y - q.y);
            if (d < best.dist)
                best = {q, t, dx, dy, d, false};
        }
    }
    if (extension & extensionAtTo) {
        double dx, dy;
        segmentDirection(*last.a, *last.b, *last.s, 1, dx, dy);
        double t = (x - last.b->x) * dx + (y - last.b->y) * dy;
        if (t > 0) {
            Vertex q = offsetAlong(*last.b, t, dx, dy);
            double d = hyp(x - q.x, y - q.y);
            // Distances on the extension continue from the curve's total length. The side is set
            // to false for now and worked out below for whichever candidate won.
            if (d < best.dist)
                best = {q, last.start + last.len + t, dx, dy, d, false};
        }
    }
    // The sign of the cross product of direction and offset. Heading (1, 0) with the point 1 below
    // gives -1, so right; a point on the curve gives 0 and counts as not right.
    best.right = best.dx * (y - best.p.y) - best.dy * (x - best.p.x) < 0;
    return best;
}

// The order of d1 and d2 does not matter, and the piece keeps the direction of the curve.
// Distances beyond the ends are cut to the curve. With parts of length 3 and 4, the piece from 2
// to 5 has two parts: the last 1 of the first and the first 2 of the second.
Shape curvePiece(const Shape& s, double d1, double d2) {
    if (d1 > d2)
        std::swap(d1, d2);
    Shape out;
    out.type = geometryPolyline;
    out.measureAware = s.measureAware;
    if (d1 == d2)
        return out;
    auto segs = segmentsOf(s);
    int lastPart = -1;
    bool open = false; // the output part ends where the current input stretch continues
    for (const SegRef& r : segs) {
        double lo = std::max(d1, r.start), hi = std::min(d2, r.start + r.len);
        if (r.len == 0 || hi <= lo) {
            if (r.start > d2)
                break;
            // The segment lies wholly before the piece, so nothing is there to continue. A segment
            // without length inside the piece has hi == lo instead and must not break the output
            // part.
            if (hi < lo)
                open = false;
            continue;
        }
        double t0 = (lo - r.start) / r.len, t1 = (hi - r.start) / r.len;
        // Set exactly, since a quotient rounded to just below 1 would miss the stored end vertex
        // and make open false, splitting the output at that joint.
        if (hi == r.start + r.len)
            t1 = 1;
        Vertex pa, pb;
        Segment ps;
        segmentPiece(*r.a, *r.b, *r.s, t0, t1, pa, pb, ps);
        // The first vertex is needed just for a new part; otherwise the previous piece already
        // ended on it.
        if (!open || r.part != lastPart) {
            out.parts.emplace_back();
            out.parts.back().add(pa);
        }
        out.parts.back().add(pb, ps);
        lastPart = r.part;
        open = t1 == 1;
    }
    return out;
}

// ---- contacts -------------------------------------------------------------------------

namespace {

// Segments of a shape for contact tests: points become zero-length lines.
std::vector<SegRef> contactSegments(const Shape& s, std::vector<Segment>& scratch) {
    if (s.type == geometryPoint || s.type == geometryMultipoint) {
        std::vector<SegRef> out;
        // All the points share this one straight segment. It lives in the caller's scratch, which
        // must last as long as the returned list.
        scratch.assign(1, Segment{});
        for (const Part& p : s.parts)
            for (const Vertex& v : p.points)
                out.push_back({&v, &v, &scratch[0], 0, 0, 0, 0, 0});
        return out;
    }
    return segmentsOf(s);
}

} // namespace

namespace {

std::vector<AlongPoint> mergeContacts(std::vector<AlongPoint>& found, double tol) {
    // Sorting first makes the earliest occurrence along the curve the one that is kept. The stable
    // sort leaves contacts at equal distances in the order found.
    std::stable_sort(found.begin(), found.end(),
                     [](const AlongPoint& p, const AlongPoint& q) { return p.along < q.along; });
    std::vector<AlongPoint> merged;
    for (const AlongPoint& f : found) {
        bool dup = false;
        // Compares places, not distances along: where the curve passes the same place twice, one
        // contact remains. Checking just the previous entry would not be enough, as the two can be
        // far apart in the sorted list.
        for (const AlongPoint& k : merged)
            if (hyp(f.p.x - k.p.x, f.p.y - k.p.y) <= tol) {
                dup = true;
                break;
            }
        if (!dup)
            merged.push_back(f);
    }
    return merged;
}

void addContacts(const SegRef& r1, const SegRef& r2, double tol, std::vector<Contact>& contacts,
                 std::vector<AlongPoint>& found) {
    contacts.clear();
    segmentContacts(*r1.a, *r1.b, *r1.s, *r2.a, *r2.b, *r2.s, tol, contacts);
    for (const Contact& c : contacts) {
        // Takes z and m from the first curve, then puts in the contact's own x and y, which may
        // have been snapped to a vertex.
        Vertex v = segmentPoint(*r1.a, *r1.b, *r1.s, c.t1);
        v.x = c.x;
        v.y = c.y;
        // At the end of a segment the sum is used as it is, so it equals the start of the next one
        // without rounding from a multiplication.
        double along = c.t1 >= 1 ? r1.start + r1.len : r1.start + c.t1 * r1.len;
        found.push_back({along, v});
    }
}

} // namespace

std::vector<AlongPoint> curveContacts(const Shape& a, const Shape& b, double tol) {
    bool points = a.type == geometryPoint || a.type == geometryMultipoint ||
                  b.type == geometryPoint || b.type == geometryMultipoint;
    // Points need the plain scan, since the index is built from segments and a lone point has
    // none. The temporary indexes may go after the call because the results hold copies of the
    // vertices.
    if (!points)
        return curveContacts(SegmentIndex(a), SegmentIndex(b), tol);
    std::vector<Segment> sa, sb;
    auto s1 = contactSegments(a, sa);
    auto s2 = contactSegments(b, sb);
    std::vector<Box> boxes2;
    boxes2.reserve(s2.size());
    for (const SegRef& r : s2)
        boxes2.push_back(segmentBox(*r.a, *r.b, *r.s));
    std::vector<AlongPoint> found;
    std::vector<Contact> contacts;
    for (const SegRef& r1 : s1) {
        Box b1 = segmentBox(*r1.a, *r1.b, *r1.s);
        for (size_t j = 0; j < s2.size(); ++j)
            if (b1.meets(boxes2[j], tol))
                addContacts(r1, s2[j], tol, contacts, found);
    }
    return mergeContacts(found, tol);
}

// The same pairs in the same order as the plain scan: the segments of a near b in curve
// order, and for each the segments of b near it in curve order.
std::vector<AlongPoint> curveContacts(const SegmentIndex& a, const SegmentIndex& b, double tol) {
    std::vector<AlongPoint> found;
    std::vector<Contact> contacts;
    std::vector<int> near1, near2;
    // Segments of a that are clear of b's whole box are dropped first, before b is searched for
    // each of the rest.
    a.query(b.box(), tol, near1);
    for (int i : near1) {
        const SegRef& r1 = a.segments()[size_t(i)];
        Box b1 = segmentBox(*r1.a, *r1.b, *r1.s);
        near2.clear();
        b.query(b1, tol, near2);
        for (int j : near2)
            addContacts(r1, b.segments()[size_t(j)], tol, contacts, found);
    }
    return mergeContacts(found, tol);
}

// ---- segment index ----------------------------------------------------------------------

namespace {

constexpr size_t fanOut = 8;

double boxDistance2(const Box& b, double x, double y) {
    // Zero when x is between the sides, otherwise the gap to the nearer side; a point inside the
    // box thus has distance 0.
    double dx = std::max({b.xMin - x, 0.0, x - b.xMax});
    double dy = std::max({b.yMin - y, 0.0, y - b.yMax});
    return dx * dx + dy * dy;
}

double boxDistance(const Box& b, double x, double y) {
    return std::sqrt(boxDistance2(b, x, y));
}

} // namespace

// Keeps a pointer to s and SegRefs into it, so s must stay alive and unmodified for as long as the
// index is used.
SegmentIndex::SegmentIndex(const Shape& s) : shape_(&s), segs_(segmentsOf(s)) {
    boxes_.reserve(segs_.size());
    for (const SegRef& r : segs_) {
        boxes_.push_back(segmentBox(*r.a, *r.b, *r.s));
        box_.add(boxes_.back());
    }
    // boxOf also covers parts with a single point, which have no segment to bring them in.
    box_ = boxOf(s);
    // Such vertices cannot be reached through segments, so nearestVertex falls back on a plain
    // scan when there are some.
    for (const Part& p : s.parts)
        if (p.points.size() == 1)
            loneVertices_ = true;
    const std::vector<Box>* below = &boxes_;
    // Each level has one box for up to eight boxes below it, until a single one is left: 100
    // segments give levels of 13, 2 and 1. Even a single segment gets a level, so searches can
    // start at node 0 of the top.
    while (below->size() > 1 || levels_.empty()) {
        std::vector<Box> level((below->size() + fanOut - 1) / fanOut);
        for (size_t i = 0; i < below->size(); ++i)
            level[i / fanOut].add((*below)[i]);
        levels_.push_back(std::move(level));
        // Must be set again after the push, which may move the levels that below pointed into.
        below = &levels_.back();
        if (below->size() <= 1)
            break;
    }
}

// Visits, in curve order, the segments under nodes that visit(box) accepts; visit(box) is
// asked of every node before its children, and leaf(i) of every segment reached.
template <class Visit> void SegmentIndex::descend(int level, int node, const Visit& visit) const {
    // Level 0 has the segment boxes as children, any other level the boxes of the level beneath.
    // The children of a node lie side by side from node · 8, and the last node may have fewer than
    // eight.
    const std::vector<Box>& children = level == 0 ? boxes_ : levels_[size_t(level - 1)];
    size_t first = size_t(node) * fanOut, last = std::min(first + fanOut, children.size());
    for (size_t c = first; c < last; ++c) {
        if (!visit.node(children[c]))
            continue;
        if (level == 0)
            visit.leaf(int(c));
        else
            descend(level - 1, int(c), visit);
    }
}

// A segment near (x, y) found down the nearest boxes, to start a search from.
int SegmentIndex::guess(double x, double y) const {
    // Follows one branch per level, so the answer is near but not sure to be the nearest. The
    // index must have segments; after level 0, node is a segment number.
    int node = 0;
    for (int level = int(levels_.size()) - 1; level >= 0; --level) {
        const std::vector<Box>& children = level == 0 ? boxes_ : levels_[size_t(level - 1)];
        size_t first = size_t(node) * fanOut, last = std::min(first + fanOut, children.size());
        double nearestBox = std::numeric_limits<double>::infinity();
        for (size_t c = first; c < last; ++c)
            if (double d = boxDistance2(children[c], x, y); d < nearestBox) {
                nearestBox = d;
                node = int(c);
            }
    }
    return node;
}

void SegmentIndex::query(const Box& b, double tol, std::vector<int>& out) const {
    // The empty test must come first, because without segments the tree has no top node to descend
    // from.
    if (segs_.empty() || !box_.meets(b, tol))
        return;
    // The visitor's box test does not change during the search, so the result is the numbers of
    // the segments whose boxes meet b, appended in rising order.
    struct {
        const Box& b;
        double tol;
        std::vector<int>& out;
        bool node(const Box& n) const { return n.meets(b, tol); }
        void leaf(int i) const { out.push_back(i); }
    } visit{b, tol, out};
    descend(int(levels_.size()) - 1, 0, visit);
}

CurvePoint SegmentIndex::nearest(double x, double y) const {
    if (segs_.empty())
        return curveNearest(*shape_, extensionNone, x, y);
    // Lexicographic on (distance, segment), so the earliest of equal distances wins as in
    // the plain scan, whatever order the search takes; boxes prune with a little slack for
    // the rounding of points computed on a segment.
    struct Best {
        double dist = std::numeric_limits<double>::infinity();
        int seg = -1;
        double t = 0;
    } best;
    // Grows with the coordinates, as their rounding does. Without it a box holding an equally
    // near, earlier segment could be skipped over a rounding error.
    double slack = 1e-9 * (1 + box_.size() + std::fabs(x) + std::fabs(y));
    auto tryLeaf = [&](int i) {
        const SegRef& r = segs_[size_t(i)];
        double t = segmentNearest(*r.a, *r.b, *r.s, x, y);
        Vertex q = segmentPoint(*r.a, *r.b, *r.s, t);
        double d = hyp(x - q.x, y - q.y);
        if (d < best.dist || (d == best.dist && i < best.seg))
            best = {d, i, t};
    };
    struct {
        // A reference, so each nearer segment found at once tightens the box test for the rest of
        // the search.
        Best& best;
        double x, y, slack;
        const decltype(tryLeaf)& leafFn;
        bool node(const Box& n) const { return boxDistance(n, x, y) <= best.dist + slack; }
        void leaf(int i) const { leafFn(i); }
    } visit{best, x, y, slack, tryLeaf};
    // A first guess down the nearest boxes, then the exact search.
    tryLeaf(guess(x, y));
    descend(int(levels_.size()) - 1, 0, visit);
    const SegRef& r = segs_[size_t(best.seg)];
    CurvePoint cp;
    cp.dist = best.dist;
    cp.p = segmentPoint(*r.a, *r.b, *r.s, best.t);
    cp.along = best.t >= 1 ? r.start + r.len : r.start + best.t * r.len;
    segmentDirection(*r.a, *r.b, *r.s, best.t, cp.dx, cp.dy);
    cp.right = cp.dx * (y - cp.p.y) - cp.dy * (x - cp.p.x) < 0;
    return cp;
}

// Returns the vertex number counted through all parts, the same numbering as ia and ib in SegRef,
// and the lowest one when several are equally near. A shape without vertices gives -1 and an
// infinite distance.
int SegmentIndex::nearestVertex(double x, double y, double& squaredDistance) const {
    squaredDistance = std::numeric_limits<double>::infinity();
    int best = -1;
    auto consider = [&](const Vertex& v, int index) {
        double d2 = (v.x - x) * (v.x - x) + (v.y - y) * (v.y - y);
        if (d2 < squaredDistance || (d2 == squaredDistance && index < best)) {
            squaredDistance = d2;
            best = index;
        }
    };
    if (loneVertices_ || segs_.empty()) {
        int index = 0;
        for (const Part& p : shape_->parts)
            for (const Vertex& v : p.points)
                consider(v, index++);
        return best;
    }
    struct {
        double& d2;
        double x, y;
        const SegmentIndex& self;
        const decltype(consider)& fn;
        // d2 refers to the caller's squaredDistance, which shrinks as nearer vertices are found.
        // The small factor keeps boxes at an equal distance, so a lower index there can still win.
        bool node(const Box& n) const { return boxDistance2(n, x, y) <= d2 * (1 + 1e-12); }
        void leaf(int i) const {
            const SegRef& r = self.segs_[size_t(i)];
            // Both ends are offered, so the vertices of each part with two or more points are all
            // reached. Shared vertices come up twice without harm.
            fn(*r.a, r.ia);
            fn(*r.b, r.ib);
        }
    } visit{squaredDistance, x, y, *this, consider};
    visit.leaf(guess(x, y));
    descend(int(levels_.size()) - 1, 0, visit);
    return best;
}

// Links the parts of both shapes into chains wherever ends lie within tol of each other. Parts
// with fewer than two points are dropped, and so are repeats of a part, whether they run the same
// way or backwards.
Shape joinParts(const Shape& a, const Shape& b, double tol) {
    std::vector<Part> parts;
    auto same = [&](const Vertex& p, const Vertex& q) { return hyp(p.x - q.x, p.y - q.y) <= tol; };
    auto samePart = [&](const Part& p, const Part& q) {
        if (p.points.size() != q.points.size())
            return false;
        size_t n = p.points.size();
        bool fwd = true, back = true;
        for (size_t i = 0; i < n; ++i) {
            fwd = fwd && same(p.points[i], q.points[i]);
            back = back && same(p.points[i], q.points[n - 1 - i]);
        }
        return fwd || back;
    };
    for (const Shape* s : {&a, &b})
        for (const Part& p : s->parts) {
            if (p.points.size() < 2)
                continue;
            bool dup = false;
            for (const Part& q : parts)
                dup = dup || samePart(p, q);
            if (!dup)
                parts.push_back(p);
        }
    Shape out;
    out.type = geometryPolyline;
    out.measureAware = a.measureAware || b.measureAware;
    std::vector<bool> used(parts.size(), false);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        Part chain = parts[i];
        bool grown = true;
        // The search starts over after each addition, because the chain's new end may meet a part
        // that was passed over before. Used parts are marked, so this ends.
        while (grown) {
            grown = false;
            for (size_t j = 0; j < parts.size() && !grown; ++j) {
                if (used[j])
                    continue;
                Part p = parts[j];
                // The part already starts where the chain ends and needs no turning. For a chain
                // (0, 0)-(1, 0), a part (2, 0)-(1, 0) takes the next branch instead and is turned,
                // giving (0, 0), (1, 0), (2, 0).
                if (same(chain.points.back(), p.points.front())) {
                } else if (same(chain.points.back(), p.points.back())) {
                    reversePart(p);
                } else if (bool endsHere = same(chain.points.front(), p.points.back());
                           endsHere || same(chain.points.front(), p.points.front())) {
                    // p goes before the chain, turned to end where the chain starts
                    if (!endsHere)
                        reversePart(p);
                    // Appends the chain behind p and leaves out its first vertex, which p's last
                    // vertex now stands for.
                    for (size_t k = 0; k < chain.segments.size(); ++k)
                        p.add(chain.points[k + 1], chain.segments[k]);
                    chain = std::move(p);
                    used[j] = true;
                    grown = true;
                    continue;
                } else {
                    continue;
                }
                // The part's first vertex is left out, since the chain's last vertex already marks
                // the joint.
                for (size_t k = 0; k < p.segments.size(); ++k)
                    chain.add(p.points[k + 1], p.segments[k]);
                used[j] = true;
                grown = true;
            }
        }
        out.parts.push_back(std::move(chain));
    }
    return out;
}

// A closed ring of five vertices, running up the left side first and so clockwise, the direction
// in which signedRingArea is negative. z is 0 and the measures are NaN.
Part rectangleRing(double xMin, double yMin, double xMax, double yMax) {
    Part p;
    p.add({xMin, yMin, 0, nan});
    p.add({xMin, yMax, 0, nan});
    p.add({xMax, yMax, 0, nan});
    p.add({xMax, yMin, 0, nan});
    p.add({xMin, yMin, 0, nan});
    return p;
}

} // namespace host::geometry::detail
