// Draws symbols into a cairo context on plain parameters: fills, hatches, lines, markers and
// text layouts (texts are laid out by host/carto's text metrics, see drawTextWithSymbol).
// Geometry arrives in "world" units (page or map units) and goes through one affine
// world-to-device transform; symbol sizes are in points and scale with the device's
// resolution, so a line of 1 pt is as wide on a 96 dpi PNG as on a PDF.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <vector>

namespace host::output {

struct Color {
    double red = 0, green = 0, blue = 0; // 0..1
    bool isNull = false;                 // a null colour draws nothing (hollow fill)

    static Color rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, false}; }
    static Color none() { return {0, 0, 0, true}; }
};

struct LineStyle {
    Color color;
    double width = 1; // points; 0 draws the thinnest line the device shows
    int dash = 0;     // 0 solid, 1 dash, 2 dot, 3 dash-dot
};

struct FillStyle {
    Color color;
    LineStyle outline{Color::none(), 0};
};

struct HatchStyle {
    double angle = 0;      // degrees, counter-clockwise from east
    double separation = 6; // points between lines
    double offset = 0;     // points the lines are shifted across their direction
    LineStyle line;
    LineStyle outline{Color::none(), 0};
};

enum class MarkerShape { circle, square, cross, x, diamond };

struct MarkerStyle {
    Color color;
    double size = 8; // points
    MarkerShape shape = MarkerShape::circle;
};

struct Point {
    double x = 0, y = 0;
};
using Ring = std::vector<Point>;

class Painter {
public:
    // dpi: device pixels per inch of the context's user space.
    Painter(cairo_t* cr, double dpi);

    // World to device: device = m * world. Default: identity.
    void setTransform(const cairo_matrix_t& worldToDevice) { transform_ = worldToDevice; }
    const cairo_matrix_t& transform() const { return transform_; }
    double dpi() const { return dpi_; }
    double pointsToDevice(double points) const { return points * dpi_ / 72.0; }

    void fillPolygon(const std::vector<Ring>& rings, const FillStyle& style);
    void hatchPolygon(const std::vector<Ring>& rings, const HatchStyle& style);
    void strokeLine(const std::vector<Ring>& parts, const LineStyle& style);
    // An outline of a polygon's rings (closed).
    void strokePolygon(const std::vector<Ring>& rings, const LineStyle& style);
    void drawMarker(Point at, const MarkerStyle& style);
    // A text laid out by the caller (points-based Pango layout) whose top-left corner lies
    // at (left, top) points from the anchor, y up, turned by angle degrees about it.
    void drawLayout(Point anchor, PangoLayout* layout, double left, double top, double angle,
                    const Color& color);

    // Adds rings to the current path in device space (for clipping).
    void appendRings(const std::vector<Ring>& rings, bool close);
    // Clips to the current path (and clears it), as cairo_clip does. On a raster target a
    // path that is a rectangle in device space clips to whole pixels, as a map frame's
    // edge there does; any other shape marks the page to be turned into pixels whole (see
    // PageReplay.h).
    void clip();

private:
    void setSource(const Color& c);
    void setLine(const LineStyle& style);
    // cairo_fill, cairo_fill_preserve and cairo_stroke, each counted as one operation of the
    // page with the points of its path (see noteRecorded).
    void fill(bool preserve = false);
    void stroke();
    void counted(bool keepPath);

    cairo_t* cr_;
    double dpi_;
    cairo_matrix_t transform_;
    std::size_t pathPoints_ = 0; // points appendRings put into the current path
};

} // namespace host::output
