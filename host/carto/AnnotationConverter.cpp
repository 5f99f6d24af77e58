// Turns a feature layer's labels into an annotation group: one map-unit text per labelled
// feature in the frame's current extent, whether the layer shows its labels or not.
#include "host/carto/CartoInternal.h"
#include "host/geodatabase/Geodatabase.h"

namespace host::carto {
namespace {

using namespace detail;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;

// Setup stores the frame, scope and cancel tracker, addFeatureLayer queues layers with their group
// names, and convertLabels works through the queue in order. Each layer gets a group, and each
// feature with a usable label value and shape gets a text in it. The anchor and alignment of that
// text, held in this struct, come from placementOf, which chooses them by geometry type. Setup has
// to come before convertLabels, which fails without a frame.
struct Placement {
    ComPtr<IHostPoint> anchor;
    int horizontal = alignCenter;
    int vertical = alignMiddle;
};

// Polygons at a point inside, lines at their middle, points beside themselves.
std::optional<Placement> placementOf(const ComPtr<IHostGeometry>& shape, double worldPerPoint,
                                     double size) {
    // No placement means no label: the caller skips the feature and goes on.
    if (!shape || shape->isEmpty())
        return std::nullopt;
    switch (shape->geometryType()) {
    case geo::geometryPolygon:
        return Placement{shape.as<IHostArea>()->labelPoint(), alignCenter, alignMiddle};
    case geo::geometryPolyline:
        // The 0.5 is a share of the length, so the anchor lies halfway along the line, and bottom
        // alignment puts the text above it.
        return Placement{shape.as<IHostCurve>()->queryPoint(geo::extensionNone, 0.5, true),
                         alignCenter, alignBottom};
    case geo::geometryPoint: {
        auto p = shape.as<IHostPoint>();
        // Half the text size, turned from points into map units. A size of 10 at 2 map units per
        // point gives 10, so a point at (100, 200) anchors its label at (110, 210), up and to the
        // right of the point.
        double d = size / 2 * worldPerPoint;
        return Placement{geo::newPoint(p->x() + d, p->y() + d), alignLeft, alignBottom};
    }
    default:
        return std::nullopt;
    }
}

class AnnotationConverter final : public Object<IHostAnnotationConverter> {
public:
    void setup(const ComPtr<IHostDataFrame>& frame, int storage, int scope, bool unplaced,
               const ComPtr<IHostTrackCancel>& tracker, const ComPtr<IUnknown>&) override {
        frame_ = host::com::need(frame.get());
        if (storage != annotationStorageDefaultGraphicsLayer)
            fail(E_INVALIDARG, "IHostAnnotationConverter",
                 "Annotation is stored in the frame's default graphics layer only");
        scope_ = scope;
        unplaced_ = unplaced;
        tracker_ = tracker;
    }
    void addFeatureLayer(const ComPtr<IFeatureLayer>& layer, const std::string& groupName,
                         const ComPtr<IUnknown>&, const ComPtr<IUnknown>&, bool, bool, bool, bool,
                         bool, const std::string&) override {
        jobs_.push_back({host::com::need(layer.get()), groupName});
    }
    void convertLabels() override {
        if (!frame_)
            fail(E_POINTER, "IHostAnnotationConverter", "Object not set");
        auto view = frame_.as<IHostActiveView>();
        // Read once before the loop, so the labels of one run share the same scale.
        double worldPerPoint = view->screenDisplay()->displayTransform()->worldPerPoint();
        auto groups = frame_->defaultGraphicsLayer().as<IHostAnnotationGroups>();
        for (auto& job : jobs_) {
            auto display = job.layer.as<IHostFeatureLayerDisplay>();
            auto cls = job.layer->featureClass();
            if (!cls)
                fail(E_POINTER, "IHostAnnotationConverter", "The layer has no data");
            // Both checks come before addGroup, so a layer that fails leaves no empty group
            // behind. Groups made for earlier layers stay.
            int field = cls->findField(display->labelField());
            if (field < 0)
                fail(E_INVALIDARG, "IHostAnnotationConverter", "The label field is missing");
            auto group = groups->addGroup(job.groupName);
            group.as<IHostAnnotationGroup>()->setAssociatedLayer(job.layer.as<IHostLayer>());
            auto container = group.as<IHostGraphicsContainer>();

            // Stays null for any other scope, and the search then runs without a spatial limit.
            ComPtr<IHostQueryFilter> filter;
            if (scope_ == annotationScopeCurrentExtent) {
                auto spatial = gdb::createSpatialFilter();
                spatial->setGeometry(view->extent().get());
                spatial->setGeometryField(cls->shapeFieldName());
                // Intersecting is enough, so a feature partly inside the extent is labelled even
                // if its anchor falls outside.
                spatial->setSpatialRel(geo::spatialRelIntersects);
                filter = spatial;
            }
            auto symbol = display->labelSymbol();
            auto cursor = job.layer->search(filter, false);
            while (auto feature = cursor->nextFeature()) {
                // Cancelling ends the whole run, not just this layer; texts already added remain.
                if (tracker_ && tracker_->cancelled())
                    return;
                auto value = feature->value(field);
                if (value.isNull() || value.isEmpty())
                    continue;
                // Without collision tests every label finds its place, so unplaced ones
                // need no keeping.
                auto place = placementOf(feature->shape(), worldPerPoint, symbol->size());
                if (!place)
                    continue;
                // The element copies the symbol, so the layer's one copy is re-aligned for
                // each label.
                symbol->setHorizontalAlignment(place->horizontal);
                symbol->setVerticalAlignment(place->vertical);
                auto text = HostTextElement::create();
                text.as<IHostTextElement>()->setText(value.toText());
                text.as<IHostTextElement>()->setSymbol(symbol);
                text->setGeometry(place->anchor);
                // The anchor is in map units, so the text keeps its place on the map when the view
                // moves.
                container->addElement(text, 0);
            }
        }
    }

private:
    struct Job {
        ComPtr<IFeatureLayer> layer;
        std::string groupName;
    };
    ComPtr<IHostDataFrame> frame_;
    int scope_ = annotationScopeCurrentExtent;
    bool unplaced_ = true;
    ComPtr<IHostTrackCancel> tracker_;
    std::vector<Job> jobs_;
};

} // namespace

ComPtr<IHostAnnotationConverter> HostAnnotationConverter::create() {
    return makeObject<AnnotationConverter>();
}

} // namespace host::carto
