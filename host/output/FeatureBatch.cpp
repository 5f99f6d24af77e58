#include "host/output/FeatureBatch.h"

#include "host/carto/codes.h"
#include "host/output/SymbolStyles.h"

#include <algorithm>
#include <cmath>

namespace host::output {

namespace {
// Enough to make a dense page light; small enough that the overlap test stays cheap.
constexpr std::size_t maxBatchedAreas = 256;

bool vectorTarget(cairo_t* cr) {
    switch (cairo_surface_get_type(cairo_get_target(cr))) {
    case CAIRO_SURFACE_TYPE_PDF:
    case CAIRO_SURFACE_TYPE_PS:
    case CAIRO_SURFACE_TYPE_SVG:
        return true;
    default:
        return false;
    }
}
} // namespace

FeatureBatch::FeatureBatch(Painter& painter, cairo_t* cr, IHostSymbol* symbol)
    : painter_(painter), vector_(vectorTarget(cr)) {
    if (!symbol)
        return;
    ComPtr<IHostSymbol> s(symbol);
    if (auto fill = s.as<IHostSimpleFillSymbol>()) {
        fill_.color =
            fill->style() == carto::fillHollow ? Color::none() : colorOf(fill->color().get());
        fill_.outline = lineStyleOf(fill->outline().get());
        line_ = fill_.outline;
        isFill_ = true;
        active_ = true;
    } else if (auto line = s.as<IHostLineSymbol>()) {
        line_ = lineStyleOf(line.get());
        active_ = true;
    }
    const cairo_matrix_t& m = painter_.transform();
    double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    double width = std::max(painter_.pointsToDevice(line_.width), 1.0);
    reach_ = scale > 0 ? width / scale : 0;
}

FeatureBatch::Mode FeatureBatch::modeFor(int dimension) const {
    if (dimension == 2 && isFill_ && !fill_.color.isNull)
        return Mode::fill;
    if (dimension == 1 || dimension == 2)
        return Mode::stroke;
    return Mode::idle;
}

bool FeatureBatch::add(ShapeParts& shape) {
    if (!active_)
        return false;
    Mode mode = modeFor(shape.dimension);
    if (mode == Mode::idle)
        return false;
    bool closed = shape.dimension == 2;
    if (mode != mode_ || closed != closed_)
        flush();
    mode_ = mode;
    closed_ = closed;
    // Areas, and on raster pages lines too, join only while they share no pixel.
    if (mode == Mode::fill || !vector_) {
        Box b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const Ring& r : shape.parts)
            for (const Point& p : r) {
                b.xMin = std::min(b.xMin, p.x);
                b.yMin = std::min(b.yMin, p.y);
                b.xMax = std::max(b.xMax, p.x);
                b.yMax = std::max(b.yMax, p.y);
            }
        b = {b.xMin - reach_, b.yMin - reach_, b.xMax + reach_, b.yMax + reach_};
        bool touches = boxes_.size() >= maxBatchedAreas;
        for (std::size_t i = 0; i < boxes_.size() && !touches; ++i)
            touches = b.xMin <= boxes_[i].xMax && boxes_[i].xMin <= b.xMax &&
                      b.yMin <= boxes_[i].yMax && boxes_[i].yMin <= b.yMax;
        if (touches)
            flush();
        mode_ = mode;
        closed_ = closed;
        boxes_.push_back(b);
    }
    for (Ring& r : shape.parts)
        rings_.push_back(std::move(r));
    return true;
}

void FeatureBatch::flush() {
    if (!rings_.empty()) {
        if (mode_ == Mode::fill)
            painter_.fillPolygon(rings_, fill_);
        else if (closed_)
            painter_.strokePolygon(rings_, line_);
        else
            painter_.strokeLine(rings_, line_);
    }
    rings_.clear();
    boxes_.clear();
    mode_ = Mode::idle;
}

} // namespace host::output
