#include "host/output/Painter.h"

#include "host/carto/TextMetrics.h"
#include "host/carto/codes.h"
#include "host/output/SymbolStyles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace host::output;
namespace carto = host::carto;

namespace {

// A white RGB canvas with pixel reads; device space = pixels.
struct Canvas {
    int width, height;
    cairo_surface_t* surface;
    cairo_t* cr;
    Canvas(int w, int h) : width(w), height(h) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // True when the pixel is not (nearly) white.
    bool inked(int x, int y) {
        cairo_surface_flush(surface);
        auto* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        return r + g + b < 3 * 200;
    }
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        bool empty() const { return x1 < 0; }
    };
    Box ink() {
        Box b;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inked(x, y)) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
};

const std::vector<Ring> square{{{20, 20}, {180, 20}, {180, 180}, {20, 180}}};

// In DejaVu Sans, whose glyph advances are whole layout units at whole point sizes.
host::ComPtr<IHostTextSymbol> textSymbol(double size, int horizontal = carto::alignLeft,
                                         int vertical = carto::alignBaseline) {
    auto font = carto::HostFont::create();
    font->setName("DejaVu Sans");
    auto symbol = carto::HostTextSymbol::create();
    symbol->setFont(font);
    symbol->setSize(size);
    symbol->setHorizontalAlignment(horizontal);
    symbol->setVerticalAlignment(vertical);
    return symbol;
}

} // namespace

TEST(Painter, HatchLinesRunAtTheirCounterClockwiseAngle) {
    struct Case {
        double angle;
        int dx, dy; // device step along a hatch line (y down)
    } cases[] = {{0, 1, 0}, {90, 0, 1}, {45, 1, -1}, {135, 1, 1}};
    for (const Case& c : cases) {
        Canvas canvas(200, 200);
        Painter painter(canvas.cr, 72); // 1 pt = 1 px
        HatchStyle hatch;
        hatch.angle = c.angle;
        hatch.separation = 10;
        hatch.line = {Color::rgb(0, 0, 0), 1};
        painter.hatchPolygon(square, hatch);
        // Find an inked pixel near the centre, then follow the line both ways.
        int x = 100, y = 100;
        for (int i = 0; i < 12 && !canvas.inked(x, y); ++i)
            ++(c.dx == 0 ? x : y);
        ASSERT_TRUE(canvas.inked(x, y)) << c.angle;
        for (int k = -30; k <= 30; k += 5)
            EXPECT_TRUE(canvas.inked(x + k * c.dx, y + k * c.dy)) << c.angle << " step " << k;
        // Lines are separate: the perpendicular direction leaves the line.
        int gaps = 0;
        for (int k = 1; k <= 10; ++k)
            gaps += !canvas.inked(x + k * c.dy, y - k * c.dx) ? 1 : 0;
        EXPECT_GE(gaps, 5) << c.angle;
        // Nothing outside the polygon.
        EXPECT_FALSE(canvas.inked(10, 100));
        EXPECT_FALSE(canvas.inked(100, 190));
    }
}

TEST(Painter, NullFillIsHollowAndSizesFollowTheResolution) {
    Canvas canvas(200, 200);
    Painter painter(canvas.cr, 144); // 1 pt = 2 px
    painter.fillPolygon(square, {Color::none(), {Color::rgb(0, 0, 0), 2}});
    EXPECT_FALSE(canvas.inked(100, 100));
    // A 2 pt outline is 4 px wide about the edge at x = 20.
    EXPECT_TRUE(canvas.inked(18, 100));
    EXPECT_TRUE(canvas.inked(21, 100));
    EXPECT_FALSE(canvas.inked(16, 100));
    EXPECT_FALSE(canvas.inked(24, 100));

    // A 10 pt marker is 20 px across.
    Canvas dots(60, 60);
    Painter markers(dots.cr, 144);
    markers.drawMarker({30, 30}, {Color::rgb(0, 0, 0), 10, MarkerShape::square});
    auto box = dots.ink();
    EXPECT_NEAR(box.x1 - box.x0 + 1, 20, 1);
}

TEST(Painter, TransformMapsWorldUnitsYUp) {
    Canvas canvas(100, 100);
    Painter painter(canvas.cr, 72);
    // World 0..10 maps to the canvas with y up.
    cairo_matrix_t m;
    cairo_matrix_init(&m, 10, 0, 0, -10, 0, 100);
    painter.setTransform(m);
    painter.fillPolygon({{{0, 0}, {5, 0}, {5, 2}, {0, 2}}}, {Color::rgb(0, 0, 0)});
    EXPECT_TRUE(canvas.inked(10, 90));  // bottom-left
    EXPECT_FALSE(canvas.inked(10, 10)); // top-left
}

TEST(Painter, TextExtentsFollowAlignmentAndCoverTheInk) {
    struct Case {
        int h, v;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {0, 2}, {2, 0}, {1, 3}};
    for (const Case& c : cases) {
        auto symbol = textSymbol(20, c.h, c.v);
        carto::TextBox e = carto::textBox("Map 12", symbol.get());
        double w = e.right - e.left, h = e.top - e.bottom;
        ASSERT_GT(w, 20);
        ASSERT_GT(h, 15);
        double expectLeft = c.h == 0 ? 0 : c.h == 1 ? -w / 2 : -w;
        EXPECT_NEAR(e.left, expectLeft, 1e-9);
        if (c.v == 0) {
            EXPECT_NEAR(e.top, 0, 1e-9);
        } else if (c.v == 1) {
            EXPECT_NEAR(e.top, -e.bottom, 1e-9);
        } else if (c.v == 2) {
            EXPECT_TRUE(e.bottom < 0 && e.top > 0);
        } else {
            EXPECT_NEAR(e.bottom, 0, 1e-9);
        }

        // Drawn at 144 dpi the ink stays inside the measured box (twice the points).
        Canvas canvas(300, 200);
        Painter painter(canvas.cr, 144);
        drawTextWithSymbol(painter, {150, 100}, "Map 12", symbol.get());
        auto ink = canvas.ink();
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.x0, 150 + 2 * e.left - 1);
        EXPECT_LE(ink.x1, 150 + 2 * e.right + 1);
        EXPECT_GE(ink.y0, 100 - 2 * e.top - 1);
        EXPECT_LE(ink.y1, 100 - 2 * e.bottom + 1);
    }
    // Metrics scale with the size: bounds computed once hold at every size.
    carto::TextBox a = carto::textBox("Sheet 7", textSymbol(10).get()),
                   b = carto::textBox("Sheet 7", textSymbol(40).get());
    EXPECT_NEAR((b.right - b.left) / (a.right - a.left), 4.0, 1e-6);
}

TEST(Painter, RotatedTextTurnsCounterClockwise) {
    Canvas canvas(200, 200);
    Painter painter(canvas.cr, 72);
    auto symbol = textSymbol(24);
    symbol->setAngle(90);
    drawTextWithSymbol(painter, {100, 190}, "WWWWW", symbol.get());
    auto ink = canvas.ink();
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(ink.y1 - ink.y0, 2 * (ink.x1 - ink.x0));
    // Reading upwards: the text rises from its anchor.
    EXPECT_LT(ink.y0, 150);
    EXPECT_LE(ink.y1, 191);
}
