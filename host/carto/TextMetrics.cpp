// Text extents through Pango on a 72-dpi context: one layout unit is one point. Metric
// hinting is off so extents scale exactly with the drawing's resolution.
#include "host/carto/TextMetrics.h"

#include "host/carto/codes.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host::carto {
namespace {

// Measures a text symbol's string as a box around its anchor and turns that box into an envelope
// in world units. The symbol becomes a font description, then a layout, then extents that textBox
// shifts by alignment and offsets; turnedTextBounds takes such a box with an anchor, an angle and
// a scale. Layouts share one Pango context, set up on first use and never released. Functions that
// take a symbol accept null and fall back to 10-point Sans, left aligned on the baseline.
PangoContext* sharedContext() {
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        pango_cairo_context_set_resolution(c, 72.0);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(c, options);
        // Whole-point glyph positions would make widths jump with the size.
        pango_context_set_round_glyph_positions(c, FALSE);
        // The context holds its own copy of the options, so they can go once they are set.
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

} // namespace

PangoFontDescription* fontDescription(IHostTextSymbol* symbol) {
    PangoFontDescription* d = pango_font_description_new();
    std::string family = "Sans";
    double size = 10;
    bool bold = false, italic = false;
    if (symbol) {
        if (auto font = symbol->font()) {
            // An empty name keeps Sans, while bold and italic are still taken from the font.
            if (!font->name().empty())
                family = font->name();
            bold = font->bold();
            italic = font->italic();
        }
        size = symbol->size();
    }
    pango_font_description_set_family(d, family.c_str());
    // Pango sizes are integers in 1/PANGO_SCALE units, so 10 points becomes 10240. An absolute
    // size is not scaled again by the resolution.
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

PangoLayout* createTextLayout(const std::string& text, IHostTextSymbol* symbol) {
    PangoLayout* layout = pango_layout_new(sharedContext());
    PangoFontDescription* d = fontDescription(symbol);
    pango_layout_set_font_description(layout, d);
    // The layout copied the description, so this one is still ours to free.
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    int align = symbol ? symbol->horizontalAlignment() : alignLeft;
    pango_layout_set_alignment(layout, align == alignCenter  ? PANGO_ALIGN_CENTER
                                       : align == alignRight ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
    return layout;
}

TextBox textBox(const std::string& text, IHostTextSymbol* symbol) {
    PangoLayout* layout = createTextLayout(text, symbol);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double width = double(logical.width) / PANGO_SCALE;
    double height = double(logical.height) / PANGO_SCALE;
    double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    g_object_unref(layout);

    int horizontal = symbol ? symbol->horizontalAlignment() : alignLeft;
    int vertical = symbol ? symbol->verticalAlignment() : alignBaseline;
    // For a width of 40, centred text runs from -20 to 20, right-aligned text from -40 to 0 and
    // left-aligned text from 0 to 40.
    double left = horizontal == alignCenter ? -width / 2 : horizontal == alignRight ? -width : 0;
    // The distance from the anchor up to the layout's top edge.
    double top = vertical == alignTop      ? 0
                 : vertical == alignMiddle ? height / 2
                 : vertical == alignBottom ? height
                                           : baseline;
    double dx = 0, dy = 0;
    ComPtr<IHostTextSymbol2> s2;
    // Offsets exist only on the derived interface; a symbol without it keeps both at zero.
    if (symbol && SUCCEEDED(symbol->QueryInterface(IHostTextSymbol2::iid, s2.putVoid()))) {
        dx = s2->xOffset();
        dy = s2->yOffset();
    }
    TextBox box;
    box.left = left + dx;
    box.right = left + width + dx;
    box.top = top + dy;
    // Y grows upwards, so the height is subtracted. With height 12 and baseline 9, baseline
    // alignment gives top 9, bottom -3 and baseline 0; top alignment gives 0, -12 and -9.
    box.bottom = top - height + dy;
    box.baseline = top - baseline + dy;
    return box;
}

Box turnedTextBounds(const TextBox& box, double anchorX, double anchorY, double degrees,
                     double worldPerPoint) {
    double r = degrees * std::numbers::pi / 180.0;
    double c = std::cos(r), s = std::sin(r);
    const double xs[4] = {box.left, box.left, box.right, box.right};
    const double ys[4] = {box.bottom, box.top, box.top, box.bottom};
    // Starts inside out, so the first corner replaces all four limits.
    Box out{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 4; ++i) {
        // The corner is turned while still in points, then scaled and moved. At 90 degrees, corner
        // (10, 2) becomes (-2, 10); with scale 2 and anchor (100, 100) it lands on (96, 120).
        double x = anchorX + (xs[i] * c - ys[i] * s) * worldPerPoint;
        double y = anchorY + (xs[i] * s + ys[i] * c) * worldPerPoint;
        out.xMin = std::min(out.xMin, x);
        out.xMax = std::max(out.xMax, x);
        out.yMin = std::min(out.yMin, y);
        out.yMax = std::max(out.yMax, y);
    }
    return out;
}

} // namespace host::carto
