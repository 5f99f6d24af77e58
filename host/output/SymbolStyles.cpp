/*
 * Translates the map document's symbols into the painter's plain styles and draws with them.
 * drawWithSymbol finds out which kind of symbol it has by asking for its interfaces, then picks
 * the painter call from that kind and the shape's dimension. Text goes through the carto layout
 * and box functions instead. Nothing is kept between calls, so a symbol's current properties count
 * each time.
 */
#include "host/output/SymbolStyles.h"

#include "host/carto/TextMetrics.h"
#include "host/carto/codes.h"

namespace host::output {

// Alpha only decides between colour and no colour: 0 or less gives none, and any higher value
// gives the full colour without its alpha.
Color colorOf(IHostColor* color) {
    carto::Rgba c = carto::rgbaOf(color);
    if (c.alpha <= 0)
        return Color::none();
    return {c.red, c.green, c.blue, false};
}

// A null symbol gives a line without colour or width, so a fill without an outline needs no
// special case.
LineStyle lineStyleOf(IHostLineSymbol* symbol) {
    if (!symbol)
        return {Color::none(), 0};
    LineStyle style{colorOf(symbol->color().get()), symbol->width(), 0};
    // Only simple line symbols have a style; others stay with dash 0, as do the styles not listed
    // below.
    if (auto simple = ComPtr<IHostLineSymbol>(symbol).as<IHostSimpleLineSymbol>()) {
        switch (simple->style()) {
        case carto::lineNull:
            style.color = Color::none();
            break;
        case carto::lineDash:
            style.dash = 1;
            break;
        case carto::lineDot:
            style.dash = 2;
            break;
        case carto::lineDashDot:
            style.dash = 3;
            break;
        default:
            break;
        }
    }
    return style;
}

// A null symbol gives MarkerStyle's defaults; a marker that is not a simple one takes its colour
// and size but keeps the default shape.
MarkerStyle markerStyleOf(IHostMarkerSymbol* symbol) {
    MarkerStyle style;
    if (!symbol)
        return style;
    style.color = colorOf(symbol->color().get());
    style.size = symbol->size();
    if (auto simple = ComPtr<IHostMarkerSymbol>(symbol).as<IHostSimpleMarkerSymbol>()) {
        switch (simple->style()) {
        case carto::markerSquare:
            style.shape = MarkerShape::square;
            break;
        case carto::markerCross:
            style.shape = MarkerShape::cross;
            break;
        case carto::markerX:
            style.shape = MarkerShape::x;
            break;
        case carto::markerDiamond:
            style.shape = MarkerShape::diamond;
            break;
        default:
            style.shape = MarkerShape::circle;
        }
    }
    return style;
}

namespace {

// Expects a fill that is not null. turn matters only for hatch lines.
void fillWith(Painter& painter, const std::vector<Ring>& rings, IHostFillSymbol* fill,
              double turn) {
    LineStyle outline = lineStyleOf(fill->outline().get());
    Color color = colorOf(fill->color().get());
    ComPtr<IHostFillSymbol> f(fill);
    // Hollow removes the interior only; the outline is still drawn.
    if (auto simple = f.as<IHostSimpleFillSymbol>())
        if (simple->style() == carto::fillHollow)
            color = Color::none();
    if (auto hatch = f.as<IHostLineFillSymbol>()) {
        // A line fill has no background: its colour is the colour of its lines, so the
        // map shows between them.
        HatchStyle h;
        // Hatch lines at 45 degrees on a map turned by 30 are drawn at 75 on the device.
        h.angle = hatch->angle() + turn;
        h.separation = hatch->separation();
        h.offset = hatch->offset();
        h.line = lineStyleOf(hatch->lineSymbol().get());
        // The fill's colour wins over the line symbol's own, which is used only when the fill has
        // none.
        if (!color.isNull)
            h.line.color = color;
        h.outline = outline;
        painter.hatchPolygon(rings, h);
        return;
    }
    painter.fillPolygon(rings, {color, outline});
}

} // namespace

// The first matching interface decides, in the order fill, line, marker. Points given a fill or
// line symbol draw nothing.
void drawWithSymbol(Painter& painter, const ShapeParts& shape, IHostSymbol* symbol, double turn) {
    if (!symbol || shape.dimension < 0)
        return;
    ComPtr<IHostSymbol> s(symbol);
    if (auto fill = s.as<IHostFillSymbol>()) {
        if (shape.dimension == 2)
            fillWith(painter, shape.parts, fill.get(), turn);
        else if (shape.dimension == 1)
            painter.strokeLine(shape.parts, lineStyleOf(fill->outline().get()));
        return;
    }
    if (auto line = s.as<IHostLineSymbol>()) {
        if (shape.dimension == 2)
            painter.strokePolygon(shape.parts, lineStyleOf(line.get()));
        else if (shape.dimension == 1)
            painter.strokeLine(shape.parts, lineStyleOf(line.get()));
        return;
    }
    if (auto marker = s.as<IHostMarkerSymbol>()) {
        // The style is worked out once, since it is the same for all vertices.
        MarkerStyle m = markerStyleOf(marker.get());
        for (const Point& p : shape.points)
            painter.drawMarker(p, m);
        // Lines and areas given a marker show it at each vertex.
        if (shape.dimension > 0)
            for (const Ring& r : shape.parts)
                for (const Point& p : r)
                    painter.drawMarker(p, m);
    }
}

// A null symbol is allowed: the angle is then turn alone and the colour is Color's default.
void drawTextWithSymbol(Painter& painter, Point anchor, const std::string& text,
                        IHostTextSymbol* symbol, double turn) {
    if (text.empty())
        return;
    PangoLayout* layout = carto::createTextLayout(text, symbol);
    // Measured from the same text and symbol as the layout, so that box and layout agree; its left
    // and top place the layout relative to the anchor.
    carto::TextBox box = carto::textBox(text, symbol);
    // A symbol angle of 15 with a turn of 30 draws the text at 45 degrees.
    double angle = (symbol ? symbol->angle() : 0) + turn;
    Color color = symbol ? colorOf(symbol->color().get()) : Color{};
    painter.drawLayout(anchor, layout, box.left, box.top, angle, color);
    // The layout is a GObject reference held here, so it is released once the painter has drawn
    // it.
    g_object_unref(layout);
}

} // namespace host::output
