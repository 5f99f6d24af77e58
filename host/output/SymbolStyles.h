// The map document's symbols as painter styles, one call that draws a geometry with
// whatever symbol it is given, and one that draws a text with a text symbol.
#pragma once

#include "host/carto/Symbols.h"
#include "host/output/Painter.h"
#include "host/output/ShapeRings.h"

#include <string>

namespace host::output {

Color colorOf(IHostColor* color);
LineStyle lineStyleOf(IHostLineSymbol* symbol);
MarkerStyle markerStyleOf(IHostMarkerSymbol* symbol);

// Draws the parts with a fill, line or marker symbol as suits both; a polygon given a line
// symbol is outlined, a line given a fill symbol gets the fill's outline. turn (degrees) is
// the map's rotation on the device, so hatch lines keep their angle to the map.
void drawWithSymbol(Painter& painter, const ShapeParts& shape, IHostSymbol* symbol,
                    double turn = 0);

// Draws text at the anchor in the symbol's font, colour, alignment and offsets, turned by
// the symbol's angle plus turn (degrees, counter-clockwise). It is laid out by
// carto::createTextLayout and placed by carto::textBox, so the drawing matches the bounds
// and label boxes the document computes.
void drawTextWithSymbol(Painter& painter, Point anchor, const std::string& text,
                        IHostTextSymbol* symbol, double turn = 0);

} // namespace host::output
