/*
 * Flattens geometries into rings, paths and points for the painter. partsOf builds an envelope's
 * ring directly and sends other geometries through well-known binary to partsFromWkb. There
 * readGeometry walks the bytes recursively, and all members of a collection add to the same
 * ShapeParts. Errors are not thrown: the shared Reader turns not-ok, the loops stop, and what was
 * gathered stays.
 */
#include "host/output/ShapeRings.h"

#include "host/geometry/Wkb.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace host::output {

namespace {

// A cursor over bytes it does not own, which must outlive it. Failure is sticky: a read past the
// end clears ok_ and leaves the cursor at the end, so later reads yield 0. A zero may therefore be
// real data, and callers check ok() where it matters.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool ok() const { return ok_; }
    std::uint8_t byte() {
        if (p_ >= end_) {
            ok_ = false;
            return 0;
        }
        return *p_++;
    }
    // Assembled by shifts, so the host's byte order does not matter: bytes 1, 0, 0, 0 give 1 when
    // little and 16777216 when big.
    std::uint32_t u32(bool little) {
        std::uint8_t b[4];
        if (!take(b, 4))
            return 0;
        return little ? std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                            std::uint32_t(b[3]) << 24
                      : std::uint32_t(b[3]) | std::uint32_t(b[2]) << 8 | std::uint32_t(b[1]) << 16 |
                            std::uint32_t(b[0]) << 24;
    }
    double f64(bool little) {
        std::uint8_t b[8];
        if (!take(b, 8))
            return 0;
        constexpr bool hostLittle = std::endian::native == std::endian::little;
        // Reversed only when the data's order differs from the host's, then copied with memcpy
        // because the bytes need not be aligned for a double.
        if (little != hostLittle)
            for (int i = 0; i < 4; ++i)
                std::swap(b[i], b[7 - i]);
        double v;
        std::memcpy(&v, b, 8);
        return v;
    }
    void skip(std::size_t n) {
        if (std::size_t(end_ - p_) < n) {
            ok_ = false;
            p_ = end_;
        } else {
            p_ += n;
        }
    }
    std::size_t left() const { return std::size_t(end_ - p_); }

private:
    bool take(std::uint8_t* out, std::size_t n) {
        if (std::size_t(end_ - p_) < n) {
            ok_ = false;
            p_ = end_;
            return false;
        }
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool ok_ = true;
};

// extra is the number of ordinates after x and y (Z, M or both). With one, a point takes 24 bytes,
// so a count of 10 needs 240 bytes left.
void readPoints(Reader& r, bool little, int extra, std::uint32_t n, Ring& out) {
    // A count larger than the bytes left is damage, not a reason to allocate.
    if (std::size_t(n) * std::size_t(16 + 8 * extra) > r.left()) {
        // Skipping one byte more than is left fails the reader on purpose, which also stops the
        // callers' loops.
        r.skip(r.left() + 1);
        return;
    }
    out.reserve(out.size() + n);
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        double x = r.f64(little), y = r.f64(little);
        r.skip(std::size_t(8 * extra));
        out.push_back({x, y});
    }
}

// depth is 0 for the outermost geometry and limits the recursion, so deeply nested data cannot
// exhaust the stack.
void readGeometry(Reader& r, ShapeParts& s, int depth) {
    if (depth > 4)
        return;
    bool little = r.byte() == 1;
    std::uint32_t code = r.u32(little);
    if (!r.ok())
        return;
    int extra = 0;
    // Extended flags (Z 0x80000000, M 0x40000000, SRID 0x20000000) or ISO thousands.
    if (code & 0x80000000u)
        ++extra;
    if (code & 0x40000000u)
        ++extra;
    // The SRID sits between the type code and the content, so it must be read to reach the
    // content, though its value is dropped.
    if (code & 0x20000000u)
        r.u32(little);
    // Clears the flag bits: 0x80000003 becomes 3, a polygon with one extra ordinate.
    code &= 0x0FFFFFFFu;
    if (code >= 1000) {
        // ISO adds 1000 for Z, 2000 for M and 3000 for both: 3003 gives kind 3, two extra
        // ordinates and code 3, a polygon.
        int kind = int(code / 1000);
        extra += kind == 3 ? 2 : 1;
        code %= 1000;
    }
    switch (code) {
    case 1: { // point
        Ring pts;
        readPoints(r, little, extra, 1, pts);
        // NaN is the one value unequal to itself, so this drops empty points.
        if (!pts.empty() && pts[0].x == pts[0].x) // an empty point is NaN
            s.points.push_back(pts[0]);
        // Points set the dimension only when nothing else has, so a collection keeps the highest
        // dimension among its members.
        if (s.dimension < 0)
            s.dimension = 0;
        break;
    }
    case 2: { // line string
        Ring path;
        readPoints(r, little, extra, r.u32(little), path);
        // A path needs two points and a ring three; shorter ones are left out, but the dimension
        // is still set.
        if (path.size() >= 2)
            s.parts.push_back(std::move(path));
        s.dimension = std::max(s.dimension, 1);
        break;
    }
    case 3: { // polygon
        std::uint32_t rings = r.u32(little);
        for (std::uint32_t i = 0; i < rings && r.ok(); ++i) {
            Ring ring;
            readPoints(r, little, extra, r.u32(little), ring);
            if (ring.size() >= 3)
                s.parts.push_back(std::move(ring));
        }
        s.dimension = 2;
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7: { // multi kinds and collections
        std::uint32_t n = r.u32(little);
        // Each member has its own byte order and type code, so it is read as a complete geometry.
        for (std::uint32_t i = 0; i < n && r.ok(); ++i)
            readGeometry(r, s, depth + 1);
        break;
    }
    default:
        // The length of an unknown type cannot be told, so nothing after it can be read either.
        r.skip(r.left() + 1);
    }
}

} // namespace

ShapeParts partsFromWkb(const std::uint8_t* data, std::size_t size) {
    ShapeParts s;
    Reader r(data, size);
    readGeometry(r, s, 0);
    return s;
}

// A null or empty geometry gives dimension -1, which drawWithSymbol takes as nothing to draw.
ShapeParts partsOf(IHostGeometry* geometry) {
    if (!geometry || geometry->isEmpty())
        return {};
    if (geometry->geometryType() == geometry::geometryEnvelope) {
        auto e = ComPtr<IHostGeometry>(geometry).as<IHostEnvelope>();
        ShapeParts s;
        s.dimension = 2;
        // Four corners from the lower left by way of the upper left; unlike a WKB ring, the first
        // corner is not repeated at the end.
        s.parts.push_back({{e->xMin(), e->yMin()},
                           {e->xMin(), e->yMax()},
                           {e->xMax(), e->yMax()},
                           {e->xMax(), e->yMin()}});
        return s;
    }
    std::vector<std::uint8_t> wkb = geometry::toWkb(geometry);
    return partsFromWkb(wkb.data(), wkb.size());
}

} // namespace host::output
