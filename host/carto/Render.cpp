// IHostActiveView::output goes through the renderer the output library installs.
#include "host/carto/CartoInternal.h"

namespace host::carto {
namespace {
// A plain pointer in a single slot: a later setRenderer replaces the earlier one, and the renderer
// has to be taken out before it is destroyed.
LayoutRenderer* installed = nullptr;
}

void setRenderer(LayoutRenderer* r) {
    installed = r;
}
LayoutRenderer* renderer() {
    return installed;
}

namespace detail {

// The layout decides: when it is set the frame is ignored, so a data frame's view has to pass a
// null layout. Each check throws before anything is drawn.
void outputView(IHostPageLayout* layout, IHostDataFrame* frame, std::int32_t hdc, double dpi,
                const DeviceRect& rect, const ComPtr<IHostEnvelope>& bounds,
                const ComPtr<IHostTrackCancel>& tracker) {
    if (!installed)
        fail(E_FAIL, "IHostActiveView", "No renderer is installed");
    if (!(dpi > 0))
        fail(E_INVALIDARG, "IHostActiveView", "The resolution must be positive");
    cairo_t* cr = installed->deviceContext(hdc);
    if (!cr)
        fail(E_INVALIDARG, "IHostActiveView", "Unknown device context");
    std::optional<Box> part;
    // Missing and empty bounds both leave part unset, which the renderer takes as no restriction.
    if (bounds && !bounds->isEmpty())
        part = Box{bounds->xMin(), bounds->yMin(), bounds->xMax(), bounds->yMax()};
    if (layout)
        installed->drawLayout(layout, cr, dpi, rect, part, tracker.get());
    else
        installed->drawDataFrame(frame, cr, dpi, rect, part, tracker.get());
}

} // namespace detail

namespace {
// A flag that stays set once cancelled, so a tracker used again needs reset() first.
class CancelTracker final : public detail::Object<IHostTrackCancel> {
public:
    bool cancelled() const override { return cancelled_; }
    void cancel() override { cancelled_ = true; }
    void reset() override { cancelled_ = false; }

private:
    bool cancelled_ = false;
};
} // namespace

ComPtr<IHostTrackCancel> HostCancelTracker::create() {
    return makeObject<CancelTracker>();
}

} // namespace host::carto
