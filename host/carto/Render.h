// The drawing hook: the output library draws layouts and data frames; the map document
// only calls it from IHostActiveView::output, so carto does not depend on output.
#pragma once

#include "host/carto/Forward.h"

#include <cairo.h>

#include <optional>

struct IHostPageLayout;
struct IHostDataFrame;
struct IHostTrackCancel;

namespace host::carto {

class LayoutRenderer {
public:
    virtual ~LayoutRenderer() = default;
    // The surface behind a device-context id; null when unknown or finished.
    virtual cairo_t* deviceContext(std::int32_t hdc) = 0;
    // pageBounds (page units) absent: the whole page into deviceRect.
    virtual void drawLayout(IHostPageLayout* layout, cairo_t* cr, double dpi,
                            const DeviceRect& deviceRect, const std::optional<Box>& pageBounds,
                            IHostTrackCancel* tracker) = 0;
    // A data frame alone at its extent, scale, rotation and clip; bounds in map units.
    virtual void drawDataFrame(IHostDataFrame* frame, cairo_t* cr, double dpi,
                               const DeviceRect& deviceRect, const std::optional<Box>& bounds,
                               IHostTrackCancel* tracker) = 0;
};

// Installed once by the output library; null removes it. Not owned.
void setRenderer(LayoutRenderer* renderer);
LayoutRenderer* renderer();

} // namespace host::carto
