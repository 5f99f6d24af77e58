// Host map document interfaces: document, data frames, layers, layout, elements, symbols,
// displays and the variant stream. The identifiers named by the model's binary signatures
// are fixed; the others are ours, generated once.
//
// The area's public face: this header (the headers it includes), and TextMetrics.h for
// drawing texts as their bounds measure them. CartoInternal.h is the area's own.
#pragma once

#include "host/carto/ActiveView.h"
#include "host/carto/AnnotationConverter.h"
#include "host/carto/Display.h"
#include "host/carto/Document.h"
#include "host/carto/Elements.h"
#include "host/carto/Graphics.h"
#include "host/carto/Layers.h"
#include "host/carto/Map.h"
#include "host/carto/Printer.h"
#include "host/carto/Render.h"
#include "host/carto/Symbols.h"
#include "host/carto/VariantStream.h"
#include "host/carto/codes.h"
