// Text extents from Pango, laid out exactly as the output library draws them, so bounds,
// refresh areas and labels agree with what is on the page.
#pragma once

#include "host/carto/Symbols.h"

#include <pango/pango.h>

#include <string>

namespace host::carto {

// A text's box relative to its anchor, in points, y up, before any turn.
struct TextBox {
    double left = 0, bottom = 0, right = 0, top = 0;
    double baseline = 0; // y of the first line's baseline relative to the anchor
};

// The font description a text symbol asks for (family, size in points, weight, style).
PangoFontDescription* fontDescription(IHostTextSymbol* symbol); // free with
                                                                // pango_font_description_free
// A layout of the text in symbol's font on a 72-dpi context (one unit a point) without
// hinting or rounded glyph positions, so it scales exactly; unref with g_object_unref.
// Draw this same layout (pango_cairo_show_layout on a context scaled to points) so what
// is drawn matches the bounds.
PangoLayout* createTextLayout(const std::string& text, IHostTextSymbol* symbol);
// Where the text lies around its anchor, alignment and offsets applied.
TextBox textBox(const std::string& text, IHostTextSymbol* symbol);

// The box's four corners turned by degrees (counter-clockwise) about the anchor and moved
// there, with sizes scaled from points to world units; the envelope of the result.
Box turnedTextBounds(const TextBox& box, double anchorX, double anchorY, double degrees,
                     double worldPerPoint);

} // namespace host::carto
