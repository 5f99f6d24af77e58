// The display transformation. A view is a centre, world units per metre of paper and a
// turn; the visible extent follows from the frame's size, so fitting an extent, setting a
// scale and turning never fight each other and no state can hold a NaN.
#include "host/carto/CartoInternal.h"

#include <cmath>
#include <numbers>

namespace host::carto::detail {
namespace {
constexpr double metersPerInch = 0.0254;
constexpr double metersPerPoint = 0.0254 / 72.0;

bool finite(double v) {
    return std::isfinite(v);
}
} // namespace

// A view whose visible extent, in doubles, still has room: neither a point nor endless.
bool ViewTransform::sound(double cx, double cy, double wppm) const {
    if (!finite(cx) || !finite(cy) || !(wppm > 0) || !finite(wppm))
        return false;
    double w = wppm * frameWidth_ / 2, h = wppm * frameHeight_ / 2;
    return finite(cx - w) && finite(cx + w) && finite(cy - h) && finite(cy + h) &&
           cx - w < cx + w && cy - h < cy + h;
}

Box ViewTransform::visibleBox() const {
    double w = worldPerPageMeter_ * frameWidth_ / 2, h = worldPerPageMeter_ * frameHeight_ / 2;
    return {cx_ - w, cy_ - h, cx_ + w, cy_ + h};
}

ComPtr<IHostEnvelope> ViewTransform::visibleBounds() const {
    return envelopeOf(visibleBox());
}

void ViewTransform::setVisibleBounds(const ComPtr<IHostEnvelope>& extent) {
    if (!extent || extent->isEmpty())
        fail(E_INVALIDARG, "IHostDisplayTransform", "The extent is empty");
    double w = extent->width(), h = extent->height();
    double cx = (extent->xMin() + extent->xMax()) / 2, cy = (extent->yMin() + extent->yMax()) / 2;
    if (!finite(w) || !finite(h) || !finite(cx) || !finite(cy) || w < 0 || h < 0 ||
        (w == 0 && h == 0))
        fail(E_INVALIDARG, "IHostDisplayTransform", "The extent is empty");
    // The side that needs more room decides, so the whole extent stays visible.
    double wppm = std::max(w / frameWidth_, h / frameHeight_);
    if (!sound(cx, cy, wppm))
        fail(E_INVALIDARG, "IHostDisplayTransform", "The extent is empty");
    cx_ = cx;
    cy_ = cy;
    worldPerPageMeter_ = wppm;
    hasExtent_ = true;
}

void ViewTransform::setCentreAndWorldPerPageMeter(double cx, double cy, double wppm) {
    if (!sound(cx, cy, wppm))
        fail(E_INVALIDARG, "IHostDisplayTransform", "Invalid view");
    cx_ = cx;
    cy_ = cy;
    worldPerPageMeter_ = wppm;
    hasExtent_ = true;
}

void ViewTransform::setRotation(double degrees) {
    if (!finite(degrees))
        fail(E_INVALIDARG, "IHostDisplayTransform", "Invalid rotation");
    rotation_ = degrees;
}

void ViewTransform::setScaleRatio(double scale) {
    if (!(scale > 0) || !finite(scale))
        fail(E_INVALIDARG, "IHostDisplayTransform", "The map scale must be positive");
    // A scale whose extent rounds to a point (or overflows) is refused as well.
    if (!sound(cx_, cy_, scale / metersPerUnit_))
        fail(E_INVALIDARG, "IHostDisplayTransform", "The map scale is out of range");
    worldPerPageMeter_ = scale / metersPerUnit_;
    hasExtent_ = true;
}

void ViewTransform::setFrameMeters(double width, double height) {
    if (width > 0 && height > 0 && finite(width) && finite(height)) {
        frameWidth_ = width;
        frameHeight_ = height;
    }
}

DeviceRect ViewTransform::deviceFrame() const {
    return {0, 0, std::int32_t(std::lround(frameWidth_ / metersPerInch * dpi_)),
            std::int32_t(std::lround(frameHeight_ / metersPerInch * dpi_))};
}

PagePoint ViewTransform::toDevice(double x, double y) const {
    double r = rotation_ * std::numbers::pi / 180.0;
    double dx = x - cx_, dy = y - cy_;
    double tx = dx * std::cos(r) - dy * std::sin(r), ty = dx * std::sin(r) + dy * std::cos(r);
    double worldPerPixel = worldPerPageMeter_ * metersPerInch / dpi_;
    auto frame = deviceFrame();
    return {frame.right / 2.0 + tx / worldPerPixel, frame.bottom / 2.0 - ty / worldPerPixel};
}

PagePoint ViewTransform::fromDevice(double px, double py) const {
    double r = -rotation_ * std::numbers::pi / 180.0;
    double worldPerPixel = worldPerPageMeter_ * metersPerInch / dpi_;
    auto frame = deviceFrame();
    double tx = (px - frame.right / 2.0) * worldPerPixel,
           ty = (frame.bottom / 2.0 - py) * worldPerPixel;
    return {cx_ + tx * std::cos(r) - ty * std::sin(r), cy_ + tx * std::sin(r) + ty * std::cos(r)};
}

double ViewTransform::worldPerPoint() const {
    // On paper a point is a point whatever the zoom; in a map it follows the scale.
    if (paper_)
        return metersPerPoint / metersPerUnit_;
    return worldPerPageMeter_ * metersPerPoint;
}

} // namespace host::carto::detail
