/*
 * Hands a rectangle drag to the installed surface and turns the box it returns into a new
 * envelope; a missing surface and an abandoned drag both give null.
 */
#include "host/framework/ShapeTracker.h"

#include "host/geometry/Geometry.h"

#include <utility>

namespace host::framework {

namespace {
// Whoever installs a surface must take it out again before destroying it, since trackNew calls
// through this pointer.
TrackerSurface* g_surface = nullptr;
}

TrackerSurface* setTrackerSurface(TrackerSurface* surface) {
    return std::exchange(g_surface, surface);
}

ComPtr<IHostEnvelope> HostShapeTracker::trackNew(const ComPtr<IHostDisplay>& display,
                                                 const ComPtr<IHostSymbol>& symbol) {
    host::com::need(display.get());
    if (!g_surface)
        return nullptr;
    // The display and symbol stay alive through the nested loop.
    ComPtr<IHostDisplay> keepDisplay = display;
    ComPtr<IHostSymbol> keepSymbol = symbol;
    auto box = g_surface->track(keepDisplay.get(), keepSymbol.get());
    if (!box)
        return nullptr;
    return host::geometry::newEnvelope(box->xMin, box->yMin, box->xMax, box->yMax);
}

} // namespace host::framework
