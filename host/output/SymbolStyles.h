// The map document's symbols as painter styles, and one call that draws a geometry with
// whatever symbol it is given.
#pragma once

#include "host/carto/Symbols.h"
#include "host/output/Painter.h"
#include "host/output/ShapeRings.h"

namespace host::output {

Color colorOf(IHostColor* color);
LineStyle lineStyleOf(IHostLineSymbol* symbol);
MarkerStyle markerStyleOf(IHostMarkerSymbol* symbol);

// Draws the parts with a fill, line or marker symbol as suits both; a polygon given a line
// symbol is outlined, a line given a fill symbol gets the fill's outline. turn (degrees) is
// the map's rotation on the device, so hatch lines keep their angle to the map.
void drawWithSymbol(Painter& painter, const ShapeParts& shape, IHostSymbol* symbol,
                    double turn = 0);

} // namespace host::output
