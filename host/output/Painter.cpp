/*
 * Draws polygons, hatches, lines, markers and text into a cairo context. Points go through
 * transform_ here, not through cairo's matrix, so pen widths, dashes and marker sizes do not scale
 * with the map. A shape is built as a path, styled, and ended by fill or stroke, which pass an
 * estimate of the recorded size to noteRecorded; appendRings counts the ring points for it in
 * pathPoints_. clip also decides whether a raster page can still be replayed in bands.
 */
#include "host/output/Painter.h"

#include "host/output/PageReplay.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace host::output {

namespace {

constexpr double pi = 3.14159265358979323846;

// A recorded drawing operation (cairo's command with its style, source, clip and index entry)
// and each point of its own copy of the path: what a dense map page's recording takes per
// operation, measured on cairo 1.16.
constexpr std::size_t operationBytes = 1024;
constexpr std::size_t pointBytes = 16;

} // namespace

// A dpi that is zero, negative or not a number fails the comparison and becomes 96, which keeps
// the text scale in drawLayout positive.
Painter::Painter(cairo_t* cr, double dpi) : cr_(cr), dpi_(dpi > 0 ? dpi : 96) {
    cairo_matrix_init_identity(&transform_);
}

void Painter::setSource(const Color& c) {
    cairo_set_source_rgb(cr_, c.red, c.green, c.blue);
}

void Painter::setLine(const LineStyle& style) {
    setSource(style.color);
    double w = pointsToDevice(style.width);
    if (w <= 0) {
        // The thinnest line the device shows: one device unit, at least a tenth of a point.
        w = std::max(1.0, pointsToDevice(0.1));
    }
    cairo_set_line_width(cr_, w);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    // Round caps add half a line width at each end of a dash. Butt caps add nothing, so style 1
    // keeps its dashes at 4 widths and its gaps at 2.
    cairo_set_line_cap(cr_, style.dash == 1 || style.dash == 3 ? CAIRO_LINE_CAP_BUTT
                                                               : CAIRO_LINE_CAP_ROUND);
    // Dash lengths in line widths, as printed maps draw them.
    switch (style.dash) {
    case 1: {
        double d[] = {4 * w, 2 * w};
        cairo_set_dash(cr_, d, 2, 0);
        break;
    }
    // A dash of no length shows only its round caps, a dot one line width across: with w = 3, dots
    // 3 units wide start every 6 units.
    case 2: {
        double d[] = {0, 2 * w};
        cairo_set_dash(cr_, d, 2, 0);
        break;
    }
    case 3: {
        double d[] = {4 * w, 2 * w, 0, 2 * w};
        cairo_set_dash(cr_, d, 4, 0);
        break;
    }
    default:
        // Cairo keeps the last dash pattern, so a solid line has to clear it.
        cairo_set_dash(cr_, nullptr, 0, 0);
    }
}

void Painter::appendRings(const std::vector<Ring>& rings, bool close) {
    const cairo_matrix_t& m = transform_;
    // The closing edge counts as one more point: a closed ring of 4 points adds 5.
    for (const Ring& ring : rings)
        pathPoints_ += ring.size() + (close ? 1 : 0);
    for (const Ring& ring : rings) {
        if (ring.empty())
            continue;
        bool first = true;
        for (const Point& p : ring) {
            double x = m.xx * p.x + m.xy * p.y + m.x0;
            double y = m.yx * p.x + m.yy * p.y + m.y0;
            if (first)
                cairo_move_to(cr_, x, y);
            else
                cairo_line_to(cr_, x, y);
            first = false;
        }
        if (close)
            cairo_close_path(cr_);
    }
}

namespace {

// A recording counts as raster because raster pages are recorded first and turned into pixels
// later.
bool rasterTarget(cairo_t* cr) {
    cairo_surface_type_t type = cairo_surface_get_type(cairo_get_target(cr));
    return type == CAIRO_SURFACE_TYPE_IMAGE || type == CAIRO_SURFACE_TYPE_RECORDING;
}

// The current path as a device-space box: one closed sub-path of four corners whose edges
// run along the device axes (to well within cairo's 1/256 pixel).
bool deviceBox(cairo_t* cr, double box[4]) {
    cairo_path_t* path = cairo_copy_path(cr);
    std::vector<Point> corners;
    bool closed = false, ok = path->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; ok && i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        // A second ring is still refused: its opening move is let through after the close, but a
        // line or another close that follows it clears ok. Curves end in the last branch and are
        // refused too.
        if (d.header.type == CAIRO_PATH_CLOSE_PATH) {
            ok = !closed;
            closed = true;
        } else if (d.header.type == CAIRO_PATH_MOVE_TO && closed) {
            // cairo's own move back to the start of the closed sub-path
        } else if (!closed && (d.header.type == CAIRO_PATH_LINE_TO ||
                               (d.header.type == CAIRO_PATH_MOVE_TO && corners.empty()))) {
            double x = path->data[i + 1].point.x, y = path->data[i + 1].point.y;
            cairo_user_to_device(cr, &x, &y);
            corners.push_back({x, y});
        } else {
            ok = false;
        }
    }
    cairo_path_destroy(path);
    constexpr double near = 1e-6;
    auto same = [](double a, double b) { return std::abs(a - b) < near; };
    // A ring may repeat its first corner at the end.
    if (corners.size() == 5 && same(corners[4].x, corners[0].x) &&
        same(corners[4].y, corners[0].y))
        corners.pop_back();
    if (!ok || !closed || corners.size() != 4)
        return false;
    // Each edge runs along x or along y, turning at every corner.
    bool firstAlongX = same(corners[0].y, corners[1].y);
    // For corners (0,0), (10,0), (10,5), (0,5) the first edge runs along x, so edges 0 and 2 must
    // keep y and edges 1 and 3 must keep x. A ring that starts along y swaps the two.
    for (int i = 0; i < 4; ++i) {
        const Point &a = corners[i], &b = corners[(i + 1) % 4];
        bool alongX = (i % 2 == 0) == firstAlongX;
        if (alongX ? !same(a.y, b.y) : !same(a.x, b.x))
            return false;
    }
    // Opposite corners are enough, and min and max make the result independent of the ring's
    // direction.
    box[0] = std::min(corners[0].x, corners[2].x);
    box[1] = std::min(corners[0].y, corners[2].y);
    box[2] = std::max(corners[0].x, corners[2].x);
    box[3] = std::max(corners[0].y, corners[2].y);
    return true;
}

} // namespace

void Painter::clip() {
    // cairo_clip uses up the path, so its points must not be charged to the next operation.
    pathPoints_ = 0;
    // Not raster, or nothing left to show: cairo's own clip.
    if (!rasterTarget(cr_) || !cairo_has_current_point(cr_)) {
        cairo_clip(cr_);
        return;
    }
    double box[4];
    if (!deviceBox(cr_, box)) {
        // Cairo draws a page under such a clip a little differently in bands than whole.
        replayWhole(cr_);
        cairo_clip(cr_);
        return;
    }
    // On whole pixels the clip is a pixel region: cairo keeps its edges wherever the page is
    // cut into bands, and a map's edge stays crisp.
    cairo_matrix_t user;
    // The box is in device units, so the matrix has to be the identity while the rectangle is
    // built. Restoring it afterwards does not move the clip.
    cairo_get_matrix(cr_, &user);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    // The edges are rounded, not the width: 10.4 to 20.6 becomes 10 to 21, and two maps that share
    // an edge still share it.
    double x0 = std::nearbyint(box[0]), y0 = std::nearbyint(box[1]);
    cairo_rectangle(cr_, x0, y0, std::nearbyint(box[2]) - x0, std::nearbyint(box[3]) - y0);
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &user);
}

void Painter::fill(bool preserve) {
    if (preserve)
        cairo_fill_preserve(cr_);
    else
        cairo_fill(cr_);
    counted(preserve);
}

void Painter::stroke() {
    cairo_stroke(cr_);
    counted(false);
}

void Painter::counted(bool keepPath) {
    // Each operation records its own copy of the path, so a path kept for an outline is charged
    // twice: a closed ring of 100 points costs 1024 + 101 * 16 = 2640 bytes for the fill and as
    // much for the stroke.
    noteRecorded(cr_, operationBytes + pathPoints_ * pointBytes);
    if (!keepPath)
        pathPoints_ = 0;
}

void Painter::fillPolygon(const std::vector<Ring>& rings, const FillStyle& style) {
    if (style.color.isNull && style.outline.color.isNull)
        return;
    cairo_new_path(cr_);
    appendRings(rings, true);
    // Even-odd leaves holes open whichever way their rings run.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    if (!style.color.isNull) {
        setSource(style.color);
        if (style.outline.color.isNull) {
            fill();
            return;
        }
        // Keeps the path for the outline, which is stroked afterwards and so lies on top of the
        // fill.
        fill(true);
    }
    setLine(style.outline);
    stroke();
}

void Painter::hatchPolygon(const std::vector<Ring>& rings, const HatchStyle& style) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    appendRings(rings, true);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    double x1, y1, x2, y2;
    // Measured before clip, which uses up the path.
    cairo_path_extents(cr_, &x1, &y1, &x2, &y2);
    clip();
    double sep = pointsToDevice(style.separation);
    // A separation of zero or less would break the division and the stepping below, and an empty
    // box has nothing to hatch.
    if (!style.line.color.isNull && sep > 0 && x2 > x1 && y2 > y1) {
        // Device y runs down, so a counter-clockwise angle turns the other way on screen.
        double a = style.angle * pi / 180;
        // (dx, dy) runs along the lines and (nx, ny) across them: at 45 degrees they are (0.707,
        // -0.707), up to the right, and (0.707, 0.707).
        double dx = std::cos(a), dy = -std::sin(a);
        double nx = -dy, ny = dx;
        double dMin = std::numeric_limits<double>::max(), dMax = -dMin;
        double nMin = dMin, nMax = -dMin;
        // The box's corners give the extremes in both directions: dMin to dMax is how long the
        // lines must be, nMin to nMax where they must lie.
        for (double cx : {x1, x2})
            for (double cy : {y1, y2}) {
                double along = cx * dx + cy * dy, across = cx * nx + cy * ny;
                dMin = std::min(dMin, along);
                dMax = std::max(dMax, along);
                nMin = std::min(nMin, across);
                nMax = std::max(nMax, across);
            }
        setLine(style.line);
        cairo_new_path(cr_);
        // Lines are counted from the device origin, not from the polygon, so hatches of
        // neighbouring polygons meet. With sep 10, offset 3 and nMin to nMax from 25 to 52, k
        // starts at ceil(2.2) = 3 and the lines lie at 33 and 43.
        double shift = std::fmod(pointsToDevice(style.offset), sep);
        for (double k = std::ceil((nMin - shift) / sep); k * sep + shift <= nMax; ++k) {
            double off = k * sep + shift;
            cairo_move_to(cr_, nx * off + dx * dMin, ny * off + dy * dMin);
            cairo_line_to(cr_, nx * off + dx * dMax, ny * off + dy * dMax);
        }
        stroke();
    }
    // Lifts the clip before the outline is drawn, which would otherwise lose its outer half. The
    // path is gone by now, so strokePolygon builds it again.
    cairo_restore(cr_);
    if (!style.outline.color.isNull)
        strokePolygon(rings, style.outline);
}

void Painter::strokeLine(const std::vector<Ring>& parts, const LineStyle& style) {
    if (style.color.isNull)
        return;
    cairo_new_path(cr_);
    // The parts stay open, so their ends get caps and no closing edge.
    appendRings(parts, false);
    setLine(style);
    stroke();
}

void Painter::strokePolygon(const std::vector<Ring>& rings, const LineStyle& style) {
    if (style.color.isNull)
        return;
    cairo_new_path(cr_);
    appendRings(rings, true);
    setLine(style);
    stroke();
}

void Painter::drawMarker(Point at, const MarkerStyle& style) {
    if (style.color.isNull)
        return;
    double x = transform_.xx * at.x + transform_.xy * at.y + transform_.x0;
    double y = transform_.yx * at.x + transform_.yy * at.y + transform_.y0;
    double r = pointsToDevice(style.size) / 2;
    setSource(style.color);
    // Without a fresh path, cairo_arc would draw a line from the old current point to the circle.
    cairo_new_path(cr_);
    switch (style.shape) {
    case MarkerShape::circle:
        cairo_arc(cr_, x, y, r, 0, 2 * pi);
        fill();
        break;
    case MarkerShape::square:
        cairo_rectangle(cr_, x - r, y - r, 2 * r, 2 * r);
        fill();
        break;
    case MarkerShape::diamond:
        cairo_move_to(cr_, x, y - r);
        cairo_line_to(cr_, x + r, y);
        cairo_line_to(cr_, x, y + r);
        cairo_line_to(cr_, x - r, y);
        cairo_close_path(cr_);
        fill();
        break;
    case MarkerShape::cross:
    case MarkerShape::x: {
        // Scaled by the root of one half, the diagonal arms are as long as the upright ones: r =
        // 10 gives offsets of 7.07.
        double c = style.shape == MarkerShape::x ? r * std::sqrt(0.5) : 0;
        double s = style.shape == MarkerShape::x ? c : r;
        // r = 10 gives a width of 2.5, while r = 3 would give 0.75 and is raised to 1.
        cairo_set_line_width(cr_, std::max(1.0, r / 4));
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        if (style.shape == MarkerShape::x) {
            cairo_move_to(cr_, x - c, y - s);
            cairo_line_to(cr_, x + c, y + s);
            cairo_move_to(cr_, x - c, y + s);
            cairo_line_to(cr_, x + c, y - s);
        } else {
            cairo_move_to(cr_, x - r, y);
            cairo_line_to(cr_, x + r, y);
            cairo_move_to(cr_, x, y - r);
            cairo_line_to(cr_, x, y + r);
        }
        stroke();
        break;
    }
    }
}

void Painter::drawLayout(Point anchor, PangoLayout* layout, double left, double top, double angle,
                         const Color& color) {
    if (!layout || color.isNull)
        return;
    double x = transform_.xx * anchor.x + transform_.xy * anchor.y + transform_.x0;
    double y = transform_.yx * anchor.x + transform_.yy * anchor.y + transform_.y0;
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    // With y running down, cairo turns clockwise for positive angles; the minus makes angle
    // counter-clockwise.
    cairo_rotate(cr_, -angle * pi / 180);
    double k = dpi_ / 72.0;
    cairo_scale(cr_, k, k);
    setSource(color);
    // left and top are in points, in the turned frame, with top counted upwards from the anchor.
    // At 144 dpi k is 2, so left 10 and top 12 put the layout's corner 20 units right of and 24
    // above an unturned anchor.
    cairo_move_to(cr_, left, -top);
    pango_cairo_show_layout(cr_, layout);
    noteRecorded(cr_, operationBytes + std::size_t(pango_layout_get_character_count(layout)) * 32);
    cairo_restore(cr_);
}

} // namespace host::output
