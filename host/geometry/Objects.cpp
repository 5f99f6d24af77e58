// The geometry classes: HostPoint, HostEnvelope, HostLine, HostCircularArc, HostPolyline,
// HostPolygon, HostMultipoint. Each keeps its data in our model and answers the common
// interfaces through ShapeObject.
#include "host/geometry/Model.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace host::geometry::detail {

using host::com::ComObject;
using host::com::makeObject;
using host::com::NoModule;

namespace {

// Builds a fresh HostPoint, so editing the result leaves the source vertex alone. putCoords and
// setZ reject non-finite numbers, while setM takes NaN, the mark of a vertex without a measure. No
// spatial reference is set here; callers that want one wrap the result in referenced().
ComPtr<IHostPoint> pointFrom(const Vertex& v) {
    auto p = newPoint(v.x, v.y);
    p->setZ(v.z);
    p->setM(v.m);
    return p;
}

// Emptiness is checked before the coordinates are read, because an empty HostPoint holds NaN for x
// and y and those would otherwise spread into the model. The result is a copy, so later changes to
// the point do not reach whatever stores the vertex.
Vertex vertexOf(const ComPtr<IHostPoint>& p) {
    host::com::need(p.get());
    if (p->isEmpty())
        fail(E_INVALIDARG, "The point is empty");
    return {p->x(), p->y(), p->z(), p->m()};
}

// Turns a distance argument into curve units: with asRatio, 0.25 on a curve of length 80 gives 20.
// Ratios outside 0 to 1 pass through (1.5 gives 120), so callers that need a position on the curve
// must clamp, as subcurve does.
double ratioDistance(const Shape& s, double d, bool asRatio) {
    requireFinite(d, "The distance");
    return asRatio ? d * curveLength(s) : d;
}

// Common members of every geometry: the type-independent parts of IHostGeometry, IHostCopy
// and IHostTransform, all through shapeValue() and assign().
template <class Main, class... Extra>
class ShapeObject
    : public ComObject<NoModule, Main, IHostCopy, IHostTransform, IShapeData, Extra...> {
public:
    // Takes a changed model back (after a transform, projection or simplify).
    virtual void assign(const Shape& s) = 0;
    // Implementations copy the model but not reference_, so whoever calls this sets the reference
    // on the clone, as copy() does.
    virtual ComPtr<IHostGeometry> cloneObject() const = 0;

    bool isEmpty() const override { return this->shapeValue().empty(); }
    // An empty model gives an empty envelope rather than null, and it still carries this object's
    // reference.
    ComPtr<IHostEnvelope> envelope() const override {
        Box b = boxOf(this->shapeValue());
        auto e = b.empty ? newEnvelope() : newEnvelope(b.xMin, b.yMin, b.xMax, b.yMax);
        e->setSpatialReference(reference_);
        return e;
    }
    ComPtr<IHostSpatialReference> spatialReference() const override { return reference_; }
    void setSpatialReference(const ComPtr<IHostSpatialReference>& r) override { reference_ = r; }
    // Coordinates are converted only when there is a known source reference, it differs from the
    // target and there is something to convert. In the other cases the object is just labelled
    // with the new reference.
    void project(const ComPtr<IHostSpatialReference>& to) override {
        host::com::need(to.get());
        if (reference_ && !reference_->isSame(to) && !this->isEmpty()) {
            // Arcs become chords first, since a circle does not in general stay a circle under a
            // projection.
            Shape s = densified(this->shapeValue());
            projectShape(s, reference_.get(), to.get());
            assign(s);
        }
        // Set last, so that a failure in projectShape or assign leaves the old reference in place.
        reference_ = to;
    }

    ComPtr<IUnknown> copy() const override {
        ComPtr<IHostGeometry> c = cloneObject();
        c->setSpatialReference(reference_);
        return ComPtr<IUnknown>(c.get());
    }

    // The six numbers are the two rows of an affine map, x' = a*x + b*y + c and y' = d*x + e*y +
    // f. A move by (5, -2) passes 1, 0, 5 and 0, 1, -2.
    void move(double dx, double dy) override {
        requireFinite(dx, "The offset");
        requireFinite(dy, "The offset");
        Shape s = this->shapeValue();
        transformShape(s, 1, 0, dx, 0, 1, dy);
        assign(s);
    }
    // Counter-clockwise for positive angles. The constant terms keep the origin fixed: for a
    // quarter turn about (1, 0) they are 1 and -1, so (2, 0) goes to x = 0 - 0 + 1 = 1 and y = 2 +
    // 0 - 1 = 1.
    void rotate(const ComPtr<IHostPoint>& origin, double radians) override {
        Vertex o = vertexOf(origin);
        requireFinite(radians, "The angle");
        double c = std::cos(radians), sn = std::sin(radians);
        Shape s = this->shapeValue();
        transformShape(s, c, -sn, o.x - c * o.x + sn * o.y, sn, c, o.y - sn * o.x - c * o.y);
        assign(s);
    }
    // The constant terms keep the origin fixed: doubling about x = 10 adds 10 - 2 * 10 = -10, so
    // 12 becomes 24 - 10 = 14 and 10 stays 10.
    void scale(const ComPtr<IHostPoint>& origin, double sx, double sy) override {
        Vertex o = vertexOf(origin);
        requireFinite(sx, "The scale");
        requireFinite(sy, "The scale");
        Shape s = this->shapeValue();
        transformShape(s, sx, 0, o.x - sx * o.x, 0, sy, o.y - sy * o.y);
        assign(s);
    }

protected:
    // The model without a copy where the object keeps it.
    const Shape& view(Shape& scratch) const {
        // The result refers either to this object's own model or to scratch. The caller must
        // therefore keep scratch alive as long as the reference, and must not change this object
        // while using it.
        if (const Shape* stored = this->storedShape())
            return *stored;
        scratch = this->shapeValue();
        return scratch;
    }
    // Points and lines derived from this geometry share its reference.
    template <class T> ComPtr<T> referenced(ComPtr<T> g) const {
        // A null argument is handed back as it came.
        if (g)
            g->setSpatialReference(reference_);
        return g;
    }
    // The type in s decides the class of the result. A Shape carries no spatial reference, so the
    // operations combine plain coordinates; callers bring both operands into one reference
    // beforehand, and the result takes that of this object.
    ComPtr<IHostGeometry> result(Shape s) const {
        auto g = makeGeometry(std::move(s));
        g->setSpatialReference(reference_);
        return g;
    }
    // This object is the first operand and o the second. The order matters for contains and
    // within, which are not symmetric.
    bool test(const ComPtr<IHostGeometry>& o, Predicate p) const {
        return testPredicate(this->shapeValue(), shapeOf(o.get()), p);
    }
    // May be null, meaning no known reference. The pointer is shared with the geometries derived
    // from this one, not duplicated.
    ComPtr<IHostSpatialReference> reference_;
};

// Geometries that take part in relations and overlay: all but envelopes, whose own
// unionWith and intersects would clash with these (envelopes are still accepted as operands).
template <class Main, class... Extra>
class OpsObject : public ShapeObject<Main, IHostGeometryOps, Extra...> {
public:
    ComPtr<IHostGeometry> difference(const ComPtr<IHostGeometry>& other) const override {
        return this->result(differenceShapes(this->shapeValue(), shapeOf(other.get())));
    }
    // A request for points tries the indexed search first, and the general overlay serves other
    // dimensions and whatever that search declines. Both operands are borrowed through view and
    // shapeRef, so stored models are not copied.
    ComPtr<IHostGeometry> intersect(const ComPtr<IHostGeometry>& other,
                                    int dimension) const override {
        Shape sa, sb;
        const Shape& a = this->view(sa);
        // Must come before the QueryInterface below: shapeRef refuses a null or foreign operand,
        // so other can be dereferenced afterwards.
        const Shape& b = shapeRef(other.get(), sb);
        if (dimension == intersectPoints) {
            // Long curves answer from their segment index; short ones get one made here.
            ComPtr<IShapeData> od;
            other->QueryInterface(IShapeData::iid, od.putVoid());
            const SegmentIndex* ia = this->segmentIndex();
            const SegmentIndex* ib = od ? od->segmentIndex() : nullptr;
            // One index is enough to take this road, and the other operand then gets a temporary
            // one. When neither has an index, for example point against line, building two would
            // gain little and the general overlay is used.
            if (ia || ib) {
                // These hold pointers into a and b, which live in the operands or in sa and sb.
                // They are declared outside the two ifs so that ia and ib stay valid through the
                // search.
                std::optional<SegmentIndex> ta, tb;
                if (!ia)
                    ia = &ta.emplace(a);
                if (!ib)
                    ib = &tb.emplace(b);
                Shape out;
                // False means the pair is not one the indexed search handles, not that there are
                // no common points; an empty answer comes back as true with an empty shape.
                if (intersectPointsIndexed(*ia, *ib, out))
                    return this->result(std::move(out));
            }
        }
        return this->result(intersectShapes(a, b, dimension));
    }
    ComPtr<IHostGeometry> unionWith(const ComPtr<IHostGeometry>& other) const override {
        return this->result(unionShapes(this->shapeValue(), shapeOf(other.get())));
    }
    // Only finiteness is checked here, so zero and negative distances are passed on to
    // bufferShape.
    ComPtr<IHostGeometry> buffer(double distance) const override {
        requireFinite(distance, "The buffer distance");
        return this->result(bufferShape(this->shapeValue(), distance));
    }
    ComPtr<IHostGeometry> boundary() const override {
        return this->result(boundaryShape(this->shapeValue()));
    }
    // Works in place: the simplified model goes back through assign, so the object keeps its
    // identity and its class-specific rules on what it can hold.
    void simplify() override { this->assign(simplifyShape(this->shapeValue())); }
    double distanceTo(const ComPtr<IHostGeometry>& other) const override {
        return distanceShapes(this->shapeValue(), shapeOf(other.get()));
    }
    bool intersects(const ComPtr<IHostGeometry>& o) const override {
        return this->test(o, Predicate::intersects);
    }
    bool touches(const ComPtr<IHostGeometry>& o) const override {
        return this->test(o, Predicate::touches);
    }
    bool disjoint(const ComPtr<IHostGeometry>& o) const override {
        return this->test(o, Predicate::disjoint);
    }
    bool contains(const ComPtr<IHostGeometry>& o) const override {
        return this->test(o, Predicate::contains);
    }
    bool within(const ComPtr<IHostGeometry>& o) const override {
        return this->test(o, Predicate::within);
    }
    bool crosses(const ComPtr<IHostGeometry>& o) const override {
        return this->test(o, Predicate::crosses);
    }
    bool overlaps(const ComPtr<IHostGeometry>& o) const override {
        return this->test(o, Predicate::overlaps);
    }
    bool equals(const ComPtr<IHostGeometry>& o) const override {
        return this->test(o, Predicate::equals);
    }
    // Same operand order as test(): this object first, o second.
    bool relation(const ComPtr<IHostGeometry>& o, int spatialRel) const override {
        return relationByCode(this->shapeValue(), shapeOf(o.get()), spatialRel);
    }
};

// IHostCurve over shapeValue() / assign(), for segments, polylines and polygons.
template <class Main, class... Extra> class CurveObject : public OpsObject<Main, Extra...> {
public:
    // Parts without points are skipped, so the answer is the first vertex there is. An empty curve
    // gives null, not an empty point.
    ComPtr<IHostPoint> fromPoint() const override {
        Shape scratch;
        const Shape& s = this->view(scratch);
        for (const Part& p : s.parts)
            if (!p.points.empty())
                return this->referenced(pointFrom(p.points.front()));
        return nullptr;
    }
    // The mirror of fromPoint: parts are walked from the last backwards, and an empty curve gives
    // null.
    ComPtr<IHostPoint> toPoint() const override {
        Shape scratch;
        const Shape& s = this->view(scratch);
        for (auto it = s.parts.rbegin(); it != s.parts.rend(); ++it)
            if (!it->points.empty())
                return this->referenced(pointFrom(it->points.back()));
        return nullptr;
    }
    void setFromPoint(const ComPtr<IHostPoint>& p) override { setEnd(p, true); }
    void setToPoint(const ComPtr<IHostPoint>& p) override { setEnd(p, false); }
    // With an index the length is read from the last segment's start plus its own length, so
    // repeated calls on a long curve do not measure it again.
    double length() const override {
        if (const SegmentIndex* index = this->segmentIndex())
            return index->length();
        return curveLength(this->shapeValue());
    }
    // True when every part ends exactly where it starts in x and y; z and measure are ignored and
    // there is no tolerance. An empty curve and a part of a single point count as open.
    bool isClosed() const override {
        Shape scratch;
        const Shape& s = this->view(scratch);
        if (s.empty())
            return false;
        for (const Part& p : s.parts) {
            // This test also guards front() and back() below, which must not be called on a part
            // without points.
            if (p.segments.empty())
                return false;
            const Vertex &f = p.points.front(), &l = p.points.back();
            if (f.x != l.x || f.y != l.y)
                return false;
        }
        return true;
    }
    ComPtr<IHostPoint> queryPoint(int extension, double distance, bool asRatio) const override {
        return this->referenced(pointFrom(pointAt(extension, distance, asRatio).p));
    }
    // Finds the nearest curve point to the given one, then reports its position along the curve,
    // the distance to it and the side.
    HostCurvePosition queryPointAndDistance(int extension, const ComPtr<IHostPoint>& point,
                                            bool asRatio) const override {
        Vertex q = vertexOf(point);
        CurvePoint cp;
        double len;
        // The tree search covers only the curve itself. With an extension the plain scan is
        // needed, but it still reuses the segment list of the index.
        if (const SegmentIndex* index = this->segmentIndex()) {
            cp = extension == extensionNone
                     ? index->nearest(q.x, q.y)
                     : curveNearest(index->shape(), index->segments(), extension, q.x, q.y);
            len = index->length();
        } else {
            Shape s = this->shapeValue();
            cp = curveNearest(s, extension, q.x, q.y);
            len = curveLength(s);
        }
        HostCurvePosition r;
        r.nearest = this->referenced(pointFrom(cp.p));
        r.along = cp.along;
        // 30 along a curve of 120 gives 0.25. A curve of zero length gives 0 instead of a division
        // by zero. With an extension the ratio can lie outside 0 to 1.
        if (asRatio)
            r.along = len > 0 ? cp.along / len : 0;
        r.from = cp.dist;
        r.rightSide = cp.right;
        return r;
    }
    // The line starts at the curve point and runs length units in the curve's direction there.
    // From (10, 0) with direction (0, 1) and length 5 it ends at (10, 5); a negative length runs
    // backwards.
    ComPtr<IHostLine> queryTangent(int extension, double distance, bool asRatio,
                                   double length) const override {
        requireFinite(length, "The tangent length");
        CurvePoint cp = pointAt(extension, distance, asRatio);
        Vertex end = offsetAlong(cp.p, length, cp.dx, cp.dy);
        return this->referenced(newLine(pointFrom(cp.p), pointFrom(end)));
    }
    // Ratios are converted first and clamped after. On a curve of length 80, from -10 becomes 0
    // and a ratio of 1.5 becomes 120 and then 80. The finite check in ratioDistance matters here,
    // as clamp would let NaN through.
    ComPtr<IHostPolyline> subcurve(double from, double to, bool asRatio) const override {
        Shape scratch;
        const Shape& s = this->view(scratch);
        double len = curveLength(s);
        double d1 = std::clamp(ratioDistance(s, from, asRatio), 0.0, len);
        double d2 = std::clamp(ratioDistance(s, to, asRatio), 0.0, len);
        return this->result(curvePiece(s, d1, d2)).template as<IHostPolyline>();
    }
    void reverseOrientation() override {
        Shape s = this->shapeValue();
        reverseShape(s);
        this->assign(s);
    }

private:
    // Shared by queryPoint and queryTangent. A ratio is scaled by the length the index already
    // knows; without an index both the length and the position come from a copy of the model.
    CurvePoint pointAt(int extension, double distance, bool asRatio) const {
        requireFinite(distance, "The distance");
        if (const SegmentIndex* index = this->segmentIndex()) {
            double d = asRatio ? distance * index->length() : distance;
            return curvePointAt(index->shape(), index->segments(), extension, d);
        }
        Shape s = this->shapeValue();
        return curvePointAt(s, extension, ratioDistance(s, distance, asRatio));
    }
    // Moves the first point of the first part or the last of the last; an empty curve
    // becomes that point alone.
    void setEnd(const ComPtr<IHostPoint>& p, bool from) {
        // Reading the point comes first, so an empty point fails before the curve is touched.
        Vertex v = vertexOf(p);
        Shape s = this->shapeValue();
        if (s.empty()) {
            s.parts.assign(1, Part{});
            s.parts[0].add(v);
        } else {
            // The ends belong to different parts on a multipart curve: the start to the first
            // part, the end to the last.
            Part& part = from ? s.parts.front() : s.parts.back();
            // A lone vertex has no segment to adjust, so it stays as the other end and the new
            // point makes a straight segment with it. Points and segments are inserted together to
            // keep one segment fewer than points.
            if (part.points.size() == 1) {
                if (from) {
                    part.points.insert(part.points.begin(), v);
                    part.segments.insert(part.segments.begin(), Segment{});
                } else {
                    part.add(v);
                }
            } else {
                (from ? part.points.front() : part.points.back()) = v;
                // a moved end no longer lies on the arc
                (from ? part.segments.front() : part.segments.back()).arc = false;
            }
        }
        // Goes through assign so that the concrete class can drop its index or refuse a model it
        // cannot hold.
        this->assign(s);
    }
};

// ---- HostPoint ----------------------------------------------------------------------

class HostPoint final : public OpsObject<IHostPoint> {
public:
    int geometryType() const override { return geometryPoint; }
    // Answers from the flag without building a Shape, unlike the base version.
    bool isEmpty() const override { return empty_; }
    // NaN in x and y marks them as unset, which settle() relies on when they are later given one
    // at a time.
    void setEmpty() override {
        empty_ = true;
        v_ = {nan, nan, 0, nan};
    }
    Shape shapeValue() const override {
        Shape s;
        s.type = geometryPoint;
        if (!empty_) {
            s.parts.emplace_back();
            s.parts[0].add(v_);
        }
        return s;
    }
    // Takes the first vertex of the first part and ignores the rest.
    void assign(const Shape& s) override {
        if (s.empty())
            setEmpty();
        else
            set(s.parts[0].points[0]);
    }
    ComPtr<IHostGeometry> cloneObject() const override {
        auto c = makeObject<HostPoint>();
        c->v_ = v_;
        c->empty_ = empty_;
        return c;
    }
    double x() const override { return v_.x; }
    double y() const override { return v_.y; }
    double z() const override { return v_.z; }
    double m() const override { return v_.m; }
    // Setting one coordinate of an empty point does not yet fill it: after setX(3) y is still NaN
    // and the point stays empty, and setY(4) then makes it (3, 4).
    void setX(double x) override {
        requireFinite(x, "x");
        v_.x = x;
        settle();
    }
    void setY(double y) override {
        requireFinite(y, "y");
        v_.y = y;
        settle();
    }
    // Does not affect emptiness, which depends on x and y alone.
    void setZ(double z) override {
        requireFinite(z, "z");
        v_.z = z;
    }
    // Not checked for finiteness, because NaN is the valid value for no measure.
    void setM(double m) override { v_.m = m; }
    // Both values are checked before either is stored, so a bad y does not leave a half-changed
    // point. z and m keep their values.
    void putCoords(double x, double y) override {
        requireFinite(x, "x");
        requireFinite(y, "y");
        v_.x = x;
        v_.y = y;
        empty_ = false;
    }
    // The point is replaced only after the curve has answered, so a failing query leaves it as it
    // was. The measure at that place on the curve comes along with the coordinates.
    void constructAlong(const ComPtr<IHostCurve>& curve, int extension, double distance,
                        bool asRatio) override {
        auto p = host::com::need(curve.get())->queryPoint(extension, distance, asRatio);
        set(vertexOf(p));
    }
    // The angle is counted counter-clockwise from the x axis: from (1, 1) at angle 0 and distance
    // 5 the result is (6, 1).
    void constructAngleDistance(const ComPtr<IHostPoint>& from, double radians,
                                double distance) override {
        Vertex o = vertexOf(from);
        requireFinite(radians, "The angle");
        requireFinite(distance, "The distance");
        set(offsetAlong(o, distance, std::cos(radians), std::sin(radians)));
    }
    // Marks the point as filled without checking the coordinates, so callers must pass a vertex
    // with finite x and y.
    void set(const Vertex& v) {
        v_ = v;
        empty_ = false;
    }

private:
    // Keeps empty_ in step with the coordinates after one of them has been set singly.
    void settle() { empty_ = std::isnan(v_.x) || std::isnan(v_.y); }
    Vertex v_{nan, nan, 0, nan};
    bool empty_ = true;
};

// ---- HostEnvelope -------------------------------------------------------------------

class HostEnvelope final : public ShapeObject<IHostEnvelope, IHostArea> {
public:
    // Reported as an envelope, although shapeValue() presents the same data as a polygon so that
    // the shape operations can treat it as an area.
    int geometryType() const override { return geometryEnvelope; }
    bool isEmpty() const override { return b_.empty; }
    // A fresh Box has 0 for its four bounds, so the width, height and area of a cleared envelope
    // read 0. Ask isEmpty() to tell it from a real box at the origin.
    void setEmpty() override { b_ = Box{}; }
    Shape shapeValue() const override {
        Shape s;
        s.type = geometryPolygon;
        if (!b_.empty)
            s.parts.push_back(rectangleRing(b_.xMin, b_.yMin, b_.xMax, b_.yMax));
        return s;
    }
    // Only the bounding box of the changed outline is kept. A 10 by 10 envelope rotated by 45
    // degrees therefore becomes about 14.14 by 14.14, and rotating it back does not restore the
    // original.
    void assign(const Shape& s) override { b_ = boxOf(s); }
    // Edges bend under most projections: the box of the projected outline, taken with 16
    // points a side.
    void project(const ComPtr<IHostSpatialReference>& to) override {
        host::com::need(to.get());
        if (reference_ && !reference_->isSame(to) && !b_.empty) {
            Shape s;
            s.type = geometryPolygon;
            s.parts.emplace_back();
            // The corners in ring order, with the first repeated so that side + 1 is valid for the
            // fourth side.
            const double xs[] = {b_.xMin, b_.xMin, b_.xMax, b_.xMax, b_.xMin};
            const double ys[] = {b_.yMin, b_.yMax, b_.yMax, b_.yMin, b_.yMin};
            for (int side = 0; side < 4; ++side)
                for (int k = 0; k < 16; ++k) {
                    // t runs from 0 to 15/16; the end of a side is the start of the next, so no
                    // corner is sampled twice. That makes 64 points, with k = 8 at the middle of
                    // each side. The ring is left open, which does not matter for its box.
                    double t = k / 16.0;
                    s.parts[0].add({xs[side] + (xs[side + 1] - xs[side]) * t,
                                    ys[side] + (ys[side + 1] - ys[side]) * t, 0, nan});
                }
            projectShape(s, reference_.get(), to.get());
            b_ = boxOf(s);
        }
        reference_ = to;
    }
    ComPtr<IHostGeometry> cloneObject() const override {
        auto c = makeObject<HostEnvelope>();
        c->b_ = b_;
        return c;
    }
    // Copies the box directly instead of taking the way through a ring and boxOf.
    ComPtr<IHostEnvelope> envelope() const override {
        auto c = cloneObject().as<IHostEnvelope>();
        c->setSpatialReference(reference_);
        return c;
    }
    double xMin() const override { return b_.xMin; }
    double yMin() const override { return b_.yMin; }
    double xMax() const override { return b_.xMax; }
    double yMax() const override { return b_.yMax; }
    void setXMin(double v) override { side(b_.xMin, v); }
    void setYMin(double v) override { side(b_.yMin, v); }
    void setXMax(double v) override { side(b_.xMax, v); }
    void setYMax(double v) override { side(b_.yMax, v); }
    // Opposite corners may come in either order: (10, 5, 0, 0) is stored as 0 to 10 by 0 to 5. The
    // four numbers are checked before the first is stored.
    void putCoords(double x0, double y0, double x1, double y1) override {
        for (double v : {x0, y0, x1, y1})
            requireFinite(v, "An envelope bound");
        b_.empty = false;
        b_.xMin = std::min(x0, x1);
        b_.xMax = std::max(x0, x1);
        b_.yMin = std::min(y0, y1);
        b_.yMax = std::max(y0, y1);
    }
    double width() const override { return b_.xMax - b_.xMin; }
    double height() const override { return b_.yMax - b_.yMin; }
    ComPtr<IHostPoint> lowerLeft() const override { return corner(b_.xMin, b_.yMin); }
    ComPtr<IHostPoint> upperLeft() const override { return corner(b_.xMin, b_.yMax); }
    ComPtr<IHostPoint> upperRight() const override { return corner(b_.xMax, b_.yMax); }
    ComPtr<IHostPoint> lowerRight() const override { return corner(b_.xMax, b_.yMin); }
    void setLowerLeft(const ComPtr<IHostPoint>& p) override { setCorner(p, true, true); }
    void setUpperLeft(const ComPtr<IHostPoint>& p) override { setCorner(p, true, false); }
    void setUpperRight(const ComPtr<IHostPoint>& p) override { setCorner(p, false, false); }
    void setLowerRight(const ComPtr<IHostPoint>& p) override { setCorner(p, false, true); }
    // An empty envelope gives an empty point here, while centroid() fails in the same case.
    ComPtr<IHostPoint> centre() const override {
        if (b_.empty)
            return newPoint();
        return newPoint((b_.xMin + b_.xMax) / 2, (b_.yMin + b_.yMax) / 2);
    }
    // The half sizes are read before putCoords replaces the bounds. A 10 by 4 envelope centred at
    // (0, 0) becomes (-5, -2, 5, 2); a new, empty one becomes a box of zero size at the point.
    void centreAt(const ComPtr<IHostPoint>& p) override {
        Vertex v = vertexOf(p);
        double w = width() / 2, h = height() / 2;
        putCoords(v.x - w, v.y - h, v.x + w, v.y + h);
    }
    // The arguments are checked even when the envelope is empty and nothing else happens.
    void expand(double dx, double dy, bool asRatio) override {
        requireFinite(dx, "The expansion");
        requireFinite(dy, "The expansion");
        if (b_.empty)
            return;
        // A ratio scales the size about the centre: 1.5 on the range 0 to 10 gives a half width of
        // 7.5 and the range -2.5 to 12.5. A ratio of 0 shrinks the envelope to its centre.
        if (asRatio) {
            if (dx < 0 || dy < 0)
                fail(E_INVALIDARG, "An expansion ratio must not be negative");
            double cx = (b_.xMin + b_.xMax) / 2, cy = (b_.yMin + b_.yMax) / 2;
            double w = width() * dx / 2, h = height() * dy / 2;
            b_.xMin = cx - w;
            b_.xMax = cx + w;
            b_.yMin = cy - h;
            b_.yMax = cy + h;
            return;
        }
        // A distance is applied to both sides, so the size changes by twice its value. On a width
        // of 10, -5 is still allowed and leaves width 0, while -6 fails. Both directions are
        // tested before a bound moves.
        if (width() + 2 * dx < 0 || height() + 2 * dy < 0)
            fail(E_INVALIDARG, "The expansion would turn the envelope inside out");
        b_.xMin -= dx;
        b_.xMax += dx;
        b_.yMin -= dy;
        b_.yMax += dy;
    }
    // Reads the other envelope through its interface alone. An empty operand is skipped, because
    // its bounds are not real coordinates and would stretch this box; an empty box here simply
    // takes over the other.
    void unionWith(const ComPtr<IHostEnvelope>& other) override {
        host::com::need(other.get());
        if (other->isEmpty())
            return;
        Box o;
        o.add(other->xMin(), other->yMin());
        o.add(other->xMax(), other->yMax());
        b_.add(o);
    }
    // Bounds are inclusive, so envelopes that share just an edge or a corner intersect. No
    // tolerance is applied, and an empty envelope intersects nothing.
    bool intersects(const ComPtr<IHostEnvelope>& other) const override {
        host::com::need(other.get());
        if (other->isEmpty() || b_.empty)
            return false;
        return b_.xMin <= other->xMax() && other->xMin() <= b_.xMax && b_.yMin <= other->yMax() &&
               other->yMin() <= b_.yMax;
    }
    double area() const override { return width() * height(); }
    // Unlike centre(), this refuses an empty envelope, and labelPoint() does so through it.
    ComPtr<IHostPoint> centroid() const override {
        if (b_.empty)
            fail(E_FAIL, "An empty shape has no centroid");
        return centre();
    }
    ComPtr<IHostPoint> labelPoint() const override { return centroid(); }

private:
    ComPtr<IHostPoint> corner(double x, double y) const {
        return referenced(b_.empty ? newPoint() : newPoint(x, y));
    }
    // Sets one bound through a reference into b_. The reset below assigns b_ in place, so slot
    // stays valid.
    void side(double& slot, double v) {
        requireFinite(v, "An envelope bound");
        if (b_.empty) {
            b_ = Box{};
            b_.add(0, 0); // the other sides start at 0
        }
        slot = v;
        // A bound pushed past its opposite trades places with it: an xMin of 20 on the range 0 to
        // 10 gives 10 to 20. On an empty envelope an xMin of 5 gives 0 to 5.
        if (b_.xMin > b_.xMax)
            std::swap(b_.xMin, b_.xMax);
        if (b_.yMin > b_.yMax)
            std::swap(b_.yMin, b_.yMax);
    }
    // Moves the two sides that meet at the corner and leaves the opposite corner fixed. An empty
    // envelope becomes a box of zero size at the point.
    void setCorner(const ComPtr<IHostPoint>& p, bool left, bool lower) {
        Vertex v = vertexOf(p);
        if (b_.empty) {
            b_.add(v.x, v.y);
            return;
        }
        (left ? b_.xMin : b_.xMax) = v.x;
        (lower ? b_.yMin : b_.yMax) = v.y;
        // A corner dragged beyond the opposite one flips the box: moving the lower left of 0 to 10
        // by 0 to 5 to (12, 1) gives 10 to 12 by 1 to 5.
        if (b_.xMin > b_.xMax)
            std::swap(b_.xMin, b_.xMax);
        if (b_.yMin > b_.yMax)
            std::swap(b_.yMin, b_.yMax);
    }
    // When not empty, each minimum is at most its maximum; the methods that write single bounds
    // must restore this.
    Box b_;
};

// ---- segments -----------------------------------------------------------------------

// One segment kept as a one-part polyline model.
template <class Main> class SegmentObject : public CurveObject<Main> {
public:
    bool isEmpty() const override { return !set_; }
    // Only the flag is cleared. a_, b_ and s_ keep their last values, so code that reads them must
    // look at set_ first.
    void setEmpty() override { set_ = false; }
    // Presented as a polyline, so results derived from it can have more parts or segments than
    // this object could hold.
    Shape shapeValue() const override {
        Shape s;
        s.type = geometryPolyline;
        if (set_) {
            s.parts.emplace_back();
            s.parts[0].add(a_);
            s.parts[0].add(b_, s_);
        }
        return s;
    }
    void assign(const Shape& s) override {
        if (s.empty()) {
            set_ = false;
            return;
        }
        const Part& p = s.parts.front();
        // Also makes front() and back() below valid: the shape is not empty, so its single part
        // must have a point.
        if (s.parts.size() != 1 || p.segments.size() > 1)
            fail(E_INVALIDARG, "A segment cannot hold more than one segment");
        a_ = p.points.front();
        b_ = p.points.back();
        // A part of one vertex becomes a straight segment of zero length, with both ends at that
        // vertex.
        s_ = p.segments.empty() ? Segment{} : p.segments[0];
        // Main tells which kind this object is, and its interface cannot change with the model. A
        // line therefore refuses an arc, and an arc refuses a straight segment.
        if (s_.arc != (Main::iid == IHostCircularArc::iid))
            fail(E_INVALIDARG, "The operation would change the kind of the segment");
        set_ = true;
    }

protected:
    // Stores what it is given; the callers have already checked the points and computed matching
    // arc data.
    void setSegment(const Vertex& a, const Vertex& b, const Segment& s) {
        a_ = a;
        b_ = b;
        s_ = s;
        set_ = true;
    }
    template <class T> ComPtr<IHostGeometry> cloneAs() const {
        auto c = makeObject<T>();
        c->a_ = a_;
        c->b_ = b_;
        c->s_ = s_;
        c->set_ = set_;
        return c;
    }
    Vertex a_, b_;
    Segment s_;
    bool set_ = false;
};

class HostLine final : public SegmentObject<IHostLine> {
public:
    int geometryType() const override { return geometryLine; }
    ComPtr<IHostGeometry> cloneObject() const override { return cloneAs<HostLine>(); }
    // Both points are read before anything is stored. Equal points are accepted and give a line of
    // zero length.
    void putCoords(const ComPtr<IHostPoint>& from, const ComPtr<IHostPoint>& to) override {
        setSegment(vertexOf(from), vertexOf(to), Segment{});
    }
    double angle() const override {
        if (!set_)
            fail(E_FAIL, "The line is empty");
        double dy = b_.y - a_.y, dx = b_.x - a_.x;
        // Comparing with 0 also catches -0, for which atan2 would answer -π on a westward line. A
        // line of zero length gives 0.
        if (dy == 0)
            return dx < 0 ? pi : 0; // east exactly 0, west π (not -π)
        double a = std::atan2(dy, dx);
        return a <= -pi ? pi : a; // a hair below west rounds to -π, outside (-π, π]
    }
    friend class SegmentObject<IHostLine>;
};

class HostCircularArc final : public SegmentObject<IHostCircularArc> {
public:
    int geometryType() const override { return geometryCircularArc; }
    ComPtr<IHostGeometry> cloneObject() const override { return cloneAs<HostCircularArc>(); }
    // The circle starts and ends at its easternmost point: radius 5 about (1, 2) gives (6, 2) for
    // both ends. With equal ends, the sweep of ±2π is what makes it a full circle, and its sign
    // gives the orientation.
    void constructCircle(const ComPtr<IHostPoint>& centre, double radius,
                         bool counterClockwise) override {
        Vertex c = vertexOf(centre);
        requireFinite(radius, "The radius");
        if (radius <= 0)
            fail(E_INVALIDARG, "The radius must be greater than 0");
        Segment s = arcSegment(c.x, c.y, radius, 0, counterClockwise ? 2 * pi : -2 * pi);
        Vertex a{c.x + radius, c.y, 0, nan};
        setSegment(a, a, s);
    }
    // The radius comes from the from point, and to fixes only where the arc stops. With centre (0,
    // 0), from (5, 0) and to (0, 9), counter-clockwise, the end becomes (0, 5) and the sweep π/2.
    void putCoords(const ComPtr<IHostPoint>& centre, const ComPtr<IHostPoint>& from,
                   const ComPtr<IHostPoint>& to, bool counterClockwise) override {
        Vertex c = vertexOf(centre), a = vertexOf(from), b = vertexOf(to);
        // b is passed by reference and may be moved, so the adjusted vertex is the one to store.
        Segment s = arcAbout(c.x, c.y, a, b, counterClockwise);
        setSegment(a, b, s);
    }
    // Orientation is not a parameter, since the middle point decides which way round the arc goes.
    void constructThreePoints(const ComPtr<IHostPoint>& from, const ComPtr<IHostPoint>& middle,
                              const ComPtr<IHostPoint>& to) override {
        Vertex a = vertexOf(from), m = vertexOf(middle), b = vertexOf(to);
        Segment s = arcThrough(a, m, b);
        setSegment(a, b, s);
    }
    ComPtr<IHostPoint> centre() const override {
        return set_ ? newPoint(s_.cx, s_.cy) : newPoint();
    }
    double radius() const override { return set_ ? s_.r : 0; }
    // A sweep of 0 counts as counter-clockwise, so a newly made empty arc answers true.
    bool isCounterClockwise() const override { return s_.sweep >= 0; }
    double centralAngle() const override { return set_ ? s_.sweep : 0; }
    // Replaces the version in CurveObject, which would turn the segment into a straight line that
    // assign() refuses. Centre and orientation stay, and the radius follows the new point: about
    // (0, 0), moving the start to (8, 0) takes an end at (0, 5) to (0, 8).
    void setFromPoint(const ComPtr<IHostPoint>& p) override {
        if (!set_)
            fail(E_FAIL, "The arc is empty");
        putCoords(centre(), p, pointFrom(b_), isCounterClockwise());
    }
    // Here the radius stays, as it is taken from the unchanged start, and p is moved onto the
    // circle. A p equal to the start gives a full circle.
    void setToPoint(const ComPtr<IHostPoint>& p) override {
        if (!set_)
            fail(E_FAIL, "The arc is empty");
        putCoords(centre(), pointFrom(a_), p, isCounterClockwise());
    }
    friend class SegmentObject<IHostCircularArc>;
};

// ---- vertex enumeration -------------------------------------------------------------

class VertexEnum final : public ComObject<NoModule, IHostVertexEnum2> {
public:
    // Owns its copy of the vertices, so editing or releasing the geometry during an enumeration
    // does not disturb it.
    explicit VertexEnum(std::vector<std::vector<Vertex>> parts) : parts_(std::move(parts)) {}
    void reset() override { part_ = vertex_ = 0; }
    std::optional<HostVertex> next() override {
        // A loop rather than a single step, so that parts without points are passed over too.
        while (part_ < parts_.size() && vertex_ >= parts_[part_].size()) {
            ++part_;
            vertex_ = 0;
        }
        if (part_ >= parts_.size())
            return std::nullopt;
        // The vertex number is counted within its part, not over the whole geometry as in
        // point(index).
        HostVertex v{pointFrom(parts_[part_][vertex_]), int(part_), int(vertex_)};
        ++vertex_;
        return v;
    }
    // Places the cursor on the vertex itself, so the following next() returns it. An index out of
    // range fails and leaves the position unchanged.
    void setAt(int part, int vertex) override {
        if (part < 0 || size_t(part) >= parts_.size() || vertex < 0 ||
            size_t(vertex) >= parts_[part].size())
            fail(E_INVALIDARG, "The vertex index is out of range");
        part_ = size_t(part);
        vertex_ = size_t(vertex);
    }

private:
    std::vector<std::vector<Vertex>> parts_;
    size_t part_ = 0, vertex_ = 0;
};

ComPtr<IHostVertexEnum2> enumerate(const Shape& s) {
    std::vector<std::vector<Vertex>> parts;
    for (const Part& p : s.parts)
        parts.push_back(p.points);
    return makeObject<VertexEnum>(std::move(parts));
}

// Finds a vertex by its number over all parts, and on request its part and its place in it. With
// parts of 4 and 3 points, index 5 is vertex 1 of the second part. The pointer is valid until
// points or parts are added or removed; a bad index fails, so null is not returned.
Vertex* vertexAt(Shape& s, int index, Part** owner = nullptr, size_t* within = nullptr) {
    if (index >= 0) {
        for (Part& p : s.parts) {
            if (size_t(index) < p.points.size()) {
                if (owner)
                    *owner = &p;
                if (within)
                    *within = size_t(index);
                return &p.points[size_t(index)];
            }
            index -= int(p.points.size());
        }
    }
    fail(E_INVALIDARG, "The point index is out of range");
}

// ---- polylines and polygons ---------------------------------------------------------

template <class Main, class... Extra>
class PolyObject
    : public CurveObject<Main, IHostPointCollection, IHostSegmentCollection,
                         IHostGeometryCollection, IHostMeasureAware, IHostVertexSearch, Extra...> {
public:
    bool isEmpty() const override { return shape_.empty(); }
    void setEmpty() override {
        changed();
        shape_.parts.clear();
    }
    Shape shapeValue() const override { return shape_; }
    // Lends the live model: the pointer is good only until the next change of this object.
    const Shape* storedShape() const override { return &shape_; }
    // Built on first request and kept until changed() drops it. Because this const method writes
    // index_, calls from several threads need a lock outside.
    const SegmentIndex* segmentIndex() const override {
        if (!index_)
            index_ = std::make_unique<SegmentIndex>(shape_);
        return index_.get();
    }
    // squaredDistance may be null when the caller needs only the index.
    int nearestVertex(double x, double y, double* squaredDistance) const override {
        double d2;
        int i = segmentIndex()->nearestVertex(x, y, d2);
        if (squaredDistance)
            *squaredDistance = d2;
        return i;
    }
    // Takes the parts of s but keeps this object's own type and measure flag. A polygon given the
    // model of a polyline thus remains a polygon.
    void assign(const Shape& s) override {
        changed();
        int type = shape_.type;
        bool aware = shape_.measureAware;
        shape_ = s;
        shape_.type = type;
        shape_.measureAware = aware;
    }

    int pointCount() const override { return shape_.pointCount(); }
    // The cast only serves vertexAt, which takes a changeable shape; nothing is written. The point
    // returned is a copy, so a moved vertex has to be put back with updatePoint.
    ComPtr<IHostPoint> point(int index) const override {
        Shape& s = const_cast<Shape&>(shape_);
        return pointFrom(*vertexAt(s, index));
    }
    // Extends the last part with a straight segment, or starts the first part of an empty
    // geometry.
    void addPoint(const ComPtr<IHostPoint>& p) override {
        Vertex v = vertexOf(p);
        changed();
        if (shape_.parts.empty())
            shape_.parts.emplace_back();
        shape_.parts.back().add(v);
    }
    void updatePoint(int index, const ComPtr<IHostPoint>& p) override {
        Vertex v = vertexOf(p);
        Part* part = nullptr;
        size_t i = 0;
        // Checks the index before the model is touched, and also gives the part and the place in
        // it needed to find the neighbouring segments.
        Vertex* at = vertexAt(shape_, index, &part, &i);
        changed();
        *at = v;
        // Arcs ending at a moved vertex become lines.
        if (i > 0)
            part->segments[i - 1].arc = false;
        // Segment i leaves vertex i and segment i - 1 arrives at it; the last vertex of a part has
        // no leaving segment.
        if (i < part->segments.size())
            part->segments[i].arc = false;
    }
    ComPtr<IHostVertexEnum2> vertices() const override { return enumerate(shape_); }

    // Counts stored segments, so the closing edge of a ring that was left open is not included.
    int segmentCount() const override {
        int n = 0;
        for (const Part& p : shape_.parts)
            n += int(p.segments.size());
        return n;
    }
    // The index runs over all parts: with parts of 3 and 2 segments, index 4 is segment 1 of the
    // second part. The result is a separate object, and changing it does not change this geometry.
    ComPtr<IHostSegment> segment(int index) const override {
        if (index >= 0) {
            for (const Part& p : shape_.parts) {
                if (size_t(index) < p.segments.size()) {
                    Shape one;
                    one.type = p.segments[size_t(index)].arc ? geometryCircularArc : geometryLine;
                    one.parts.emplace_back();
                    one.parts[0].add(p.points[size_t(index)]);
                    one.parts[0].add(p.points[size_t(index) + 1], p.segments[size_t(index)]);
                    return segmentObject(one);
                }
                index -= int(p.segments.size());
            }
        }
        fail(E_INVALIDARG, "The segment index is out of range");
    }
    // Continues the last part when the segment starts exactly where that part ends, and otherwise
    // opens a new part. After a part ending at (5, 0), a segment from (5, 0) adds one vertex,
    // while one from (5, 1) starts a new part with two.
    void addSegment(const ComPtr<IHostSegment>& segment) override {
        Shape s = shapeOf(host::com::need(segment.get()));
        if (s.empty())
            fail(E_INVALIDARG, "The segment is empty");
        const Part& sp = s.parts[0];
        changed();
        bool join = false;
        if (!shape_.parts.empty() && !shape_.parts.back().points.empty()) {
            const Part& last = shape_.parts.back();
            const Vertex& e = last.points.back();
            // A ring that already returned to its start is complete, so a segment from that same
            // point begins another ring. At least one segment is required, as a lone point
            // trivially equals its own start.
            bool closedRing = shape_.type == geometryPolygon && last.segments.size() > 0 &&
                              e.x == last.points.front().x && e.y == last.points.front().y;
            join = !closedRing && e.x == sp.points[0].x && e.y == sp.points[0].y;
            if (last.points.size() == 1 && !join) {
                shape_.parts.pop_back(); // a lone start point is replaced by the segment
            }
        }
        if (!join) {
            shape_.parts.emplace_back();
            shape_.parts.back().add(sp.points[0]);
        }
        // Only the end vertex is added, along with the arc data. On a join the existing vertex
        // stays, with its own z and measure.
        shape_.parts.back().add(sp.points[1], sp.segments[0]);
    }

    int geometryCount() const override { return int(shape_.parts.size()); }
    // The copy keeps the type and the measure flag, so a part of a polygon comes back as a polygon
    // with one ring.
    ComPtr<IHostGeometry> geometry(int index) const override {
        if (index < 0 || size_t(index) >= shape_.parts.size())
            fail(E_INVALIDARG, "The part index is out of range");
        Shape one = shape_;
        one.parts.assign(1, shape_.parts[size_t(index)]);
        return this->result(one);
    }
    void addGeometry(const ComPtr<IHostGeometry>& g) override {
        // A copy, which also makes it possible to add a geometry to itself: the loop reads s while
        // shape_ grows.
        Shape s = shapeOf(host::com::need(g.get()));
        changed();
        for (const Part& p : s.parts) {
            // Points of a multipoint are not connected, so each becomes a part of its own instead
            // of a path through them.
            if (s.type == geometryMultipoint) {
                for (const Vertex& v : p.points) {
                    shape_.parts.emplace_back();
                    shape_.parts.back().add(v);
                }
            } else if (!p.points.empty()) {
                shape_.parts.push_back(p);
            }
        }
    }

    bool measureAware() const override { return shape_.measureAware; }
    void setMeasureAware(bool aware) override { shape_.measureAware = aware; }

    static ComPtr<IHostSegment> segmentObject(const Shape& one);

protected:
    // Every change of the model drops the index over it.
    void changed() { index_.reset(); }
    // Its type is set once by the constructor of the concrete class. Code that alters the points
    // or segments must call changed(), or queries would go on answering from an outdated index.
    Shape shape_;
    // Holds pointers into shape_, so it is not copied to clones; a clone builds its own when
    // asked.
    mutable std::unique_ptr<SegmentIndex> index_;
};

class HostPolyline final : public PolyObject<IHostPolyline> {
public:
    HostPolyline() { shape_.type = geometryPolyline; }
    int geometryType() const override { return geometryPolyline; }
    ComPtr<IHostGeometry> cloneObject() const override {
        auto c = makeObject<HostPolyline>();
        c->shape_ = shape_;
        return c;
    }
};

class HostPolygon final : public PolyObject<IHostPolygon, IHostArea> {
public:
    HostPolygon() { shape_.type = geometryPolygon; }
    int geometryType() const override { return geometryPolygon; }
    ComPtr<IHostGeometry> cloneObject() const override {
        auto c = makeObject<HostPolygon>();
        c->shape_ = shape_;
        return c;
    }
    // Closing can add vertices, which would leave the pointers of the index dangling, so it is
    // dropped first.
    void close() override {
        changed();
        closeRings(shape_);
    }
    // classifyRings gives -1 for a shell and the index of its shell for a hole. A shell, its hole
    // and a second shell give -1, 0, -1, and so 2.
    int exteriorRingCount() const override {
        auto roles = classifyRings(shape_);
        return int(std::count(roles.begin(), roles.end(), -1));
    }
    double area() const override { return areaOf(shape_); }
    ComPtr<IHostPoint> centroid() const override { return pointFrom(centroidOf(shape_)); }
    ComPtr<IHostPoint> labelPoint() const override { return pointFrom(labelPointOf(shape_)); }
};

// For models of exactly one segment: makeGeometry then returns a line or an arc, and both offer
// IHostSegment.
template <class Main, class... Extra>
ComPtr<IHostSegment> PolyObject<Main, Extra...>::segmentObject(const Shape& one) {
    return makeGeometry(one).template as<IHostSegment>();
}

// ---- HostMultipoint -----------------------------------------------------------------

class HostMultipoint final : public OpsObject<IHostMultipoint, IHostPointCollection,
                                              IHostGeometryCollection, IHostMeasureAware> {
public:
    HostMultipoint() { shape_.type = geometryMultipoint; }
    int geometryType() const override { return geometryMultipoint; }
    bool isEmpty() const override { return shape_.empty(); }
    void setEmpty() override { shape_.parts.clear(); }
    Shape shapeValue() const override { return shape_; }
    // Gathers the vertices of every part into a single part and drops the segments, so an arc
    // contributes just its end points. The measure flag of this object is kept.
    void assign(const Shape& s) override {
        Shape n;
        n.type = geometryMultipoint;
        n.measureAware = shape_.measureAware;
        for (const Part& p : s.parts)
            for (const Vertex& v : p.points) {
                if (n.parts.empty())
                    n.parts.emplace_back();
                n.parts[0].points.push_back(v);
            }
        shape_ = std::move(n);
    }
    ComPtr<IHostGeometry> cloneObject() const override {
        auto c = makeObject<HostMultipoint>();
        c->shape_ = shape_;
        return c;
    }
    int pointCount() const override { return shape_.pointCount(); }
    ComPtr<IHostPoint> point(int index) const override {
        return pointFrom(*vertexAt(const_cast<Shape&>(shape_), index));
    }
    void addPoint(const ComPtr<IHostPoint>& p) override {
        Vertex v = vertexOf(p);
        if (shape_.parts.empty())
            shape_.parts.emplace_back();
        // Added to points directly, because Part::add would also create a segment between
        // unconnected points.
        shape_.parts[0].points.push_back(v);
    }
    void updatePoint(int index, const ComPtr<IHostPoint>& p) override {
        Vertex v = vertexOf(p);
        *vertexAt(shape_, index) = v;
    }
    ComPtr<IHostVertexEnum2> vertices() const override { return enumerate(shape_); }
    // The members of a multipoint are its points, not its one part, which matches geometry(index).
    int geometryCount() const override { return pointCount(); }
    ComPtr<IHostGeometry> geometry(int index) const override {
        auto p = point(index);
        p->setSpatialReference(reference_);
        return p;
    }
    // Accepts other kinds as well and takes their vertices, in order. s is a copy, so adding a
    // multipoint to itself works.
    void addGeometry(const ComPtr<IHostGeometry>& g) override {
        Shape s = shapeOf(host::com::need(g.get()));
        for (const Part& p : s.parts)
            for (const Vertex& v : p.points) {
                if (shape_.parts.empty())
                    shape_.parts.emplace_back();
                shape_.parts[0].points.push_back(v);
            }
    }
    bool measureAware() const override { return shape_.measureAware; }
    void setMeasureAware(bool aware) override { shape_.measureAware = aware; }

private:
    Shape shape_;
};

} // namespace

// Chooses the class by the type of the model. The result has no spatial reference, which the
// caller sets, as result() does.
ComPtr<IHostGeometry> makeGeometry(Shape s) {
    switch (s.type) {
    case geometryPoint: {
        auto p = makeObject<HostPoint>();
        p->assign(s);
        return p;
    }
    case geometryMultipoint: {
        auto p = makeObject<HostMultipoint>();
        // The flag has to be set separately, because assign keeps the flag of the object and
        // ignores the one in s; the polyline and polygon cases do the same.
        p->setMeasureAware(s.measureAware);
        p->assign(s);
        return p;
    }
    case geometryPolyline: {
        auto p = makeObject<HostPolyline>();
        p->setMeasureAware(s.measureAware);
        p->assign(s);
        return p;
    }
    case geometryPolygon: {
        auto p = makeObject<HostPolygon>();
        p->setMeasureAware(s.measureAware);
        p->assign(s);
        return p;
    }
    case geometryLine:
        // An empty model has no segment to tell a line from an arc, so here the type decides. A
        // filled one leaves the switch and is judged by its content.
        if (s.empty())
            return makeObject<HostLine>();
        break;
    case geometryCircularArc:
        if (s.empty())
            return makeObject<HostCircularArc>();
        break;
    }
    // One-segment shapes come back as the segment kind they hold.
    if (s.parts.size() == 1 && s.parts[0].segments.size() == 1) {
        // The arc flag decides, not the type, so the object made is one whose assign accepts the
        // model.
        if (s.parts[0].segments[0].arc) {
            auto a = makeObject<HostCircularArc>();
            a->assign(s);
            return a;
        }
        auto l = makeObject<HostLine>();
        l->assign(s);
        return l;
    }
    fail(E_INVALIDARG, "The geometry type is not supported");
}

} // namespace host::geometry::detail

namespace host::geometry {

using namespace detail;

ComPtr<IHostPoint> newPoint() {
    return makeObject<HostPoint>();
}
ComPtr<IHostPoint> newPoint(double x, double y) {
    auto p = makeObject<HostPoint>();
    p->putCoords(x, y);
    return p;
}
// m may be NaN for no measure, while x and y must be finite.
ComPtr<IHostPoint> newPoint(double x, double y, double m) {
    auto p = newPoint(x, y);
    p->setM(m);
    return p;
}
ComPtr<IHostEnvelope> newEnvelope() {
    return makeObject<HostEnvelope>();
}
// The bounds may come in either order, as putCoords sorts them.
ComPtr<IHostEnvelope> newEnvelope(double xMin, double yMin, double xMax, double yMax) {
    auto e = makeObject<HostEnvelope>();
    e->putCoords(xMin, yMin, xMax, yMax);
    return e;
}
ComPtr<IHostLine> newLine() {
    return makeObject<HostLine>();
}
ComPtr<IHostLine> newLine(const ComPtr<IHostPoint>& from, const ComPtr<IHostPoint>& to) {
    auto l = makeObject<HostLine>();
    l->putCoords(from, to);
    return l;
}
ComPtr<IHostCircularArc> newCircularArc() {
    return makeObject<HostCircularArc>();
}
ComPtr<IHostPolyline> newPolyline() {
    return makeObject<HostPolyline>();
}
ComPtr<IHostPolygon> newPolygon() {
    return makeObject<HostPolygon>();
}
ComPtr<IHostMultipoint> newMultipoint() {
    return makeObject<HostMultipoint>();
}

// An empty envelope gives an empty polygon, still with the envelope's reference. The ring is a
// copy, so later changes to the envelope do not move the polygon.
ComPtr<IHostPolygon> newRectangle(const ComPtr<IHostEnvelope>& envelope) {
    host::com::need(envelope.get());
    auto p = makeObject<HostPolygon>();
    if (!envelope->isEmpty()) {
        Shape s;
        s.type = geometryPolygon;
        s.parts.push_back(
            rectangleRing(envelope->xMin(), envelope->yMin(), envelope->xMax(), envelope->yMax()));
        p->assign(s);
    }
    p->setSpatialReference(envelope->spatialReference());
    return p;
}

// Prepared from a copy of the model taken here, so later edits of g do not show in it; prepare
// again after a change.
ComPtr<IHostPreparedRelation> prepare(const ComPtr<IHostGeometry>& g) {
    return prepareShape(shapeOf(g.get()));
}

// Derived from the bounding boxes of both geometries, and so it depends on where and how large
// they are. Use one value for a whole comparison instead of asking again after an edit.
double tolerance(IHostGeometry* a, IHostGeometry* b) {
    return toleranceOf(boxOf(shapeOf(a)), boxOf(shapeOf(b)));
}

} // namespace host::geometry
