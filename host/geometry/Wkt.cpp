// Well-known text of host geometries, for tests and debugging.
#include "host/geometry/Model.h"
#include "host/geometry/Wkb.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace host::geometry {

using namespace detail;

namespace {

// Writes shapes as well-known text and parses such text back, keeping arcs as curves. toWkt
// chooses the keyword from the type, the number of non-empty parts and whether a part has an arc;
// sequence and componentText build the bodies. fromWkt reads the keyword and dimension tag, then
// lets Parser move through the text and append parts to one Shape for makeGeometry. An arc is
// written as three points, so arcThrough works out its centre and sweep anew on reading. Text that
// breaks the grammar ends in bad().
std::string number(double v) {
    char buf[32];
    // Without a format, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale; 32 characters are enough for that. An absent measure comes out as
    // "nan", which num() accepts.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string coords(const Vertex& v, bool m) {
    std::string s = number(v.x) + " " + number(v.y);
    if (m)
        s += " " + number(v.m);
    return s;
}

std::string sequence(const std::vector<Vertex>& pts, bool m) {
    std::string s = "(";
    for (size_t i = 0; i < pts.size(); ++i)
        s += (i ? ", " : "") + coords(pts[i], m);
    return s + ")";
}

bool hasArc(const Part& p) {
    for (const Segment& sg : p.segments)
        if (sg.arc)
            return true;
    return false;
}

// A part as a plain "(x y, ...)" list, a CIRCULARSTRING (start, middle, end, middle, end ...)
// or a COMPOUNDCURVE of both. A full circle is written as two half arcs.
std::string componentText(const Part& p, bool m) {
    if (!hasArc(p))
        return sequence(p.points, m);
    std::vector<std::string> pieces;
    size_t n = p.segments.size();
    // Each turn takes the longest run of segments of one kind. A line, a line and an arc give
    // "(p0, p1, p2)" and "CIRCULARSTRING (p2, mid, p3)". A run starts with the last point of the
    // one before, which the parser requires of joined pieces.
    for (size_t i = 0; i < n;) {
        bool arc = p.segments[i].arc;
        std::vector<Vertex> pts{p.points[i]};
        size_t j = i;
        for (; j < n && p.segments[j].arc == arc; ++j) {
            const Vertex &a = p.points[j], &b = p.points[j + 1];
            const Segment& sg = p.segments[j];
            // A full circle starts and ends at the same point, and arcThrough reads start, middle,
            // start as counter-clockwise whatever the direction was. The quarter points keep the
            // direction; the circle is read back as two arcs of half a turn.
            if (arc && std::fabs(sg.sweep) >= 2 * pi - 1e-12) {
                for (double t : {0.25, 0.5, 0.75})
                    pts.push_back(segmentPoint(a, b, sg, t));
            } else if (arc) {
                // One point halfway along is enough to fix the arc, as its ends are already in the
                // list.
                pts.push_back(segmentPoint(a, b, sg, 0.5));
            }
            pts.push_back(b);
        }
        pieces.push_back(arc ? "CIRCULARSTRING " + sequence(pts, m) : sequence(pts, m));
        i = j;
    }
    if (pieces.size() == 1)
        return pieces[0];
    std::string out = "COMPOUNDCURVE (";
    for (size_t i = 0; i < pieces.size(); ++i)
        out += (i ? ", " : "") + pieces[i];
    return out + ")";
}

// "KEYWORD (...)" with a dimension tag after the keyword.
std::string tagged(const std::string& text, const std::string& tag) {
    // The text must contain a space, or substr would throw; callers pass only text that starts
    // with a curve keyword. "CIRCULARSTRING (0 0, ...)" with " M" becomes "CIRCULARSTRING M (0 0,
    // ...)".
    size_t sp = text.find(' ');
    return text.substr(0, sp) + tag + text.substr(sp);
}

// The state is just a view and a position, so a copy is a cheap way to look ahead: read from the
// copy, and assign it back only if the word fits. The text must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view t) : t_(t) {}
    [[noreturn]] void bad() {
        fail(E_INVALIDARG, "Unreadable well-known text: " + std::string(t_));
    }
    void space() {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_])))
            ++i_;
    }
    // Gives the next run of letters in upper case, so keywords match in any case, or an empty
    // string when something else comes next, such as a bracket.
    std::string word() {
        space();
        std::string w;
        while (i_ < t_.size() && std::isalpha(static_cast<unsigned char>(t_[i_])))
            w += char(std::toupper(static_cast<unsigned char>(t_[i_++])));
        return w;
    }
    bool peek(char c) {
        space();
        return i_ < t_.size() && t_[i_] == c;
    }
    void expect(char c) {
        if (!peek(c))
            bad();
        ++i_;
    }
    double num() {
        // from_chars does not skip white space itself. A number too large for a double is an error
        // there too, and so ends in bad().
        space();
        double v = 0;
        auto r = std::from_chars(t_.data() + i_, t_.data() + t_.size(), v);
        if (r.ec != std::errc())
            bad();
        i_ = size_t(r.ptr - t_.data());
        return v;
    }
    Vertex vertex(bool z, bool m) {
        Vertex v;
        v.x = num();
        v.y = num();
        if (z)
            v.z = num();
        if (m)
            v.m = num();
        // num() also accepts "nan" and "inf", so coordinates are checked here. The measure is left
        // out of the check because "nan" stands for none.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            bad();
        return v;
    }
    // "EMPTY" or a parenthesised list read by item().
    template <class F> bool list(F item) {
        // EMPTY returns false without calling item; otherwise item runs at least once, so "()"
        // fails inside it.
        std::string w = word();
        if (w == "EMPTY")
            return false;
        if (!w.empty())
            bad();
        expect('(');
        do
            item();
        while (peek(',') && (++i_, true));
        expect(')');
        return true;
    }
    Part points(bool z, bool m) {
        Part p;
        // The result of list is not needed: EMPTY simply leaves a part without points. Part::add
        // joins the vertices with straight segments.
        list([&] { p.add(vertex(z, m)); });
        return p;
    }
    // A dimension tag after a keyword (the outer one decides).
    void skipTag() {
        Parser probe = *this;
        std::string tag = probe.word();
        // Any other word, such as EMPTY, stays unread for the caller.
        if (tag == "Z" || tag == "M" || tag == "ZM")
            *this = probe;
    }
    // One curve: "(x y, ...)", CIRCULARSTRING (...) or COMPOUNDCURVE (...), as a part.
    Part component(bool z, bool m) {
        if (peek('('))
            return points(z, m);
        std::string w = word();
        skipTag();
        return componentFrom(w, z, m);
    }
    // The rest of a curve whose keyword w has been read.
    Part componentFrom(const std::string& w, bool z, bool m) {
        Part out;
        if (w == "CIRCULARSTRING") {
            Part pts = points(z, m);
            size_t n = pts.points.size();
            if (n == 0)
                return out;
            // Arcs share their end points, so k arcs take 2k + 1 points: always odd and at least
            // 3.
            if (n < 3 || n % 2 == 0)
                bad();
            out.add(pts.points[0]);
            for (size_t i = 0; i + 2 < n; i += 2) {
                Vertex b = pts.points[i + 2];
                // arcThrough may change b, so a copy is passed and stored afterwards. The next arc
                // starts from that stored vertex, which keeps the parts of the curve joined.
                Segment sg = arcThrough(out.points.back(), pts.points[i + 1], b);
                out.add(b, sg);
            }
        } else if (w == "COMPOUNDCURVE") {
            list([&] {
                Part piece = component(z, m);
                if (piece.points.empty())
                    bad();
                if (out.points.empty()) {
                    out = std::move(piece);
                    return;
                }
                const Vertex &e = out.points.back(), &f = piece.points.front();
                // The allowed gap grows with the coordinates: at (500000, 4000000) it is about
                // 0.0045, near the origin 1e-9.
                if (std::hypot(e.x - f.x, e.y - f.y) > 1e-9 * (std::fabs(e.x) + std::fabs(e.y) + 1))
                    bad(); // pieces of a compound curve must join
                // Starts at points[k + 1] because the first vertex of the piece repeats the end of
                // the curve so far; adding it would make a segment of no length.
                for (size_t k = 0; k < piece.segments.size(); ++k)
                    out.add(piece.points[k + 1], piece.segments[k]);
            });
        } else {
            bad();
        }
        return out;
    }
    // One surface: a polygon body, or POLYGON / CURVEPOLYGON with its rings.
    void surface(bool z, bool m, std::vector<Part>& rings) {
        if (!peek('(')) {
            std::string w = word();
            if (w != "POLYGON" && w != "CURVEPOLYGON")
                bad();
            skipTag();
        }
        // Rings of every surface go into the same list. The grouping into polygons is not kept,
        // and toWkt finds it again through classifyRings.
        list([&] { rings.push_back(component(z, m)); });
    }
    bool done() {
        space();
        return i_ == t_.size();
    }

private:
    std::string_view t_;
    size_t i_ = 0;
};

} // namespace

std::string toWkt(IHostGeometry* g) {
    Shape s = shapeOf(g); // arcs are written as curves
    // Pointers into s.parts, valid while s is unchanged. Empty parts must not count when choosing
    // between single and multi keywords.
    std::vector<const Part*> parts;
    for (const Part& p : s.parts)
        if (!p.points.empty())
            parts.push_back(&p);
    bool m = s.measureAware;
    std::string tag = m ? " M" : "";
    switch (s.type) {
    case geometryPoint: {
        if (s.empty())
            return "POINT EMPTY";
        const Vertex& v = s.parts[0].points[0];
        // A point shows its measure whenever it has one; measureAware is not consulted, and
        // fromWkt clears it for points.
        bool pm = !std::isnan(v.m);
        return std::string("POINT") + (pm ? " M" : "") + " (" + coords(v, pm) + ")";
    }
    case geometryMultipoint: {
        if (parts.empty())
            return "MULTIPOINT" + tag + " EMPTY";
        std::string out = "MULTIPOINT" + tag + " (";
        bool first = true;
        for (const Part* p : parts)
            for (const Vertex& v : p->points) {
                out += (first ? "(" : ", (") + coords(v, m) + ")";
                first = false;
            }
        return out + ")";
    }
    case geometryPolyline: {
        if (parts.empty())
            return "LINESTRING" + tag + " EMPTY";
        // One part with an arc is enough to make the whole text a curve type. Straight parts then
        // stand in a MULTICURVE as bare lists, which component() reads without a keyword.
        if (std::any_of(parts.begin(), parts.end(), [](const Part* p) { return hasArc(*p); })) {
            if (parts.size() == 1)
                return tagged(componentText(*parts[0], m), tag);
            std::string out = "MULTICURVE" + tag + " (";
            for (size_t i = 0; i < parts.size(); ++i)
                out += (i ? ", " : "") + componentText(*parts[i], m);
            return out + ")";
        }
        if (parts.size() == 1)
            return "LINESTRING" + tag + " " + sequence(parts[0]->points, m);
        std::string out = "MULTILINESTRING" + tag + " (";
        for (size_t i = 0; i < parts.size(); ++i)
            out += (i ? ", " : "") + sequence(parts[i]->points, m);
        return out + ")";
    }
    case geometryPolygon: {
        if (parts.empty())
            return "POLYGON" + tag + " EMPTY";
        // The list is rebuilt so that the indexes from classifyRings fit it. Roles {-1, 0, -1}
        // give two polygons: ring 0 with hole 1, and ring 2.
        Shape rings = s;
        rings.parts.clear();
        for (const Part* p : parts)
            rings.parts.push_back(*p);
        std::vector<int> roles = classifyRings(rings);
        bool curved =
            std::any_of(parts.begin(), parts.end(), [](const Part* p) { return hasArc(*p); });
        std::vector<std::string> polys;
        for (size_t i = 0; i < roles.size(); ++i) {
            if (roles[i] != -1)
                continue;
            std::string poly = "(" + componentText(rings.parts[i], m);
            for (size_t j = 0; j < roles.size(); ++j)
                if (roles[j] == int(i))
                    poly += ", " + componentText(rings.parts[j], m);
            // With an arc in any ring, every polygon gets the keyword, even those with straight
            // rings only. tagged() relies on it when there is just one.
            polys.push_back((curved ? "CURVEPOLYGON " : "") + poly + ")");
        }
        if (curved) {
            if (polys.size() == 1)
                return tagged(polys[0], tag);
            std::string out = "MULTISURFACE" + tag + " (";
            for (size_t i = 0; i < polys.size(); ++i)
                out += (i ? ", " : "") + polys[i];
            return out + ")";
        }
        if (polys.size() == 1)
            return "POLYGON" + tag + " " + polys[0];
        std::string out = "MULTIPOLYGON" + tag + " (";
        for (size_t i = 0; i < polys.size(); ++i)
            out += (i ? ", " : "") + polys[i];
        return out + ")";
    }
    default:
        fail(E_INVALIDARG, "The geometry has no well-known text form");
    }
}

ComPtr<IHostGeometry> fromWkt(std::string_view text) {
    Parser p(text);
    std::string kind = p.word();
    bool z = false, m = false;
    {
        // Dimension tags: Z, M or ZM before the body.
        Parser probe = p;
        std::string tag = probe.word();
        if (tag == "Z" || tag == "M" || tag == "ZM") {
            p = probe;
            // ZM sets both flags. They hold for the whole text; tags further in are skipped and
            // change nothing.
            z = tag != "M";
            m = tag != "Z";
        }
    }
    Shape s;
    s.measureAware = m;
    if (kind == "POINT") {
        s.type = geometryPoint;
        p.list([&] {
            s.parts.emplace_back();
            s.parts[0].add(p.vertex(z, m));
        });
        s.measureAware = false;
    } else if (kind == "MULTIPOINT") {
        s.type = geometryMultipoint;
        // The part is made before the list is read, so MULTIPOINT EMPTY has one part without
        // points, which Shape::empty still counts as empty.
        s.parts.emplace_back();
        p.list([&] {
            // Both common forms are read: "(1 2, 3 4)" and "((1 2), (3 4))".
            bool paren = p.peek('(');
            if (paren)
                p.expect('(');
            s.parts[0].points.push_back(p.vertex(z, m));
            if (paren)
                p.expect(')');
        });
    } else if (kind == "LINESTRING") {
        s.type = geometryPolyline;
        Part part = p.points(z, m);
        if (!part.points.empty())
            s.parts.push_back(std::move(part));
    } else if (kind == "MULTILINESTRING" || kind == "POLYGON") {
        s.type = kind == "POLYGON" ? geometryPolygon : geometryPolyline;
        // Here each line or ring must be a plain list; arcs are read only under the curve keywords
        // and in the members of a multi surface.
        p.list([&] { s.parts.push_back(p.points(z, m)); });
    } else if (kind == "MULTIPOLYGON" || kind == "MULTISURFACE") {
        s.type = geometryPolygon;
        p.list([&] { p.surface(z, m, s.parts); });
    } else if (kind == "CURVEPOLYGON") {
        s.type = geometryPolygon;
        p.list([&] { s.parts.push_back(p.component(z, m)); });
    } else if (kind == "CIRCULARSTRING" || kind == "COMPOUNDCURVE") {
        s.type = geometryPolyline;
        // Read the body as the component it is, keyword included.
        Part part = p.componentFrom(kind, z, m);
        if (!part.points.empty())
            s.parts.push_back(std::move(part));
    } else if (kind == "MULTICURVE") {
        s.type = geometryPolyline;
        p.list([&] { s.parts.push_back(p.component(z, m)); });
    } else {
        p.bad();
    }
    // Only white space may follow the body, so "POINT (1 2) x" is refused.
    if (!p.done())
        p.bad();
    return makeGeometry(std::move(s));
}

} // namespace host::geometry
