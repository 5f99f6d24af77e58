/*
 * Draws page layouts and data frames into a cairo context. Both entry points clip to the device
 * rectangle, paint it white and hand over to a Drawing, which lives for one call and holds the
 * painter, the cancel tracker and the selected features awaiting their highlight. A layout goes
 * element by element through drawElement, which calls drawMap for a map frame; drawDataFrame goes
 * there directly. A map draws its layers first, then the frame's graphics, then the highlights.
 */
#include "host/output/LayoutRenderer.h"

#include "host/output/FeatureBatch.h"
#include "host/com/Error.h"
#include "host/com/Variant.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/output/DeviceContexts.h"
#include "host/output/SymbolStyles.h"

#include <algorithm>
#include <cmath>

namespace host::output {

namespace {

constexpr double pi = 3.14159265358979323846;

// Used to turn a scale per page unit into one per inch. At 118.11 device units per centimetre,
// 118.11 / (1 / 2.54) gives about 300 per inch.
double inchesPerUnit(int units) {
    switch (units) {
    case geometry::unitPoints:
        return 1.0 / 72.0;
    case geometry::unitFeet:
        return 12.0;
    case geometry::unitYards:
        return 36.0;
    case geometry::unitMillimeters:
        return 1.0 / 25.4;
    case geometry::unitCentimeters:
        return 1.0 / 2.54;
    case geometry::unitDecimeters:
        return 10.0 / 2.54;
    case geometry::unitMeters:
        return 100.0 / 2.54;
    default: // inches, and pages without units
        return 1.0;
    }
}

// A null tracker means that the drawing cannot be cancelled.
bool cancelled(IHostTrackCancel* tracker) {
    return tracker && tracker->cancelled();
}

// Selected features keep their shapes until the highlight pass, after the frame graphics.
struct Highlight {
    ShapeParts shape;
    ComPtr<IHostSymbol> symbol; // null: the default highlight
};

// One map drawn into a device rectangle.
struct MapView {
    cairo_matrix_t toDevice; // map units to device
    double x0, y0, x1, y1;   // the device rectangle
    double rotation = 0;     // degrees
    carto::Box queryBox;     // map units the rectangle shows (rotation included)
};

// Fits a map extent into a device rectangle and returns the matrix for it, with the box of map
// units to search. Given bounds replace the display's visible extent, but the rotation still comes
// from the display. Corners must come ordered, x0 below x1 and y0 below y1, because the scale is
// taken from their differences.
MapView mapView(IHostDataFrame* frame, double x0, double y0, double x1, double y1,
                const std::optional<carto::Box>& bounds) {
    auto view = ComPtr<IHostDataFrame>(frame).as<IHostActiveView>();
    com::need(view.get());
    auto transform = com::need(view->screenDisplay().get())->displayTransform();
    com::need(transform.get());
    double cx, cy, w, h;
    if (bounds) {
        cx = (bounds->xMin + bounds->xMax) / 2;
        cy = (bounds->yMin + bounds->yMax) / 2;
        w = bounds->width();
        h = bounds->height();
    } else {
        auto visible = transform->visibleBounds();
        cx = (visible->xMin() + visible->xMax()) / 2;
        cy = (visible->yMin() + visible->yMax()) / 2;
        w = visible->width();
        h = visible->height();
    }
    MapView m{};
    m.x0 = x0;
    m.y0 = y0;
    m.x1 = x1;
    m.y1 = y1;
    m.rotation = transform->rotation();
    // The negated tests refuse NaN as well as zero and negative sizes.
    if (!(w > 0) || !(h > 0))
        throw host::Error(E_INVALIDARG, "HostLayoutRenderer", "The map has no extent");
    // The visible rectangle has the frame's proportions; the smaller factor keeps all of it.
    double k = std::min((x1 - x0) / w, (y1 - y0) / h);
    // device = centre + flip(y) * turn(R) * (p - c): map direction a lands at a + R.
    cairo_matrix_t m1, turn, scale, move;
    cairo_matrix_init_translate(&m1, -cx, -cy);
    cairo_matrix_init_rotate(&turn, m.rotation * pi / 180);
    // Map y grows upwards and device y downwards, hence the negative factor. A 200 by 100 extent
    // in a 400 by 300 rectangle gets k = min(2, 3) = 2: it covers 400 by 200, centred, and the 50
    // left above and below show the map around it.
    cairo_matrix_init_scale(&scale, k, -k);
    cairo_matrix_init_translate(&move, (x0 + x1) / 2, (y0 + y1) / 2);
    // cairo_matrix_multiply applies its first operand first, so the steps run centre to origin,
    // turn, scale, move. Turning before the flip makes a positive angle counter-clockwise on the
    // page.
    cairo_matrix_multiply(&m.toDevice, &m1, &turn);
    cairo_matrix_multiply(&m.toDevice, &m.toDevice, &scale);
    cairo_matrix_multiply(&m.toDevice, &m.toDevice, &move);
    cairo_matrix_t back = m.toDevice;
    cairo_matrix_invert(&back);
    // Starts inside out so that the first corner sets all four sides. All four corners are needed
    // once the map is turned: at 45 degrees and k = 1, a 100 by 100 rectangle needs a box about
    // 141 on a side.
    m.queryBox = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (double dx : {x0, x1})
        for (double dy : {y0, y1}) {
            double x = dx, y = dy;
            cairo_matrix_transform_point(&back, &x, &y);
            m.queryBox.xMin = std::min(m.queryBox.xMin, x);
            m.queryBox.xMax = std::max(m.queryBox.xMax, x);
            m.queryBox.yMin = std::min(m.queryBox.yMin, y);
            m.queryBox.yMax = std::max(m.queryBox.yMax, y);
        }
    return m;
}

class Drawing {
public:
    Drawing(cairo_t* cr, double devicePerInch, IHostTrackCancel* tracker)
        : cr_(cr), painter_(cr, devicePerInch), tracker_(tracker) {}

    Painter& painter() { return painter_; }

    void drawElement(IHostElement* element, double turn);
    void drawMap(IHostDataFrame* frame, const MapView& view);

private:
    void drawText(IHostElement* element, IHostTextElement* text, double turn);
    void drawLayer(IHostLayer* layer, const MapView& view);
    void drawFeatures(IHostLayer* layer, IFeatureLayer* features, const MapView& view);
    void drawContainer(IHostGraphicsContainer* container, double turn);
    void drawHighlights(double turn);

    // The context the painter was built on; drawMap saves, restores and builds clip paths on it
    // directly.
    cairo_t* cr_;
    Painter painter_;
    IHostTrackCancel* tracker_;
    // Filled by drawFeatures and emptied at the end of drawMap, so one frame's selection is not
    // drawn again in the next frame on the page.
    std::vector<Highlight> highlights_;
};

// Draws nothing when the geometry is not a point, or when the point or the text is empty. The
// turn, in degrees, adds to the element's own angle, so a frame's texts follow the map's rotation.
void Drawing::drawText(IHostElement* element, IHostTextElement* text, double turn) {
    auto anchor = element->geometry().as<IHostPoint>();
    if (!anchor || anchor->isEmpty())
        return;
    std::string value = text->text();
    if (value.empty())
        return;
    drawTextWithSymbol(painter_, {anchor->x(), anchor->y()}, value, text->symbol().get(),
                       text->angle() + turn);
}

// Tries the element kinds in a fixed order, and the first match decides how it is drawn. The turn
// is 0 for elements on the page and the map's rotation for a frame's own graphics; it is passed on
// to group members, texts and fill symbols.
void Drawing::drawElement(IHostElement* element, double turn) {
    if (!element || cancelled(tracker_))
        return;
    ComPtr<IHostElement> e(element);
    if (auto group = e.as<IHostGroupElement>()) {
        for (int i = 0; i < group->elementCount(); ++i)
            drawElement(group->element(i).get(), turn);
        return;
    }
    if (auto frameElement = e.as<IHostDataFrameElement>()) {
        auto frame = frameElement->dataFrame();
        auto shape = e->geometry();
        if (!shape || shape->isEmpty())
            return;
        auto env = shape->envelope();
        // Page y points up, so yMax is the top edge and goes with y0. The min and max below order
        // the corners again after the transform, as mapView needs.
        double x0 = env->xMin(), y0 = env->yMax(), x1 = env->xMax(), y1 = env->yMin();
        const cairo_matrix_t& page = painter_.transform();
        cairo_matrix_transform_point(&page, &x0, &y0);
        cairo_matrix_transform_point(&page, &x1, &y1);
        if (frame)
            drawMap(frame.get(), mapView(frame.get(), std::min(x0, x1), std::min(y0, y1),
                                         std::max(x0, x1), std::max(y0, y1), std::nullopt));
        // Drawn after the map so that the border lies over it. The geometry is in page units,
        // which works because drawMap has put the page transform back.
        auto framed = e.as<IHostFrameElement>();
        if (framed && framed->border())
            painter_.strokePolygon(partsOf(shape.get()).parts, {Color::rgb(0, 0, 0), 0.5});
        return;
    }
    if (auto text = e.as<IHostTextElement>()) {
        drawText(e.get(), text.get(), turn);
        return;
    }
    auto shape = e->geometry();
    if (!shape)
        return;
    ShapeParts parts = partsOf(shape.get());
    if (auto fill = e.as<IHostFillShapeElement>()) {
        drawWithSymbol(painter_, parts, fill->symbol().get(), turn);
    } else if (auto line = e.as<IHostLineElement>()) {
        drawWithSymbol(painter_, parts, line->symbol().get());
    } else if (auto marker = e.as<IHostMarkerElement>()) {
        drawWithSymbol(painter_, parts, marker->symbol().get());
    } else if (e.as<IHostDataGraphElement>()) {
        // A graph shows its box and its two axes.
        painter_.strokePolygon(parts.parts, {Color::rgb(0, 0, 0), 0.5});
        auto env = shape->envelope();
        // The axes sit in from the box by a tenth of its shorter side: 5 units for a box of 80 by
        // 50. The line runs down the y axis to the origin, then along the x axis.
        double inset = std::min(env->width(), env->height()) * 0.1;
        double ox = env->xMin() + inset, oy = env->yMin() + inset;
        painter_.strokeLine({{{ox, env->yMax() - inset}, {ox, oy}, {env->xMax() - inset, oy}}},
                            {Color::rgb(0, 0, 0), 1});
    }
}

// Null is accepted because callers pass on the result of an interface query that may have failed.
void Drawing::drawContainer(IHostGraphicsContainer* container, double turn) {
    if (!container)
        return;
    for (auto& element : container->elements())
        drawElement(element.get(), turn);
}

// Draws a layer in one pass over its cursor, with shapes going through a batch where possible.
// Labels are collected and drawn after the last shape, so that no later feature of the layer
// covers them. Selected shapes are drawn here as usual and also put aside in highlights_.
void Drawing::drawFeatures(IHostLayer* layer, IFeatureLayer* features, const MapView& view) {
    auto featureClass = features->featureClass();
    if (!featureClass)
        return;
    ComPtr<IHostLayer> l(layer);
    ComPtr<IHostSymbol> symbol;
    auto display = l.as<IHostFeatureLayerDisplay>();
    // Just a simple renderer supplies a symbol; with another kind, the defaults by shape type
    // below apply.
    if (display)
        if (auto simple = display->renderer().as<IHostSimpleRenderer>())
            symbol = simple->symbol();
    if (!symbol) {
        // A layer without a renderer still shows its features.
        switch (featureClass->shapeType()) {
        case geometry::geometryPolygon:
            symbol = carto::HostSimpleFillSymbol::create();
            break;
        case geometry::geometryPolyline:
            symbol = carto::HostSimpleLineSymbol::create();
            break;
        default:
            symbol = carto::HostSimpleMarkerSymbol::create();
        }
    }
    std::vector<std::int64_t> selected;
    ComPtr<IHostSymbol> selectionSymbol;
    if (auto selection = l.as<IHostFeatureSelection>()) {
        // Looked up with binary_search below, so the ids must be in ascending order.
        selected = selection->selectedIds();
        if (selection->useSelectionSymbol())
            selectionSymbol = selection->selectionSymbol();
    }
    // Stays -1 while labels are off, and the loop then skips the label work.
    int labelField = -1;
    ComPtr<IHostTextSymbol> labelSymbol;
    if (display && display->displayLabels()) {
        labelField = featureClass->findField(display->labelField());
        labelSymbol = display->labelSymbol();
    }

    auto filter = geodatabase::createSpatialFilter();
    // The box encloses the turned view, so features outside the visible rectangle can be found
    // too; the clip set in drawMap cuts them off.
    filter->setGeometry(geometry::newEnvelope(view.queryBox.xMin, view.queryBox.yMin,
                                              view.queryBox.xMax, view.queryBox.yMax)
                            .get());
    filter->setGeometryField(featureClass->shapeFieldName());
    filter->setSpatialRel(geometry::spatialRelIntersects);
    auto cursor = features->search(filter, true);
    if (!cursor)
        return;
    struct Label {
        Point at;
        std::string text;
    };
    std::vector<Label> labels;
    FeatureBatch batch(painter_, cr_, symbol.get());
    // Counts features for the cancel test, which comes up at the 64th, the 128th and so on. A
    // cancel there returns before any of this layer's labels are drawn.
    int n = 0;
    while (auto feature = cursor->nextFeature()) {
        // Polled every few features: cheap, and a cancel still stops a big layer quickly.
        if ((++n & 63) == 0 && cancelled(tracker_))
            return;
        // A stored feature gives its shape's binary form, so no geometry object is built
        // only to be drawn; the object is made when a label needs it.
        ComPtr<IHostGeometry> shape;
        ShapeParts parts;
        std::vector<std::uint8_t> wkb;
        if (auto stored = feature.as<IHostFeatureShapeWkb>())
            wkb = stored->shapeWkb();
        if (!wkb.empty()) {
            parts = partsFromWkb(wkb.data(), wkb.size());
        } else {
            // Without stored bytes the geometry object supplies the parts, and a feature that has
            // no shape either is passed over, label included.
            shape = feature->shape();
            if (!shape)
                continue;
            parts = partsOf(shape.get());
        }
        // A selected feature keeps its parts for its highlight.
        bool isSelected =
            !selected.empty() && feature->hasOID() &&
            std::binary_search(selected.begin(), selected.end(), std::int64_t(feature->oid()));
        // A selected feature never enters the batch, and one that add() refuses is drawn singly.
        // Flushing first keeps the cursor's order, so overlapping features stack as if each were
        // drawn alone.
        if (isSelected || !batch.add(parts)) {
            batch.flush(); // the features before it are drawn first
            drawWithSymbol(painter_, parts, symbol.get(), view.rotation);
        }
        if (labelField >= 0) {
            std::string text;
            com::Variant value = feature->value(labelField);
            if (!value.isNull() && value.vt() != VT_EMPTY) {
                try {
                    text = value.toText();
                } catch (const host::Error&) {
                    // A value without a text form gets no label.
                }
            }
            if (!text.empty()) {
                Point at;
                // Point shapes are labelled at their first point, straight from the parts. Other
                // shapes need the geometry object, which is fetched here if the parts came from
                // stored bytes.
                if (parts.points.empty() && !shape)
                    shape = feature->shape();
                if (!parts.points.empty()) {
                    at = parts.points.front();
                } else if (auto area = shape.as<IHostArea>()) {
                    auto p = area->labelPoint();
                    at = {p->x(), p->y()};
                } else if (auto curve = shape.as<IHostCurve>()) {
                    auto p = curve->queryPoint(0, 0.5, true);
                    at = {p->x(), p->y()};
                }
                labels.push_back({at, std::move(text)});
            }
        }
        // Has to stay after the label code, which still reads the points that are moved away here.
        // A null selection symbol selects the default highlight.
        if (isSelected)
            highlights_.push_back({std::move(parts), selectionSymbol});
    }
    // Shapes still waiting in the batch must be drawn before the labels, which belong on top.
    batch.flush();
    for (const Label& label : labels)
        drawTextWithSymbol(painter_, label.at, label.text, labelSymbol.get(), view.rotation);
}

// Visibility is tested before going into a composite layer, so hiding a group hides its members
// whatever their own setting.
void Drawing::drawLayer(IHostLayer* layer, const MapView& view) {
    if (!layer || !layer->visible() || cancelled(tracker_))
        return;
    ComPtr<IHostLayer> l(layer);
    if (auto features = l.as<IFeatureLayer>()) {
        drawFeatures(layer, features.get(), view);
        return;
    }
    // Runs backwards so that layer 0 is drawn last and lies on top: three layers are drawn as 2,
    // 1, 0.
    if (auto group = l.as<IHostCompositeLayer>())
        for (int i = group->count() - 1; i >= 0; --i)
            drawLayer(group->layer(i).get(), view);
}

// Features without a symbol of their own get a cyan marker when they are points, and a cyan line
// of width 2 otherwise.
void Drawing::drawHighlights(double turn) {
    auto line = carto::HostSimpleLineSymbol::create();
    line->setColor(carto::HostRgbColor::create(0, 255, 255));
    line->setWidth(2);
    auto marker = carto::HostSimpleMarkerSymbol::create();
    marker->setColor(carto::HostRgbColor::create(0, 255, 255));
    for (const Highlight& h : highlights_) {
        if (h.symbol)
            drawWithSymbol(painter_, h.shape, h.symbol.get(), turn);
        else if (h.shape.dimension == 0)
            drawWithSymbol(painter_, h.shape, marker.get());
        else
            drawWithSymbol(painter_, h.shape, line.get());
    }
    highlights_.clear();
}

// Uses two nested clips. The outer one, the device rectangle, holds for the whole map; the inner
// one adds the clip geometry and holds for the layers alone, so graphics and highlights may reach
// past the clip geometry but not past the frame.
void Drawing::drawMap(IHostDataFrame* frame, const MapView& view) {
    // A copy, because the painter's transform is replaced below and the page's must be put back at
    // the end.
    cairo_matrix_t page = painter_.transform();
    cairo_save(cr_);
    // Cairo's save does not set the current path aside, so a leftover path would become part of
    // the clip.
    cairo_new_path(cr_);
    cairo_rectangle(cr_, view.x0, view.y0, view.x1 - view.x0, view.y1 - view.y0);
    painter_.clip();
    painter_.setTransform(view.toDevice);

    // Layers: clipped to the clip geometry as well.
    cairo_save(cr_);
    if (auto clip = frame->clipGeometry()) {
        ShapeParts parts = partsOf(clip.get());
        cairo_new_path(cr_);
        if (parts.dimension == 2)
            painter_.appendRings(parts.parts, true);
        // With the even-odd rule an inner ring cuts a hole whichever way it runs. The restore
        // after the layers resets the rule together with the clip.
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        painter_.clip(); // an empty or non-area clip shows nothing
    }
    for (int i = frame->layerCount() - 1; i >= 0; --i)
        drawLayer(frame->layer(i).get(), view);
    cairo_restore(cr_);

    // The frame's own graphics (a mask, say), then its visible annotation groups.
    if (auto graphics = frame->defaultGraphicsLayer()) {
        drawContainer(graphics.as<IHostGraphicsContainer>().get(), view.rotation);
        if (auto groups = graphics.as<IHostCompositeLayer>())
            for (int i = 0; i < groups->count(); ++i) {
                auto group = groups->layer(i);
                if (group && group->visible())
                    drawContainer(group.as<IHostGraphicsContainer>().get(), view.rotation);
            }
    }
    drawHighlights(view.rotation);
    cairo_restore(cr_);
    // The painter's transform is put back separately from cairo's state, so that elements after
    // this frame land in page units again.
    painter_.setTransform(page);
}

} // namespace

// A handle that the lookup refuses gives null instead of an exception, so callers must test the
// result.
cairo_t* HostLayoutRenderer::deviceContext(std::int32_t hdc) {
    try {
        return output::deviceContext(std::uint32_t(hdc)).cairo;
    } catch (const host::Error&) {
        return nullptr;
    }
}

// Maps the page bounds, or the whole page when none are given, onto the device rectangle. The two
// axes are scaled separately, so the bounds fill the rectangle even when the proportions differ;
// symbol sizes follow the horizontal scale.
void HostLayoutRenderer::drawLayout(IHostPageLayout* layout, cairo_t* cr, double dpi,
                                    const carto::DeviceRect& deviceRect,
                                    const std::optional<carto::Box>& pageBounds,
                                    IHostTrackCancel* tracker) {
    com::need(layout);
    com::need(cr);
    auto page = com::need(layout->page().get());
    carto::Size size = page->querySize();
    carto::Box shown = pageBounds ? *pageBounds : carto::Box{0, 0, size.width, size.height};
    double dw = deviceRect.right - deviceRect.left, dh = deviceRect.bottom - deviceRect.top;
    if (!(shown.width() > 0) || !(shown.height() > 0) || !(dw > 0) || !(dh > 0))
        throw host::Error(E_INVALIDARG, "HostLayoutRenderer", "Nothing to draw into");
    double sx = dw / shown.width(), sy = dh / shown.height();
    // Symbol sizes follow the page, not the dpi given: a page scaled onto a smaller sheet
    // shrinks its lines and texts with it (for an export both agree).
    double perInch = sx / inchesPerUnit(page->units());
    (void)dpi;

    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, deviceRect.left, deviceRect.top, dw, dh);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    Drawing drawing(cr, perInch, tracker);
    cairo_matrix_t toDevice;
    // Flips y so that the top of the shown area meets the top of the rectangle. For a page of 20
    // by 30 on 400 by 600 at the origin, both factors are 20: page y 30 lands at -600 + 600 = 0
    // and page y 0 at 600.
    cairo_matrix_init(&toDevice, sx, 0, 0, -sy, deviceRect.left - shown.xMin * sx,
                      deviceRect.top + shown.yMax * sy);
    drawing.painter().setTransform(toDevice);
    if (auto container = ComPtr<IHostPageLayout>(layout).as<IHostGraphicsContainer>())
        for (auto& element : container->elements()) {
            if (cancelled(tracker))
                break;
            drawing.drawElement(element.get(), 0);
        }
    // A cancelled run leaves the loop by break and still gets here, so the caller's clip and
    // source colour come back.
    cairo_restore(cr);
}

// Draws one map without a page around it. There are no page units to take a scale from, so symbol
// sizes follow the dpi given, or 96 when it is not positive. Without bounds the display's visible
// extent is shown.
void HostLayoutRenderer::drawDataFrame(IHostDataFrame* frame, cairo_t* cr, double dpi,
                                       const carto::DeviceRect& deviceRect,
                                       const std::optional<carto::Box>& bounds,
                                       IHostTrackCancel* tracker) {
    com::need(frame);
    com::need(cr);
    double dw = deviceRect.right - deviceRect.left, dh = deviceRect.bottom - deviceRect.top;
    if (!(dw > 0) || !(dh > 0))
        throw host::Error(E_INVALIDARG, "HostLayoutRenderer", "Nothing to draw into");
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, deviceRect.left, deviceRect.top, dw, dh);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    Drawing drawing(cr, dpi > 0 ? dpi : 96, tracker);
    drawing.drawMap(frame, mapView(frame, deviceRect.left, deviceRect.top, deviceRect.right,
                                   deviceRect.bottom, bounds));
    cairo_restore(cr);
}

HostLayoutRenderer& layoutRenderer() {
    // One shared instance, built on first use and kept until the program ends, so its address can
    // be handed out.
    static HostLayoutRenderer renderer;
    return renderer;
}

} // namespace host::output
