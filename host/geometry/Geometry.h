// Host geometry interfaces: points, envelopes, segments (lines and true circular arcs),
// polylines and polygons as lists of parts, multipoints, and their operations.
//
// Every geometry answers IHostGeometry, IHostCopy and IHostTransform, and all but envelopes
// IHostGeometryOps (an envelope's own unionWith and intersects keep their meaning; use
// newRectangle for overlay, envelopes are accepted as the other operand everywhere);
// polylines and polygons also IHostCurve, IHostPointCollection, IHostSegmentCollection,
// IHostGeometryCollection, IHostMeasureAware and IHostVertexSearch; polygons and envelopes
// IHostArea; multipoints IHostPointCollection, IHostGeometryCollection and IHostMeasureAware; lines
// and arcs IHostCurve (as one-segment curves).
//
// Conventions:
// - Getters of points, corners, parts and segments return new copies; setters and
//   addPoint/addSegment/addGeometry copy what they are given. move, rotate, expand,
//   reverseOrientation, simplify and IHostEnvelope::unionWith work in place.
// - M is NaN when absent; measures survive copy, reversal, union of touching parts and
//   sub-curves (interpolated linearly along length at cut points).
// - Rotation is counter-clockwise positive, in radians.
// - Predicates and intersections snap within tolerance(a, b) = 1e-9 × the size of the
//   joint envelope; intersection points closer than that are merged into one.
// - Failures throw host::Error (E_INVALIDARG for bad arguments, E_FAIL for an operation
//   the shapes make impossible); nothing returns NaN coordinates for an extent.
//
// The identifiers of IHostGeometry, IHostPolygon and IHostPolyline are fixed by the
// model's binary signatures.
//
// The area's public face: this header (with SpatialReference.h and codes.h) and Wkb.h for
// the well-known binary form. Model.h and Geos.h are the area's own.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Error.h"
#include "host/geometry/SpatialReference.h"
#include "host/geometry/codes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct IHostCurve;
struct IHostEnvelope;
struct IHostPoint;
struct IHostLine;
struct IHostPolyline;

struct IHostGeometry : IUnknown {
    PV_IID("{9A681913-0114-4B06-9546-A36BBE5CD66E}");
    using Base = IUnknown;
    // One of host::geometry::GeometryType.
    virtual int geometryType() const = 0;
    virtual bool isEmpty() const = 0;
    virtual void setEmpty() = 0;
    // A new envelope on every call; an empty geometry gives an empty envelope.
    virtual host::ComPtr<IHostEnvelope> envelope() const = 0;
    // Shared, not copied; null when none was set.
    virtual host::ComPtr<IHostSpatialReference> spatialReference() const = 0;
    virtual void setSpatialReference(const host::ComPtr<IHostSpatialReference>& reference) = 0;
    // Transforms the coordinates in place from the current reference into `to` and takes
    // `to` as the reference; arcs become densified lines. Without a current reference,
    // or between the same systems, only the reference is set.
    virtual void project(const host::ComPtr<IHostSpatialReference>& to) = 0;
};

struct IHostPoint : IHostGeometry {
    PV_IID("{04422D07-2E77-4562-B508-409FA654B60C}");
    using Base = IHostGeometry;
    // NaN while the point is empty.
    virtual double x() const = 0;
    virtual double y() const = 0;
    // 0 unless set.
    virtual double z() const = 0;
    // NaN when absent.
    virtual double m() const = 0;
    virtual void setX(double x) = 0;
    virtual void setY(double y) = 0;
    virtual void setZ(double z) = 0;
    virtual void setM(double m) = 0;
    virtual void putCoords(double x, double y) = 0;
    // Becomes the point of `curve` at `distance` (a ratio of its length when asRatio);
    // `extension` as in IHostCurve::queryPoint. Takes the curve's measure there.
    virtual void constructAlong(const host::ComPtr<IHostCurve>& curve, int extension,
                                double distance, bool asRatio) = 0;
    // Becomes the point `distance` away from `from` in direction `radians` (counter-clockwise
    // from east).
    virtual void constructAngleDistance(const host::ComPtr<IHostPoint>& from, double radians,
                                        double distance) = 0;
};

struct IHostEnvelope : IHostGeometry {
    PV_IID("{71DF3571-A998-4889-94B6-D232DC74990F}");
    using Base = IHostGeometry;
    // An empty envelope reads 0 for every coordinate and size.
    virtual double xMin() const = 0;
    virtual double yMin() const = 0;
    virtual double xMax() const = 0;
    virtual double yMax() const = 0;
    virtual void setXMin(double v) = 0;
    virtual void setYMin(double v) = 0;
    virtual void setXMax(double v) = 0;
    virtual void setYMax(double v) = 0;
    // Swapped bounds are put in order.
    virtual void putCoords(double xMin, double yMin, double xMax, double yMax) = 0;
    virtual double width() const = 0;
    virtual double height() const = 0;
    // Corners are copies; setting one moves the two sides that meet there.
    virtual host::ComPtr<IHostPoint> lowerLeft() const = 0;
    virtual host::ComPtr<IHostPoint> upperLeft() const = 0;
    virtual host::ComPtr<IHostPoint> upperRight() const = 0;
    virtual host::ComPtr<IHostPoint> lowerRight() const = 0;
    virtual void setLowerLeft(const host::ComPtr<IHostPoint>& p) = 0;
    virtual void setUpperLeft(const host::ComPtr<IHostPoint>& p) = 0;
    virtual void setUpperRight(const host::ComPtr<IHostPoint>& p) = 0;
    virtual void setLowerRight(const host::ComPtr<IHostPoint>& p) = 0;
    virtual host::ComPtr<IHostPoint> centre() const = 0;
    // Moves the envelope so its centre is p, keeping its size.
    virtual void centreAt(const host::ComPtr<IHostPoint>& p) = 0;
    // asRatio: width and height scaled by dx and dy about the centre; otherwise each side
    // moves out by dx (left and right) and dy (bottom and top). In place.
    virtual void expand(double dx, double dy, bool asRatio) = 0;
    // In place; union with an empty envelope gives the other.
    virtual void unionWith(const host::ComPtr<IHostEnvelope>& other) = 0;
    // Boundary contact counts.
    virtual bool intersects(const host::ComPtr<IHostEnvelope>& other) const = 0;
};

// Nearest point of a curve to a given point (IHostCurve::queryPointAndDistance).
struct HostCurvePosition {
    host::ComPtr<IHostPoint> nearest; // on the curve (or its extension), with its measure
    double along = 0;                 // distance along the curve, or its ratio when asked
    double from = 0;                  // distance from the given point to `nearest`
    bool rightSide = false;           // the given point lies right of the curve's direction
};

struct IHostCurve : IHostGeometry {
    PV_IID("{B3B5B08D-6B50-4254-8882-633A00BB00C5}");
    using Base = IHostGeometry;
    // Copies; null when the curve is empty.
    virtual host::ComPtr<IHostPoint> fromPoint() const = 0;
    virtual host::ComPtr<IHostPoint> toPoint() const = 0;
    // Moves the first / last vertex; on an empty polyline the first call starts a part
    // and the second makes it a two-point line.
    virtual void setFromPoint(const host::ComPtr<IHostPoint>& p) = 0;
    virtual void setToPoint(const host::ComPtr<IHostPoint>& p) = 0;
    // Over all parts.
    virtual double length() const = 0;
    virtual bool isClosed() const = 0;
    // The point at `distance` along the curve (all parts in order; a ratio of the length
    // when asRatio). Beyond an end extended by `extension` (host::geometry::CurveExtension)
    // the point lies on the tangent there; beyond an end not extended it is that end.
    virtual host::ComPtr<IHostPoint> queryPoint(int extension, double distance,
                                                bool asRatio) const = 0;
    // The point of the curve (or its extended ends) nearest `point`.
    virtual HostCurvePosition queryPointAndDistance(int extension,
                                                    const host::ComPtr<IHostPoint>& point,
                                                    bool asRatio) const = 0;
    // A line of `length` starting at the point at `distance`, in the curve's direction there
    // (at a vertex: the direction of the segment ending there; at the start: the first).
    virtual host::ComPtr<IHostLine> queryTangent(int extension, double distance, bool asRatio,
                                                 double length) const = 0;
    // The stretch between two distances (swapped when from > to), clamped to the curve;
    // arcs stay arcs, measures are interpolated at the cuts.
    virtual host::ComPtr<IHostPolyline> subcurve(double from, double to, bool asRatio) const = 0;
    // In place: every part's vertices in reverse order, measures kept with their vertices;
    // a polyline's parts are reversed too, so distance 0 is the old end.
    virtual void reverseOrientation() = 0;
};

// A line or a circular arc. Segments answer IHostCurve as one-segment curves.
struct IHostSegment : IHostCurve {
    PV_IID("{1A82372B-47F5-421E-ACD3-D0A1F9BD86F3}");
    using Base = IHostCurve;
};

struct IHostLine : IHostSegment {
    PV_IID("{8B007BF3-9EBD-4434-A972-85B5F98B525D}");
    using Base = IHostSegment;
    virtual void putCoords(const host::ComPtr<IHostPoint>& from,
                           const host::ComPtr<IHostPoint>& to) = 0;
    // atan2 of the direction in radians, in (-π, π]; east is exactly 0.
    virtual double angle() const = 0;
};

// A true circular arc, never densified for answers of its own.
struct IHostCircularArc : IHostSegment {
    PV_IID("{DC416B44-CBB7-4A18-BA97-B9231228F719}");
    using Base = IHostSegment;
    // A full circle starting and ending east of the centre.
    virtual void constructCircle(const host::ComPtr<IHostPoint>& centre, double radius,
                                 bool counterClockwise) = 0;
    // An arc about `centre` from `from` to `to` (the radius is from's distance; `to` is
    // put on the circle). from == to gives a full circle.
    virtual void putCoords(const host::ComPtr<IHostPoint>& centre,
                           const host::ComPtr<IHostPoint>& from, const host::ComPtr<IHostPoint>& to,
                           bool counterClockwise) = 0;
    // The arc through three points; collinear points are E_INVALIDARG.
    virtual void constructThreePoints(const host::ComPtr<IHostPoint>& from,
                                      const host::ComPtr<IHostPoint>& middle,
                                      const host::ComPtr<IHostPoint>& to) = 0;
    virtual host::ComPtr<IHostPoint> centre() const = 0;
    virtual double radius() const = 0;
    virtual bool isCounterClockwise() const = 0;
    // Signed sweep in radians (positive counter-clockwise); ±2π for a circle.
    virtual double centralAngle() const = 0;
};

// Parts are paths in order; enumeration runs part by part.
struct IHostPolyline : IHostCurve {
    PV_IID("{F2485894-4CBD-11D1-834E-0000F8775BE9}");
    using Base = IHostCurve;
};

// Parts are rings, kept in the order and with the start vertex they were given.
struct IHostPolygon : IHostCurve {
    PV_IID("{A4C490B8-9441-11D0-82F7-0000F8034032}");
    using Base = IHostCurve;
    // Closes every ring whose last vertex is not its first by repeating the first.
    virtual void close() = 0;
    // Rings that are not inside another ring.
    virtual int exteriorRingCount() const = 0;
};

struct IHostMultipoint : IHostGeometry {
    PV_IID("{D9AD0FD9-7C06-498B-9B87-C135EA8E5B99}");
    using Base = IHostGeometry;
};

// One step of a vertex enumeration.
struct HostVertex {
    host::ComPtr<IHostPoint> point; // a copy
    int part = 0;
    int vertex = 0; // index within the part
};

struct IHostVertexEnum : IUnknown {
    PV_IID("{3546009C-014E-4F83-A7B7-C788D2FEEBDB}");
    using Base = IUnknown;
    virtual void reset() = 0;
    // The next vertex, or nothing after the last.
    virtual std::optional<HostVertex> next() = 0;
};

struct IHostVertexEnum2 : IHostVertexEnum {
    PV_IID("{A72500FA-C3F6-4F67-9296-3E4771EC39E3}");
    using Base = IHostVertexEnum;
    // The next call of next() gives this vertex; out of range is E_INVALIDARG.
    virtual void setAt(int part, int vertex) = 0;
};

struct IHostPointCollection : IUnknown {
    PV_IID("{80224C68-8530-4744-B0B3-95DC2AEEFF9C}");
    using Base = IUnknown;
    // Over all parts.
    virtual int pointCount() const = 0;
    // A copy; a bad index is E_INVALIDARG.
    virtual host::ComPtr<IHostPoint> point(int index) const = 0;
    // Appends a copy to the last part (starting the first part when empty).
    virtual void addPoint(const host::ComPtr<IHostPoint>& p) = 0;
    // Replaces the vertex at index (over all parts) with a copy of p.
    virtual void updatePoint(int index, const host::ComPtr<IHostPoint>& p) = 0;
    // An enumerator over the vertices as they are now, at the first vertex.
    virtual host::ComPtr<IHostVertexEnum2> vertices() const = 0;
};

// Answered by polylines and polygons from an index over their segments, built once per change.
struct IHostVertexSearch : IUnknown {
    PV_IID("{D3839AC3-37DD-4A36-A4E1-36059C5BCABA}");
    using Base = IUnknown;
    // The vertex (index over all parts) nearest (x, y) by plane distance, the earlier one of
    // equal distances; -1 when there is none. The squared distance goes to squaredDistance
    // when given.
    virtual int nearestVertex(double x, double y, double* squaredDistance) const = 0;
};

struct IHostSegmentCollection : IUnknown {
    PV_IID("{760FFE78-88DE-4B24-B56D-A9E9E58E60F0}");
    using Base = IUnknown;
    virtual int segmentCount() const = 0;
    // A copy (IHostLine or IHostCircularArc).
    virtual host::ComPtr<IHostSegment> segment(int index) const = 0;
    // Appends a copy to the last part when it starts where that part ends; otherwise (or
    // when empty, or the last part is a closed ring of a polygon) starts a new part.
    virtual void addSegment(const host::ComPtr<IHostSegment>& segment) = 0;
};

struct IHostGeometryCollection : IUnknown {
    PV_IID("{38CDA6B2-43F6-4F97-B90B-4C3DB7F88048}");
    using Base = IUnknown;
    virtual int geometryCount() const = 0;
    // A copy of part i: a one-part polyline, a one-ring polygon, or a point.
    virtual host::ComPtr<IHostGeometry> geometry(int index) const = 0;
    // Appends copies of the parts of g (a polyline's paths, a polygon's rings, a segment,
    // an envelope's ring, a point) as new parts.
    virtual void addGeometry(const host::ComPtr<IHostGeometry>& g) = 0;
};

struct IHostMeasureAware : IUnknown {
    PV_IID("{D7C69BCA-A357-4BB1-A4E1-03D26DD0C933}");
    using Base = IUnknown;
    virtual bool measureAware() const = 0;
    virtual void setMeasureAware(bool aware) = 0;
};

struct IHostArea : IUnknown {
    PV_IID("{F13E92FC-1ABA-4133-8A4E-2C6C727FCDD3}");
    using Base = IUnknown;
    // Positive, holes subtracted.
    virtual double area() const = 0;
    // The centre of gravity (may lie outside a concave shape); empty: E_FAIL.
    virtual host::ComPtr<IHostPoint> centroid() const = 0;
    // A point surely inside the shape.
    virtual host::ComPtr<IHostPoint> labelPoint() const = 0;
};

struct IHostGeometryOps : IUnknown {
    PV_IID("{B54AB003-4D7C-43F4-9F53-066D288D4A20}");
    using Base = IUnknown;
    // New geometries; the operands are not changed.
    virtual host::ComPtr<IHostGeometry>
    difference(const host::ComPtr<IHostGeometry>& other) const = 0;
    // Only the asked dimension (host::geometry::IntersectDimension):
    // 1 points: line × polygon where the line meets the boundary; line × line crossings and
    //   touches (an overlap gives its end points); polygon × polygon isolated contacts;
    //   point × anything the point when covered. Merged within the tolerance, ordered
    //   along this geometry, measures taken from this geometry when it has them.
    // 2 lines: the linear parts only (touching polygons: the common edge; a line × polygon:
    //   the pieces of the line inside or on the polygon, arcs and measures kept).
    // 4 areas: the common area.
    // Nothing in common gives an empty geometry of the asked dimension, never null.
    virtual host::ComPtr<IHostGeometry> intersect(const host::ComPtr<IHostGeometry>& other,
                                                  int dimension) const = 0;
    // Polylines: the parts of both, touching ends joined, keeping the first part's direction,
    // arcs and measures. Polygons: the dissolved area. Points: the distinct points.
    virtual host::ComPtr<IHostGeometry>
    unionWith(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual host::ComPtr<IHostGeometry> buffer(double distance) const = 0;
    virtual host::ComPtr<IHostGeometry> boundary() const = 0;
    // In place: drops repeated vertices and empty parts, and makes polygons valid (rings
    // oriented shells clockwise, holes counter-clockwise, self-intersections resolved).
    virtual void simplify() = 0;
    // Shortest distance over all parts; 0 when they meet.
    virtual double distanceTo(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool intersects(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool touches(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool disjoint(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool contains(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool within(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool crosses(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool overlaps(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool equals(const host::ComPtr<IHostGeometry>& other) const = 0;
    // By spatial relation code (host::geometry::SpatialRelation); others E_INVALIDARG.
    virtual bool relation(const host::ComPtr<IHostGeometry>& other, int spatialRel) const = 0;
};

struct IHostTransform : IUnknown {
    PV_IID("{27C95ACA-FDB3-4DCA-8279-2F57B4235139}");
    using Base = IUnknown;
    // All in place.
    virtual void move(double dx, double dy) = 0;
    // Counter-clockwise by `radians` about origin.
    virtual void rotate(const host::ComPtr<IHostPoint>& origin, double radians) = 0;
    virtual void scale(const host::ComPtr<IHostPoint>& origin, double sx, double sy) = 0;
};

struct IHostCopy : IUnknown {
    PV_IID("{BC1E5C8A-2689-47E2-BCF7-D48A1BD88F35}");
    using Base = IUnknown;
    // A deep copy answering the same interfaces.
    virtual host::ComPtr<IUnknown> copy() const = 0;
};

// One geometry prepared for many predicate tests against others (a tile against
// features). Same answers as IHostGeometryOps, tolerance included.
struct IHostPreparedRelation : IUnknown {
    PV_IID("{BE315ED7-88E9-4B5A-AE61-BBDA84FADF2D}");
    using Base = IUnknown;
    virtual bool intersects(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool touches(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool contains(const host::ComPtr<IHostGeometry>& other) const = 0;
    virtual bool relation(const host::ComPtr<IHostGeometry>& other, int spatialRel) const = 0;
};

namespace host::geometry {

// HostPoint: empty, or at (x, y) with z 0 and M absent.
ComPtr<IHostPoint> newPoint();
ComPtr<IHostPoint> newPoint(double x, double y);
ComPtr<IHostPoint> newPoint(double x, double y, double m);
// HostEnvelope: empty, or with these bounds (put in order).
ComPtr<IHostEnvelope> newEnvelope();
ComPtr<IHostEnvelope> newEnvelope(double xMin, double yMin, double xMax, double yMax);
// HostLine: empty, or from one point to another.
ComPtr<IHostLine> newLine();
ComPtr<IHostLine> newLine(const ComPtr<IHostPoint>& from, const ComPtr<IHostPoint>& to);
// HostCircularArc, empty.
ComPtr<IHostCircularArc> newCircularArc();
// HostPolyline, HostPolygon, HostMultipoint: empty, not measure-aware.
ComPtr<IHostPolyline> newPolyline();
ComPtr<IHostPolygon> newPolygon();
ComPtr<IHostMultipoint> newMultipoint();
// A host-made rectangle: one ring LL, UL, UR, LR, LL.
ComPtr<IHostPolygon> newRectangle(const ComPtr<IHostEnvelope>& envelope);

// For spatial filters and other one-against-many tests.
ComPtr<IHostPreparedRelation> prepare(const ComPtr<IHostGeometry>& g);

// The snapping tolerance of predicates and intersections between a and b:
// 1e-9 × the larger side of their joint envelope (and never below 1e-12).
double tolerance(IHostGeometry* a, IHostGeometry* b);

// Exact binary form (arcs, measures, awareness, parts kept; the spatial reference is not
// stored) for documents that save geometries. Damaged data is E_INVALIDARG.
std::vector<std::uint8_t> saveGeometry(IHostGeometry* g);
ComPtr<IHostGeometry> loadGeometry(const std::uint8_t* data, std::size_t size);

// A deep copy taken as interface T (null when g is null).
template <class T, class G> ComPtr<T> copyAs(const ComPtr<G>& g) {
    if (!g)
        return nullptr;
    auto c = g.template as<IHostCopy>();
    return c ? c->copy().template as<T>() : nullptr;
}

} // namespace host::geometry
