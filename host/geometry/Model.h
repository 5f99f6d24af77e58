// Our own geometry model behind the interfaces: parts of vertices joined by lines or true
// circular arcs, with the analytic curve arithmetic the interfaces answer from.
#pragma once

#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/geometry/Geometry.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace host::geometry::detail {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;

[[noreturn]] void fail(HRESULT number, const std::string& description);
inline void requireFinite(double v, const char* what) {
    if (!std::isfinite(v))
        fail(E_INVALIDARG, std::string(what) + " must be a finite number");
}

struct Vertex {
    double x = 0, y = 0, z = 0, m = nan;
};

// The segment from a part's vertex i to vertex i + 1. Arcs keep centre, radius, start angle
// and signed sweep (positive counter-clockwise), so a full circle (sweep ±2π) is exact.
struct Segment {
    bool arc = false;
    double cx = 0, cy = 0, r = 0, a0 = 0, sweep = 0;
};

struct Part {
    std::vector<Vertex> points;
    std::vector<Segment> segments; // points.size() - 1 of them (none for 0 or 1 point)
    void add(const Vertex& v, const Segment& s = {}) {
        if (!points.empty())
            segments.push_back(s);
        points.push_back(v);
    }
};

// Type is a GeometryType: point (one part of one vertex), multipoint (one part), polyline
// (paths), polygon (rings).
struct Shape {
    int type = geometryNull;
    std::vector<Part> parts;
    bool measureAware = false;
    bool empty() const {
        for (const Part& p : parts)
            if (!p.points.empty())
                return false;
        return true;
    }
    int pointCount() const {
        int n = 0;
        for (const Part& p : parts)
            n += int(p.points.size());
        return n;
    }
};

struct Box {
    bool empty = true;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    void add(double x, double y) {
        if (empty) {
            xMin = xMax = x;
            yMin = yMax = y;
            empty = false;
            return;
        }
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    void add(const Box& b) {
        if (!b.empty) {
            add(b.xMin, b.yMin);
            add(b.xMax, b.yMax);
        }
    }
    double size() const { return empty ? 0 : std::max(xMax - xMin, yMax - yMin); }
    bool meets(const Box& b, double tol) const {
        return !empty && !b.empty && xMin <= b.xMax + tol && b.xMin <= xMax + tol &&
               yMin <= b.yMax + tol && b.yMin <= yMax + tol;
    }
};

class SegmentIndex;

// Access to the model data of our own objects (never offered to other libraries).
struct IShapeData : IUnknown {
    PV_IID("{37CF83B2-A14D-4D0A-AC7F-3212A2D6C05B}");
    using Base = IUnknown;
    virtual Shape shapeValue() const = 0;
    // Objects that keep their model (polylines, polygons, multipoints) lend it without a
    // copy, and keep an index over its segments until it changes; others give null.
    virtual const Shape* storedShape() const { return nullptr; }
    virtual const SegmentIndex* segmentIndex() const { return nullptr; }
};
// The model of any of our geometries; a foreign object is E_INVALIDARG, null E_POINTER.
Shape shapeOf(IUnknown* g);
// The same without a copy where the object keeps its model; otherwise filled into scratch.
const Shape& shapeRef(IUnknown* g, Shape& scratch);

// ---- segment arithmetic -------------------------------------------------------------
double segmentLength(const Vertex& a, const Vertex& b, const Segment& s);
// Point at fraction t of the length (measure interpolated), and the unit direction there.
Vertex segmentPoint(const Vertex& a, const Vertex& b, const Segment& s, double t);
void segmentDirection(const Vertex& a, const Vertex& b, const Segment& s, double t, double& dx,
                      double& dy);
// Fraction of the nearest point of the segment to (x, y).
double segmentNearest(const Vertex& a, const Vertex& b, const Segment& s, double x, double y);
// The piece between fractions t0 < t1, with its end vertices.
void segmentPiece(const Vertex& a, const Vertex& b, const Segment& s, double t0, double t1,
                  Vertex& pa, Vertex& pb, Segment& ps);
Box segmentBox(const Vertex& a, const Vertex& b, const Segment& s);
// Points along the segment after a (b included), arcs densified.
void densify(const Vertex& a, const Vertex& b, const Segment& s, std::vector<Vertex>& out);
Segment arcSegment(double cx, double cy, double r, double a0, double sweep);
Vertex arcPoint(const Segment& s, double angle, double m = nan);
Segment reversed(const Segment& s);
// The arc about (cx, cy) from a towards b (b is moved onto the circle; b == a gives a full
// circle). A zero radius is E_INVALIDARG.
Segment arcAbout(double cx, double cy, const Vertex& a, Vertex& b, bool counterClockwise);
// The arc from a through m to b (b == a: the full counter-clockwise circle with m opposite a).
// Collinear points are E_INVALIDARG.
Segment arcThrough(const Vertex& a, const Vertex& m, Vertex& b);

// Contact of two segments: fractions on each and the point. Crossings, touches within tol
// and the end points of an overlap.
struct Contact {
    double t1, t2, x, y;
};
void segmentContacts(const Vertex& a1, const Vertex& b1, const Segment& s1, const Vertex& a2,
                     const Vertex& b2, const Segment& s2, double tol, std::vector<Contact>& out);

// ---- shapes -------------------------------------------------------------------------
Box boxOf(const Shape& s);
double toleranceOf(const Box& a, const Box& b);
// A copy with arcs replaced by chords (for GEOS and WKB).
Shape densified(const Shape& s);
void transformShape(Shape& s, double a, double b, double c, double d, double e, double f);
void reverseShape(Shape& s);
double signedRingArea(const Part& ring);
// For each ring: -1 when it is a shell, otherwise the index of the shell it is a hole of.
std::vector<int> classifyRings(const Shape& polygon);
// A polygon's rings closed (last vertex = first).
void closeRings(Shape& s);

// Curve queries over all parts in order.
struct CurvePoint {
    Vertex p;
    double along = 0; // distance along the curve (beyond the ends when extended)
    double dx = 1, dy = 0;
    double dist = 0;
    bool right = false;
};
// One segment of a shape in curve order: its ends, where it starts along the curve, its
// length, its part and the indexes (over all parts) of its two vertices.
struct SegRef {
    const Vertex* a;
    const Vertex* b;
    const Segment* s;
    double start, len;
    int part;
    int ia, ib;
};
// Every segment in order; a polygon ring left open by addPoint still has its closing edge.
std::vector<SegRef> segmentsOf(const Shape& s);

double curveLength(const Shape& s);
// v moved t along the direction (dx, dy): a point off the curve, so it has no measure.
Vertex offsetAlong(const Vertex& v, double t, double dx, double dy);
CurvePoint curvePointAt(const Shape& s, int extension, double d);
CurvePoint curveNearest(const Shape& s, int extension, double x, double y);
// The same over the shape's segments made beforehand.
CurvePoint curvePointAt(const Shape& s, const std::vector<SegRef>& segs, int extension, double d);
CurvePoint curveNearest(const Shape& s, const std::vector<SegRef>& segs, int extension, double x,
                        double y);
Shape curvePiece(const Shape& s, double d1, double d2);

// The analytic contacts of two curve or point shapes, as distances along the first and
// points with measures taken from the first; merged within tol and in order along it.
struct AlongPoint {
    double along;
    Vertex p;
};
std::vector<AlongPoint> curveContacts(const Shape& a, const Shape& b, double tol);

// The segments of one shape with their boxes, grouped in curve order into a tree of boxes,
// so that queries on long curves visit only what lies near. Holds pointers into the shape:
// it lives only while the shape does not change. Answers equal those of the plain scans.
class SegmentIndex {
public:
    explicit SegmentIndex(const Shape& s);
    const Shape& shape() const { return *shape_; }
    const std::vector<SegRef>& segments() const { return segs_; }
    const Box& box() const { return box_; }
    double length() const { return segs_.empty() ? 0 : segs_.back().start + segs_.back().len; }
    // Indexes of the segments whose box meets b (within tol), ascending.
    void query(const Box& b, double tol, std::vector<int>& out) const;
    // curveNearest without extension.
    CurvePoint nearest(double x, double y) const;
    // The vertex (index over all parts) nearest (x, y) by squared plane distance, the
    // earlier on a tie; -1 for an empty shape.
    int nearestVertex(double x, double y, double& squaredDistance) const;

private:
    template <class Visit> void descend(int level, int node, const Visit& visit) const;
    int guess(double x, double y) const;
    const Shape* shape_;
    std::vector<SegRef> segs_;
    std::vector<Box> boxes_;
    // levels_[0] groups segments, levels_[k] groups nodes of level k - 1; the last level
    // has one node.
    std::vector<std::vector<Box>> levels_;
    Box box_;
    bool loneVertices_ = false; // parts of one vertex, which no segment reaches
};
// curveContacts over two indexes.
std::vector<AlongPoint> curveContacts(const SegmentIndex& a, const SegmentIndex& b, double tol);
// Joins parts of a and b end to end (a's first part gives the direction).
Shape joinParts(const Shape& a, const Shape& b, double tol);

bool pointInRings(const Shape& polygon, double x, double y);

// ---- operations (Ops.cpp) ------------------------------------------------------------
enum class Predicate { intersects, touches, disjoint, contains, within, crosses, overlaps, equals };
bool testPredicate(const Shape& a, const Shape& b, Predicate p);
Shape intersectShapes(const Shape& a, const Shape& b, int dimension);
// intersectShapes with points asked of two curves that are not both areas, over their
// indexes; false when the pair takes another road.
bool intersectPointsIndexed(const SegmentIndex& a, const SegmentIndex& b, Shape& out);
Shape differenceShapes(const Shape& a, const Shape& b);
Shape unionShapes(const Shape& a, const Shape& b);
Shape bufferShape(const Shape& a, double distance);
Shape boundaryShape(const Shape& a);
Shape simplifyShape(const Shape& a);
double distanceShapes(const Shape& a, const Shape& b);
Vertex centroidOf(const Shape& a);
Vertex labelPointOf(const Shape& a);
double areaOf(const Shape& a);
ComPtr<IHostPreparedRelation> prepareShape(const Shape& a);
bool relationByCode(const Shape& a, const Shape& b, int spatialRel);

// Coordinates of s from one reference into another (SpatialReference.cpp).
void projectShape(Shape& s, IHostSpatialReference* from, IHostSpatialReference* to);

// A geometry object holding a copy of s.
ComPtr<IHostGeometry> makeGeometry(Shape s);
// Ring of an envelope: LL, UL, UR, LR, LL.
Part rectangleRing(double xMin, double yMin, double xMax, double yMax);

} // namespace host::geometry::detail
