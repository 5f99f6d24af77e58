// Well-known binary and text round trips, foreign byte orders and codes, damaged input,
// and the exact saved form.
#include "TestShapes.h"

#include <cmath>
#include <cstring>

using namespace geomtest;

TEST(Wkb, RoundTripKeepsTypesPartsAndMeasures) {
    // The texts are compared letter for letter after the round trip, so each row must be spelled
    // exactly as toWkt writes it, down to the inner brackets of MULTIPOINT.
    const char* rows[] = {
        "POINT (1 2)",
        "POINT M (1 2 3)",
        "POINT EMPTY",
        "MULTIPOINT ((1 2), (3 4))",
        "LINESTRING (0 0, 1 1, 2 0)",
        "LINESTRING M (0 0 0, 10 0 10)",
        "MULTILINESTRING ((0 0, 1 0), (5 5, 6 6))",
        "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))",
        "MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((5 5, 5 6, 6 6, 6 5, 5 5)))",
        "POLYGON EMPTY",
        "LINESTRING EMPTY",
    };
    for (const char* text : rows) {
        auto g = wkt(text);
        auto bytes = hg::toWkb(g.get());
        auto back = hg::fromWkb(bytes.data(), bytes.size());
        EXPECT_EQ(wktOf(back), text);
        EXPECT_EQ(back->geometryType(), g->geometryType()) << text;
    }
}

TEST(Wkb, ReadsGivesTheInterfacesTheDataLayerExpects) {
    // Single and multi forms share an interface: one line or several are both a polyline, one
    // polygon or several both a polygon.
    struct Row {
        const char* text;
        IID iid;
    } rows[] = {
        {"POINT (1 2)", IHostPoint::iid},
        {"LINESTRING (0 0, 1 1)", IHostPolyline::iid},
        {"MULTILINESTRING ((0 0, 1 1), (2 2, 3 3))", IHostPolyline::iid},
        {"POLYGON ((0 0, 0 1, 1 1, 0 0))", IHostPolygon::iid},
        {"MULTIPOLYGON (((0 0, 0 1, 1 1, 0 0)))", IHostPolygon::iid},
        {"MULTIPOINT ((0 0))", IHostMultipoint::iid},
    };
    for (const Row& r : rows) {
        auto bytes = hg::toWkb(wkt(r.text).get());
        auto g = hg::fromWkb(bytes.data(), bytes.size());
        ComPtr<IUnknown> i;
        EXPECT_EQ(g->QueryInterface(r.iid, i.putVoid()), S_OK) << r.text;
    }
}

namespace {

// Big-endian bytes of a LineString with the given type code and two 2D/M points.
std::vector<std::uint8_t> bigEndianLine(std::uint32_t type, bool m) {
    // The leading 0 is the byte-order mark for big-endian data.
    std::vector<std::uint8_t> b{0};
    // Highest byte first: 2002 is 0x7D2 and becomes 00 00 07 D2.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 3; i >= 0; --i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto f64 = [&](double d) {
        // Copying the bits into an integer allows shifting them out in a fixed order, whatever the
        // byte order of the machine.
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 7; i >= 0; --i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    u32(type);
    // The number of points, which must match the loop below.
    u32(2);
    for (double x : {1.0, 4.0}) {
        f64(x);
        f64(x * 2);
        if (m)
            f64(x * 10);
    }
    return b;
}

} // namespace

TEST(Wkb, ReadsBigEndianAndExtendedMeasureCodes) {
    // 2 is a plain LineString, 2002 the ISO code with measures, and 0x40000002 the extended form
    // that flags measures in a high bit.
    for (auto [code, m] :
         {std::pair{2u, false}, std::pair{2002u, true}, std::pair{0x40000002u, true}}) {
        auto bytes = bigEndianLine(code, m);
        auto g = hg::fromWkb(bytes.data(), bytes.size());
        EXPECT_EQ(wktOf(g), m ? "LINESTRING M (1 2 10, 4 8 40)" : "LINESTRING (1 2, 4 8)");
        auto b = hg::envelopeOf(bytes.data(), bytes.size());
        EXPECT_FALSE(b.empty);
        EXPECT_EQ(b.xMax, 4);
        // Measures run to 40, so a maximum of 8 shows that they were stepped over and not taken
        // for coordinates.
        EXPECT_EQ(b.yMax, 8);
    }
}

TEST(Wkb, DamagedDataIsAnInvalidArgument) {
    auto good = hg::toWkb(wkt("POLYGON ((0 0, 0 1, 1 1, 0 0))").get());
    // The header is one byte of order, four of type and four of ring count. The cuts leave
    // nothing, stop inside the type, stop right after the count with no ring following, and drop
    // the final byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(9), good.size() - 1}) {
        EXPECT_EQ(errorOf([&] { hg::fromWkb(good.data(), cut); }), E_INVALIDARG) << cut;
    }
    auto bad = good;
    bad[1] = 7; // a geometry collection
    EXPECT_EQ(errorOf([&] { hg::fromWkb(bad.data(), bad.size()); }), E_INVALIDARG);
    auto huge = good;
    // The count becomes 4294967295. It has to be refused as a bad argument: errorOf catches
    // host::Error alone, so a failed allocation would escape and fail the test.
    huge[5] = huge[6] = huge[7] = huge[8] = 0xff; // ring count far beyond the data
    EXPECT_EQ(errorOf([&] { hg::fromWkb(huge.data(), huge.size()); }), E_INVALIDARG);
    EXPECT_EQ(errorOf([] { hg::fromWkb(nullptr, 10); }), E_INVALIDARG);
}

TEST(Wkb, ArcsAreDensifiedOnExportAndTheEnvelopeIsTheTrueCircle) {
    auto c = circle(0, 0, 10);
    auto bytes = hg::toWkb(c.get());
    auto back = hg::fromWkb(bytes.data(), bytes.size()).as<IHostPolygon>();
    ASSERT_TRUE(back);
    EXPECT_GT(back.as<IHostPointCollection>()->pointCount(), 100);
    // Far stricter than the point count. With n evenly spaced corners on the circle, the area
    // falls short by about 2067 / n², so an error of 1e-3 takes some 1440 corners.
    EXPECT_NEAR(back.as<IHostArea>()->area(), M_PI * 100, 1e-3);
    // Taken from the arc itself, not from the exported corners, so the extremes must be exact to
    // within rounding.
    auto b = hg::envelopeOf(c.get());
    EXPECT_DOUBLE_EQ(b.xMin, -10);
    EXPECT_DOUBLE_EQ(b.yMax, 10);
    EXPECT_TRUE(hg::envelopeOf(hg::newPolygon().get()).empty);
}

TEST(SavedGeometry, KeepsArcsMeasuresAndKinds) {
    std::vector<ComPtr<IHostGeometry>> shapes{circle(1, 2, 3),
                                              lRoute(),
                                              hg::newEnvelope(1, 2, 3, 4),
                                              hg::newPoint(5, 6, 7),
                                              hg::newLine(),
                                              hg::newPolygon(),
                                              hg::fromWkt("MULTIPOINT (1 2, 3 4, 5 6)"),
                                              hg::fromWkt("MULTIPOINT M (1 2 3, 4 5 6)")};
    for (auto& g : shapes) {
        auto bytes = hg::saveGeometry(g.get());
        auto back = hg::loadGeometry(bytes.data(), bytes.size());
        EXPECT_EQ(back->geometryType(), g->geometryType());
        // Comparing a second save with the first covers arcs, measures and coordinates of every
        // kind at once, without reading each back. It requires that saving equal geometries gives
        // equal bytes.
        EXPECT_EQ(hg::saveGeometry(back.get()), bytes);
    }
    auto bytes = hg::saveGeometry(circle(1, 2, 3).get());
    bytes.pop_back();
    EXPECT_EQ(errorOf([&] { hg::loadGeometry(bytes.data(), bytes.size()); }), E_INVALIDARG);
}

TEST(Wkt, UnreadableTextIsAnInvalidArgument) {
    // In turn: no text, no coordinates, one coordinate too few, a missing bracket, an unknown
    // keyword, and text left over after a complete geometry.
    for (const char* text :
         {"", "POINT", "POINT (1)", "LINESTRING (0 0, 1 1", "CIRCLE (1 1)", "POINT (1 2) extra"})
        EXPECT_EQ(errorOf([&] { hg::fromWkt(text); }), E_INVALIDARG) << text;
}

TEST(DamagedBytes, EveryCorruptedByteGivesAnErrorOrAGeometryNeverACrash) {
    auto saved = hg::saveGeometry(circle(1, 2, 3).get());
    auto wkb =
        hg::toWkb(wkt("MULTIPOLYGON (((0 0, 0 1, 1 1, 0 0)), ((5 5, 5 6, 6 6, 5 5)))").get());
    for (auto* bytes : {&saved, &wkb}) {
        for (size_t i = 0; i < bytes->size(); ++i) {
            for (std::uint8_t v : {std::uint8_t(0x00), std::uint8_t(0x7f), std::uint8_t(0xff)}) {
                // A fresh copy each time, so exactly one byte is touched. Where the byte already
                // had the value, the data stays valid and must load.
                auto b = *bytes;
                b[i] = v;
                // Either outcome passes, but an error must be a host::Error with the one code;
                // another exception type fails the test.
                try {
                    auto g = bytes == &saved ? hg::loadGeometry(b.data(), b.size())
                                             : hg::fromWkb(b.data(), b.size());
                    // Asking for the envelope makes the damaged coordinates count. A stored 1.0 is
                    // 3FF0 followed by zeros, so 0x7f in its top byte turns it into infinity, and
                    // the bounds must still not become NaN.
                    auto e = g->envelope();
                    EXPECT_FALSE(std::isnan(e->xMin()));
                } catch (const host::Error& e) {
                    EXPECT_EQ(e.number(), E_INVALIDARG);
                }
            }
        }
    }
}

TEST(Wkt, CurvesKeepTheirArcs) {
    struct Row {
        const char* in;
        const char* out; // null: the same text
        double length;
    } rows[] = {
        {"CIRCULARSTRING (1 0, 0 1, -1 0)", nullptr, M_PI},
        {"COMPOUNDCURVE ((-2 0, -1 0), CIRCULARSTRING (-1 0, 0 -1, 1 0))", nullptr, 1 + M_PI},
        {"MULTICURVE ((0 0, 1 0), CIRCULARSTRING (5 0, 6 1, 7 0))", nullptr, 1 + M_PI},
        {"CURVEPOLYGON (CIRCULARSTRING (1 0, 0 1, -1 0, 0 -1, 1 0))", nullptr, 2 * M_PI},
        // a circle as one arc segment is written as two half arcs
        {"CIRCULARSTRING (1 0, -1 0, 1 0)", "CIRCULARSTRING (1 0, 0 1, -1 0, 0 -1, 1 0)", 2 * M_PI},
    };
    for (const Row& r : rows) {
        auto g = wkt(r.in);
        ASSERT_TRUE(g) << r.in;
        // Chords cannot meet this tolerance: a unit circle of 1440 chords is about 5e-6 too short,
        // so the arc has to be kept as an arc.
        EXPECT_NEAR(g.as<IHostCurve>()->length(), r.length, 1e-12) << r.in;
        std::string text = wktOf(g);
        // Coordinates of written middle points carry rounding; compare by reading back.
        auto back = wkt(text);
        EXPECT_NEAR(back.as<IHostCurve>()->length(), r.length, 1e-12) << text;
        if (r.out) {
            EXPECT_NEAR(wkt(r.out).as<IHostCurve>()->length(), back.as<IHostCurve>()->length(),
                        1e-12);
        }
        // The arc comes second where a straight piece leads, as in the compound and multi curves.
        // Segment 1 is requested only if segment 0 is no arc, which matters for a curve of a
        // single segment.
        EXPECT_EQ(back.as<IHostSegmentCollection>()->segment(0).as<IHostCircularArc>() != nullptr ||
                      back.as<IHostSegmentCollection>()->segment(1).as<IHostCircularArc>() !=
                          nullptr,
                  true)
            << text;
    }
    // Three points on a straight line define no circle, and an arc needs three points.
    EXPECT_EQ(errorOf([] { hg::fromWkt("CIRCULARSTRING (0 0, 1 1, 2 2)"); }), E_INVALIDARG);
    EXPECT_EQ(errorOf([] { hg::fromWkt("CIRCULARSTRING (0 0, 1 1)"); }), E_INVALIDARG);
    // A circle polygon reads as a curve polygon starting east of its centre.
    EXPECT_EQ(wktOf(circle(0, 0, 1, true)).rfind("CURVEPOLYGON (CIRCULARSTRING (1 0, ", 0), 0u);
}
