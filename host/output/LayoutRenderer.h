// Draws page layouts and data frames into cairo contexts: the one drawing of a page that
// every exporter, printer and view shares.
#pragma once

#include "host/carto/Carto.h"

namespace host::output {

class HostLayoutRenderer final : public carto::LayoutRenderer {
public:
    cairo_t* deviceContext(std::int32_t hdc) override;
    // White page, then the layout's elements in container order: map frames with their
    // layers (clipped to the frame and the clip geometry), frame graphics, visible
    // annotation groups and selected features; texts, shapes, markers, group elements.
    void drawLayout(IHostPageLayout* layout, cairo_t* cr, double dpi,
                    const carto::DeviceRect& deviceRect,
                    const std::optional<carto::Box>& pageBounds,
                    IHostTrackCancel* tracker) override;
    void drawDataFrame(IHostDataFrame* frame, cairo_t* cr, double dpi,
                       const carto::DeviceRect& deviceRect, const std::optional<carto::Box>& bounds,
                       IHostTrackCancel* tracker) override;
};

// The renderer the map document calls (installed by install()).
HostLayoutRenderer& layoutRenderer();

} // namespace host::output
