#include "host/output/FeatureBatch.h"

#include "host/carto/codes.h"
#include "host/output/SymbolStyles.h"

#include <algorithm>
#include <cmath>

namespace host::output {

namespace {
// Enough to make a dense page light; small enough that the overlap test stays cheap.
constexpr std::size_t maxBatchedAreas = 256;
// Raster pages: paths open at a time, and features a path; few enough that finding a
// feature its path stays cheap.
constexpr std::size_t maxPaths = 8;
constexpr std::size_t maxFeaturesPerPath = 64;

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
// A clip cairo keeps as whole pixels, or none: under any other clip, how cairo applies it
// depends on the extents of what is drawn, so joining features would change pixels.
bool clipOnWholePixels(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        double x[] = {r.x, r.x + r.width}, y[] = {r.y, r.y + r.height};
        for (int k = 0; k < 2; ++k) {
            cairo_user_to_device(cr, &x[k], &y[k]);
            whole = whole && x[k] == std::nearbyint(x[k]) && y[k] == std::nearbyint(y[k]);
        }
    }
    cairo_rectangle_list_destroy(list);
    return whole;
}

} // namespace

FeatureBatch::FeatureBatch(Painter& painter, cairo_t* cr, IHostSymbol* symbol)
    : painter_(painter), vector_(vectorTarget(cr)) {
    if (!symbol || (!vector_ && !clipOnWholePixels(cr)))
        return;
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    clip_ = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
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
    deviceReach_ = width;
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
    if (!vector_) {
        addRaster(shape);
        return true;
    }
    if (mode == Mode::fill) {
        // Vector: areas join only while their boxes do not touch.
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

void FeatureBatch::addRaster(ShapeParts& shape) {
    // Cairo works out each pixel row from the edges in that row alone, and takes a faster
    // way for a path made only of level and upright edges. So a feature joins only a path
    // of its own kind that it shares no pixel row with, and a path drawn after every earlier
    // feature it shares pixels with: the pixels stay those of drawing each feature alone, in
    // order.
    const cairo_matrix_t& m = painter_.transform();
    Box box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool upright = true;
    for (const Ring& r : shape.parts) {
        double px = 0, py = 0;
        for (std::size_t i = 0; i < r.size(); ++i) {
            // On cairo's grid of 1/256 pixel.
            double x = std::nearbyint((m.xx * r[i].x + m.xy * r[i].y + m.x0) * 256);
            double y = std::nearbyint((m.yx * r[i].x + m.yy * r[i].y + m.y0) * 256);
            box.xMin = std::min(box.xMin, x / 256);
            box.yMin = std::min(box.yMin, y / 256);
            box.xMax = std::max(box.xMax, x / 256);
            box.yMax = std::max(box.yMax, y / 256);
            if (i > 0)
                upright = upright && (x == px || y == py);
            px = x;
            py = y;
        }
    }
    box = {std::floor(box.xMin - deviceReach_) - 1, std::floor(box.yMin - deviceReach_) - 3,
           std::ceil(box.xMax + deviceReach_) + 1, std::ceil(box.yMax + deviceReach_) + 3};
    auto rowsMeet = [](const Box& a, const Box& b) { return a.yMin <= b.yMax && b.yMin <= a.yMax; };
    auto meet = [&](const Box& a, const Box& b) {
        return rowsMeet(a, b) && a.xMin <= b.xMax && b.xMin <= a.xMax;
    };
    // The last path holding a feature this one shares pixels with.
    std::size_t after = 0;
    for (std::size_t p = paths_.size(); p-- > 0 && after == 0;)
        for (const Box& b : paths_[p].boxes)
            if (meet(box, b)) {
                after = p + 1;
                break;
            }
    // A feature reaching past the clip is cut by it, which cairo does differently for a
    // longer path: it keeps a path of its own.
    bool solo = box.xMin < clip_.xMin || box.yMin < clip_.yMin || box.xMax > clip_.xMax ||
                box.yMax > clip_.yMax;
    std::size_t into = paths_.size();
    for (std::size_t p = after; !solo && p < paths_.size() && into == paths_.size(); ++p) {
        const RasterPath& path = paths_[p];
        if (path.solo || path.upright != upright || path.boxes.size() >= maxFeaturesPerPath)
            continue;
        bool free = true;
        for (const Box& b : path.boxes)
            if (rowsMeet(box, b)) {
                free = false;
                break;
            }
        if (free)
            into = p;
    }
    if (into == paths_.size()) {
        if (paths_.size() >= maxPaths) {
            drawPaths();
            into = 0;
        }
        paths_.emplace_back();
        paths_.back().upright = upright;
        paths_.back().solo = solo;
    }
    RasterPath& path = paths_[into];
    path.boxes.push_back(box);
    for (Ring& r : shape.parts)
        path.rings.push_back(std::move(r));
}

void FeatureBatch::draw(std::vector<Ring>& rings) {
    if (rings.empty())
        return;
    if (mode_ == Mode::fill)
        painter_.fillPolygon(rings, fill_);
    else if (closed_)
        painter_.strokePolygon(rings, line_);
    else
        painter_.strokeLine(rings, line_);
    rings.clear();
}

void FeatureBatch::drawPaths() {
    for (RasterPath& path : paths_)
        draw(path.rings);
    paths_.clear();
}

void FeatureBatch::flush() {
    draw(rings_);
    drawPaths();
    boxes_.clear();
    mode_ = Mode::idle;
}

} // namespace host::output
