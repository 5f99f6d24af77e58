// Well-known binary in and out, and the exact binary form documents keep.
#include "host/geometry/Wkb.h"

#include "host/geometry/Model.h"

#include <cstring>

namespace host::geometry {

using namespace detail;

namespace {

// Turns shapes into two byte forms and back: well-known binary, where arcs become chords and z is
// not written, and a saved form that keeps z, measures and arcs. Writer appends to a growing
// buffer; Reader walks the caller's bytes and checks the length before each read. On the way out,
// a geometry becomes a Shape whose non-empty parts decide between single and multi types. On the
// way in, readInto gathers all members into one Shape, which makeGeometry wraps. Bad input ends in
// fail, which does not return, so a half-read shape never gets out.
enum WkbType : std::uint32_t {
    wkbPoint = 1,
    wkbLineString = 2,
    wkbPolygon = 3,
    wkbMultiPoint = 4,
    wkbMultiLineString = 5,
    wkbMultiPolygon = 6,
};

// m_ is fixed for the Writer's life, so headers and vertices agree on whether a measure follows x
// and y. If they disagreed, a reader would take a measure for the next coordinate. The saved form
// uses Writer(false) and writes its measures itself with f64.
class Writer {
public:
    explicit Writer(bool m) : m_(m) {}
    void header(std::uint32_t type) {
        out.push_back(1); // little endian
        // The ISO codes mark measures by adding 2000, so a measured MultiLineString goes out as
        // 2005.
        u32(type + (m_ ? 2000 : 0));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void f64(double d) {
        std::uint64_t v;
        // The bits are copied and then shifted out low byte first, so the result does not depend
        // on the machine's byte order, and NaN measures pass through.
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void vertex(const Vertex& v) {
        f64(v.x);
        f64(v.y);
        if (m_)
            f64(v.m);
    }
    void points(const std::vector<Vertex>& pts) {
        u32(std::uint32_t(pts.size()));
        for (const Vertex& v : pts)
            vertex(v);
    }
    std::vector<std::uint8_t> out;

private:
    bool m_;
};

class Reader {
public:
    Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    // pos_ moves only after this check and so never passes n_, which keeps the unsigned n_ - pos_
    // from wrapping round. Null data fails here on the first read, whatever its stated size.
    void need(std::size_t k) {
        if (!d_ || n_ - pos_ < k)
            fail(E_INVALIDARG, "The well-known binary geometry is truncated");
    }
    std::uint8_t u8() {
        need(1);
        return d_[pos_++];
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        // Bytes are picked by significance: in big-endian input 00 00 00 03, i = 0 takes the last
        // byte and gives 3.
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(d_[pos_ + (little_ ? i : 3 - i)]) << (8 * i);
        pos_ += 4;
        return v;
    }
    double f64() {
        need(8);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(d_[pos_ + (little_ ? i : 7 - i)]) << (8 * i);
        pos_ += 8;
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // Count of items at least `size` bytes each, checked against what is left.
    std::uint32_t count(std::size_t size) {
        std::uint32_t n = u32();
        // The check comes before any loop over n, so a damaged count cannot start a long run of
        // reads or allocations.
        if (std::size_t(n) * size > n_ - pos_)
            fail(E_INVALIDARG, "The well-known binary geometry is truncated");
        return n;
    }
    struct Header {
        std::uint32_t type;
        bool z, m;
    };
    // Sets the byte order for the reads that follow. Each member of a collection has its own
    // header, so the order may change from member to member. Dimensions come from flag bits or
    // from the thousands of the code: 3002 gives dims 3 and type 2, a line string with z and m,
    // while 0x40000001 is a point with m.
    Header header() {
        std::uint8_t order = u8();
        if (order > 1)
            fail(E_INVALIDARG, "The well-known binary geometry has a bad byte order");
        little_ = order == 1;
        std::uint32_t raw = u32();
        Header h{0, (raw & 0x80000000u) != 0, (raw & 0x40000000u) != 0};
        if (raw & 0x20000000u)
            u32(); // an embedded SRID; the reference comes from the dataset
        std::uint32_t t = raw & 0x0FFFFFFFu;
        std::uint32_t dims = t / 1000;
        if (dims > 3)
            fail(E_INVALIDARG, "The well-known binary geometry has an unknown type");
        h.z = h.z || dims == 1 || dims == 3;
        h.m = h.m || dims == 2 || dims == 3;
        h.type = t % 1000;
        return h;
    }
    Vertex vertex(const Header& h) {
        Vertex v;
        v.x = f64();
        v.y = f64();
        if (h.z)
            v.z = f64();
        if (h.m)
            v.m = f64();
        // A NaN x is let through because that is how an empty point is written; readInto drops
        // such a point, and points() refuses it inside a line or ring. The measure is not checked,
        // since NaN there means that it is absent.
        if (!std::isfinite(v.z) ||
            (!std::isnan(v.x) && (!std::isfinite(v.x) || !std::isfinite(v.y))))
            fail(E_INVALIDARG, "The well-known binary geometry has a coordinate out of range");
        return v;
    }
    void points(const Header& h, Part& part) {
        // 16 bytes is the least a vertex can take, x and y alone. With z or m the count may still
        // be too high, and need() then stops the loop.
        std::uint32_t n = count(16);
        for (std::uint32_t i = 0; i < n; ++i) {
            Vertex v = vertex(h);
            if (std::isnan(v.x) || std::isnan(v.y))
                fail(E_INVALIDARG, "The well-known binary geometry has a coordinate out of range");
            part.add(v);
        }
    }
    bool atEnd() const { return pos_ == n_; }

private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t pos_ = 0;
    // True from the start because loadGeometry reads without calling header() and its data is
    // always little endian.
    bool little_ = true;
};

// Depth is 0 for the outermost geometry, which sets the shape's type, and 1 for members, which
// must match it: a line string inside a MultiPolygon fails. A single member with measures makes
// the whole shape measure-aware.
void readInto(Reader& r, Shape& s, int depth) {
    Reader::Header h = r.header();
    s.measureAware = s.measureAware || h.m;
    auto setType = [&](int type) {
        if (depth == 0)
            s.type = type;
        else if (s.type != type)
            fail(E_INVALIDARG, "The well-known binary collection mixes geometry types");
    };
    switch (h.type) {
    case wkbPoint: {
        Vertex v = r.vertex(h);
        setType(depth == 0 ? geometryPoint : geometryMultipoint);
        if (!std::isnan(v.x) && !std::isnan(v.y)) {
            // All points of a multipoint share parts[0]. They are pushed directly, not through
            // Part::add, because no segments join them. An empty point leaves the shape without
            // parts.
            if (s.parts.empty())
                s.parts.emplace_back();
            s.parts[0].points.push_back(v);
        }
        return;
    }
    case wkbLineString: {
        setType(geometryPolyline);
        Part p;
        r.points(h, p);
        if (!p.points.empty())
            s.parts.push_back(std::move(p));
        return;
    }
    case wkbPolygon: {
        setType(geometryPolygon);
        // Every ring holds at least its own 4-byte count. Rings of all polygons land in one flat
        // list; which hole belongs to which shell is not kept and is worked out again by
        // classifyRings on writing.
        std::uint32_t rings = r.count(4);
        for (std::uint32_t i = 0; i < rings; ++i) {
            Part p;
            r.points(h, p);
            if (!p.points.empty())
                s.parts.push_back(std::move(p));
        }
        return;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon: {
        // Refusing a collection inside a collection also limits the recursion to one level.
        if (depth > 0)
            fail(E_INVALIDARG, "The well-known binary geometry nests collections");
        s.type = h.type == wkbMultiPoint     ? geometryMultipoint
                 : h.type == wkbMultiPolygon ? geometryPolygon
                                             : geometryPolyline;
        // A member takes at least 5 bytes: the byte order and the type code.
        std::uint32_t n = r.count(5);
        for (std::uint32_t i = 0; i < n; ++i)
            readInto(r, s, 1);
        return;
    }
    default:
        fail(E_INVALIDARG,
             "The well-known binary geometry type " + std::to_string(h.type) + " is not supported");
    }
}

Shape readWkb(const std::uint8_t* data, std::size_t size) {
    Reader r(data, size);
    Shape s;
    readInto(r, s, 0);
    return s;
}

std::vector<Vertex> closedRing(const Part& p) {
    std::vector<Vertex> pts = p.points;
    // Only x and y are compared, and exactly. A ring of one vertex stays as it is; otherwise the
    // copied first vertex brings its measure along.
    if (pts.size() >= 2 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
        pts.push_back(pts.front());
    return pts;
}

} // namespace

std::vector<std::uint8_t> toWkb(IHostGeometry* g) {
    Shape s = densified(shapeOf(g));
    if (s.type == geometryPoint) {
        // For a point the measure itself decides on the M type, not measureAware as for the other
        // types.
        bool m = !s.empty() && !std::isnan(s.parts[0].points[0].m);
        Writer w(m);
        w.header(wkbPoint);
        w.vertex(s.empty() ? Vertex{nan, nan, 0, nan} : s.parts[0].points[0]);
        // The move is spelled out because out is a member, and returning it plainly would copy the
        // buffer.
        return std::move(w.out);
    }
    Writer w(s.measureAware);
    // These pointers lead into s.parts, so s must stay unchanged while they are used. Leaving out
    // empty parts keeps them from turning a single line into a multi type.
    std::vector<const Part*> parts;
    for (const Part& p : s.parts)
        if (!p.points.empty())
            parts.push_back(&p);
    switch (s.type) {
    case geometryMultipoint: {
        std::vector<Vertex> pts;
        for (const Part* p : parts)
            pts.insert(pts.end(), p->points.begin(), p->points.end());
        w.header(wkbMultiPoint);
        w.u32(std::uint32_t(pts.size()));
        for (const Vertex& v : pts) {
            w.header(wkbPoint);
            w.vertex(v);
        }
        break;
    }
    case geometryPolyline: {
        auto line = [&](const Part* p) {
            w.header(wkbLineString);
            std::vector<Vertex> pts = p->points;
            // A line string needs two points, so a part of one vertex is written as a line of zero
            // length.
            if (pts.size() == 1)
                pts.push_back(pts[0]);
            w.points(pts);
        };
        if (parts.size() <= 1) {
            if (parts.empty()) {
                w.header(wkbLineString);
                w.u32(0);
            } else {
                line(parts[0]);
            }
        } else {
            w.header(wkbMultiLineString);
            w.u32(std::uint32_t(parts.size()));
            for (const Part* p : parts)
                line(p);
        }
        break;
    }
    case geometryPolygon: {
        // Roles are indexes into the list given to classifyRings, so the list is rebuilt without
        // empty parts first. With roles {-1, 0, -1} the shells are 0 and 2, and a MultiPolygon
        // follows: ring 0 with hole 1, then ring 2 alone.
        Shape rings = s;
        rings.parts.clear();
        for (const Part* p : parts)
            rings.parts.push_back(*p);
        std::vector<int> roles = classifyRings(rings);
        std::vector<size_t> shells;
        for (size_t i = 0; i < roles.size(); ++i)
            if (roles[i] == -1)
                shells.push_back(i);
        auto polygon = [&](size_t shell) {
            // The shell goes first because the first ring of a WKB polygon is its outer one.
            std::vector<size_t> members{shell};
            for (size_t j = 0; j < roles.size(); ++j)
                if (roles[j] == int(shell))
                    members.push_back(j);
            w.header(wkbPolygon);
            w.u32(std::uint32_t(members.size()));
            for (size_t k : members)
                w.points(closedRing(rings.parts[k]));
        };
        if (shells.size() == 1) {
            polygon(shells[0]);
        } else if (shells.empty()) {
            w.header(wkbPolygon);
            w.u32(0);
        } else {
            w.header(wkbMultiPolygon);
            w.u32(std::uint32_t(shells.size()));
            for (size_t sh : shells)
                polygon(sh);
        }
        break;
    }
    default:
        fail(E_INVALIDARG, "The geometry has no well-known binary form");
    }
    return std::move(w.out);
}

ComPtr<IHostGeometry> fromWkb(const std::uint8_t* data, std::size_t size) {
    return makeGeometry(readWkb(data, size));
}

Bounds envelopeOf(IHostGeometry* g) {
    Box b = boxOf(shapeOf(g));
    // The empty flag must travel along, as the bounds of an empty box are zeros and would pass for
    // a point at the origin.
    return {b.empty, b.xMin, b.yMin, b.xMax, b.yMax};
}

Bounds envelopeOf(const std::uint8_t* data, std::size_t size) {
    Box b = boxOf(readWkb(data, size));
    return {b.empty, b.xMin, b.yMin, b.xMax, b.yMax};
}

// ---- exact form ---------------------------------------------------------------------

namespace {
constexpr std::uint32_t savedMagic = 0x31475650; // "PVG1"
}

std::vector<std::uint8_t> saveGeometry(IHostGeometry* g) {
    // The type is asked of the object itself, because loadGeometry needs to see geometryEnvelope
    // to build an envelope again.
    int type = host::com::need(g)->geometryType();
    Shape s = shapeOf(g);
    Writer w(false);
    w.u32(savedMagic);
    w.u32(std::uint32_t(type));
    w.out.push_back(s.measureAware ? 1 : 0);
    // One segment record per gap between points; multipoints have none.
    bool joined = type != geometryMultipoint;
    w.u32(std::uint32_t(s.parts.size()));
    for (const Part& p : s.parts) {
        w.u32(std::uint32_t(p.points.size()));
        for (const Vertex& v : p.points) {
            w.f64(v.x);
            w.f64(v.y);
            w.f64(v.z);
            w.f64(v.m);
        }
        for (std::size_t i = 1; joined && i < p.points.size(); ++i) {
            // A gap without a stored segment is saved as a straight one, so the record count
            // always fits what loadGeometry expects. A straight segment takes 1 byte, an arc 41.
            Segment sg = i - 1 < p.segments.size() ? p.segments[i - 1] : Segment{};
            w.out.push_back(sg.arc ? 1 : 0);
            if (sg.arc)
                for (double d : {sg.cx, sg.cy, sg.r, sg.a0, sg.sweep})
                    w.f64(d);
        }
    }
    return std::move(w.out);
}

ComPtr<IHostGeometry> loadGeometry(const std::uint8_t* data, std::size_t size) {
    Reader r(data, size);
    if (r.u32() != savedMagic)
        fail(E_INVALIDARG, "The saved geometry is damaged");
    Shape s;
    s.type = int(r.u32());
    s.measureAware = r.u8() != 0;
    // Must be the same test as in saveGeometry; otherwise segment flags would be read as the start
    // of the next part.
    bool joined = s.type != geometryMultipoint;
    std::uint32_t parts = r.count(4);
    for (std::uint32_t k = 0; k < parts; ++k) {
        Part p;
        // Each vertex is four doubles, 32 bytes.
        std::uint32_t n = r.count(32);
        for (std::uint32_t i = 0; i < n; ++i) {
            Vertex v;
            v.x = r.f64();
            v.y = r.f64();
            v.z = r.f64();
            v.m = r.f64();
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                fail(E_INVALIDARG, "The saved geometry is damaged");
            p.points.push_back(v);
        }
        for (std::uint32_t i = 1; joined && i < n; ++i) {
            Segment sg;
            sg.arc = r.u8() != 0;
            if (sg.arc) {
                sg.cx = r.f64();
                sg.cy = r.f64();
                sg.r = r.f64();
                sg.a0 = r.f64();
                sg.sweep = r.f64();
                for (double d : {sg.cx, sg.cy, sg.r, sg.a0, sg.sweep})
                    if (!std::isfinite(d))
                        fail(E_INVALIDARG, "The saved geometry is damaged");
                // The sweep may have either sign and reach a full circle; the 1e-9 leaves room for
                // rounding.
                if (!(sg.r > 0) || std::fabs(sg.sweep) > 2 * pi + 1e-9)
                    fail(E_INVALIDARG, "The saved geometry is damaged");
            }
            p.segments.push_back(sg);
        }
        s.parts.push_back(std::move(p));
    }
    // Left-over bytes mean that some count was wrong, so they are refused. readWkb, in contrast,
    // does not look at what follows the geometry.
    if (!r.atEnd())
        fail(E_INVALIDARG, "The saved geometry is damaged");
    // Only the box of the saved points matters for an envelope; without points it becomes an empty
    // envelope.
    if (s.type == geometryEnvelope) {
        Box b = boxOf(s);
        return b.empty ? newEnvelope() : newEnvelope(b.xMin, b.yMin, b.xMax, b.yMax);
    }
    switch (s.type) {
    case geometryPoint:
    case geometryMultipoint:
    case geometryPolyline:
    case geometryPolygon:
    case geometryLine:
    case geometryCircularArc:
        return makeGeometry(std::move(s));
    default:
        fail(E_INVALIDARG, "The saved geometry is damaged");
    }
}

} // namespace host::geometry
