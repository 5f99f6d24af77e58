// Dense pages: the features of one layer drawn with one simple symbol go out as a few paths
// instead of one path each, which makes a vector file and its writing much lighter, and a
// raster page's recording (one operation a path, not one a feature) much smaller while it
// waits to be turned into pixels. Only where the page looks the same: on vector pages lines
// and outlines always (same opaque colour, dashes restart on every sub-path either way);
// filled areas, with their outlines, only while their boxes, widened by the outline, do not
// touch (one even-odd path would cut holes where they overlap, and a later fill would no
// longer cover an earlier outline). On raster pages the pixels stay exactly those of
// drawing feature by feature: features join a path only where they share no pixel row with
// it, and never ahead of an earlier feature they share pixels with.
#pragma once

#include "host/carto/Symbols.h"
#include "host/output/Painter.h"
#include "host/output/ShapeRings.h"

#include <vector>

namespace host::output {

class FeatureBatch {
public:
    // Idle (add refuses) unless the symbol is a simple fill or line symbol.
    FeatureBatch(Painter& painter, cairo_t* cr, IHostSymbol* symbol);
    FeatureBatch(const FeatureBatch&) = delete;
    FeatureBatch& operator=(const FeatureBatch&) = delete;

    // Takes the feature into the batch (drawing what came before when it cannot join);
    // false when the caller must draw it itself.
    bool add(ShapeParts& shape);
    // Draws what is batched.
    void flush();

private:
    struct Box {
        double xMin, yMin, xMax, yMax;
    };
    struct RasterPath {
        bool upright = false; // only level and upright edges
        bool solo = false;    // reaches past the clip: joined by none
        std::vector<Box> boxes;
        std::vector<Ring> rings;
    };
    enum class Mode { idle, fill, stroke };
    Mode modeFor(int dimension) const;
    void addRaster(ShapeParts& shape);
    void draw(std::vector<Ring>& rings);
    void drawPaths();

    Painter& painter_;
    bool vector_;
    bool active_ = false;
    bool isFill_ = false;
    FillStyle fill_;
    LineStyle line_;
    Mode mode_ = Mode::idle;
    bool closed_ = false;
    std::vector<Ring> rings_;
    std::vector<Box> boxes_;
    std::vector<RasterPath> paths_; // raster: in the order they are drawn
    Box clip_{};                    // raster: the clip's extents in device pixels
    double reach_ = 0;              // the outline's width in world units, as a margin
    double deviceReach_ = 0;        // the same in device units
};

} // namespace host::output
