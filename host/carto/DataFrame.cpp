// Data frames: layers, the view (extent, scale, rotation, clip), the default graphics layer
// and the standalone tables.
#include "host/carto/CartoInternal.h"
#include "host/geodatabase/Geodatabase.h"

#include <algorithm>
#include <optional>

namespace host::carto {
namespace {

using namespace detail;

using LayerEnum = VectorEnum<IHostLayerEnum, IHostLayer>;
using FeatureEnum = VectorEnum<IHostFeatureEnum, IHostFeature>;

// Depth-first walk that puts a layer before its members. A null filter accepts every layer. The
// filter decides only what is listed, not where the walk goes: a group that lacks the wanted
// interface is left out but still entered, so filtering for feature layers on a group holding A
// and B gives A, B.
void collect(const ComPtr<IHostLayer>& layer, const IID* filter, bool recursive,
             std::vector<ComPtr<IHostLayer>>& out) {
    // Only the success of the query matters; the probe holds the reference it yields and releases
    // it on return.
    ComPtr<IUnknown> probe;
    if (!filter || SUCCEEDED(layer->QueryInterface(*filter, probe.putVoid())))
        out.push_back(layer);
    if (!recursive || !layer.as<IHostGroupLayer>())
        return;
    auto group = layer.as<IHostCompositeLayer>();
    for (int i = 0; i < group->count(); ++i)
        collect(group->layer(i), filter, recursive, out);
}

// One object behind six interfaces. Scale, extent, units and frame size all live in the shared
// transform_, so a change made through one interface shows in the others, while drawn elements
// live in the default graphics layer.
class DataFrame final
    : public Object<IHostDataFrame, IHostActiveView, IHostGraphicsContainer, IHostDataFrameRefresh,
                    IHostDataFrameTables, IDataFrameInternal> {
public:
    // container_ is the graphics layer seen through another interface, and display_ wraps the same
    // transform_ the frame uses. The size is pushed last because it needs transform_; nothing has
    // been fitted yet, so no refit happens.
    DataFrame() {
        graphics_ = createGraphicsLayer();
        container_ = graphics_.as<IHostGraphicsContainer>();
        transform_ = makeObject<ViewTransform>(false);
        display_ = makeObject<ScreenDisplay>(transform_);
        pushFrameSize();
    }

    // IHostDataFrame
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    int layerCount() const override { return int(layers_.size()); }
    ComPtr<IHostLayer> layer(int i) const override { return layerAt(layers_, i, "IHostDataFrame"); }
    // New layers go in at index 0, so the latest addition comes first in layer() and in each walk.
    // Only the added layer itself can supply a missing reference; the members of a group are not
    // asked.
    void addLayer(const ComPtr<IHostLayer>& l) override {
        host::com::need(l.get());
        layers_.insert(layers_.begin(), l);
        if (!reference_)
            if (auto fl = l.as<IFeatureLayer>(); fl && fl->featureClass())
                if (auto ds = fl->featureClass().as<IGeoDataset>())
                    adoptReference(ds->spatialReference());
        // A frame that never had an extent shows its first data.
        if (!transform_->hasExtent()) {
            // A box with just one non-zero side, such as a level line, is enough to fit to. An
            // empty layer or a single point has neither, so the frame stays unfitted and a later
            // layer can still set the view.
            Box b = boxOf(l->extent().get());
            if (b.width() > 0 || b.height() > 0)
                fitTo(b);
        }
    }
    // Matches by object identity, since the caller may hold another interface of the same layer.
    // Only top-level layers are searched, so a layer inside a group gives E_INVALIDARG. The
    // reference and the view stay as they are, even when the layer that supplied them goes.
    void deleteLayer(const ComPtr<IHostLayer>& l) override {
        auto it = std::find_if(layers_.begin(), layers_.end(),
                               [&](auto& x) { return host::com::sameObject(x.get(), l.get()); });
        if (it == layers_.end())
            fail(E_INVALIDARG, "IHostDataFrame", "Layer is not in the frame");
        layers_.erase(it);
    }
    ComPtr<IHostLayerEnum> layers(const ComPtr<IHostUid>& filter, bool recursive) const override {
        // Declared outside the branch because f points at it during the walk below.
        IID iid{};
        const IID* f = nullptr;
        if (filter) {
            iid = filter->guid();
            f = &iid;
        }
        std::vector<ComPtr<IHostLayer>> out;
        for (auto& l : layers_)
            collect(l, f, recursive, out);
        // The enumerator owns its own list, so adding or deleting layers during a walk does not
        // disturb it.
        return makeObject<LayerEnum>(std::move(out));
    }
    // Copied on the way out and on the way in, so a caller editing its geometry cannot change the
    // clip; setting null removes it.
    ComPtr<IHostGeometry> clipGeometry() const override { return copyOf<IHostGeometry>(clip_); }
    void setClipGeometry(const ComPtr<IHostGeometry>& g) override {
        clip_ = g ? copyOf<IHostGeometry>(g) : nullptr;
    }
    double mapScale() const override { return transform_->scaleRatio(); }
    // A scale that differs from the fitted one also ends the automatic refit, because
    // pushFrameSize() then finds the view changed.
    void setMapScale(double scale) override { transform_->setScaleRatio(scale); }
    int mapUnits() const override { return transform_->units(); }
    // The fallback is looked up on each call and not stored, so it follows the layer list.
    ComPtr<IHostSpatialReference> spatialReference() const override {
        if (reference_)
            return reference_;
        // The first layer's until set.
        for (auto& l : layers_)
            if (auto fl = l.as<IFeatureLayer>(); fl && fl->featureClass())
                if (auto ds = fl->featureClass().as<IGeoDataset>())
                    return ds->spatialReference();
        return nullptr;
    }
    // Null drops the frame's own reference and sets the units to 0; spatialReference() then
    // answers from the layers again.
    void setSpatialReference(const ComPtr<IHostSpatialReference>& r) override {
        reference_ = nullptr;
        adoptReference(r);
    }
    ComPtr<IHostLayer> defaultGraphicsLayer() override { return graphics_; }
    ComPtr<IHostFeatureEnum> selectedFeatures() const override {
        std::vector<ComPtr<IHostFeature>> out;
        for (auto& l : layers_) {
            std::vector<ComPtr<IHostLayer>> all;
            collect(l, &IFeatureLayer::iid, true, all);
            for (auto& fl : all) {
                auto sel = fl.as<IHostFeatureSelection>();
                auto cls = fl.as<IFeatureLayer>()->featureClass();
                // A layer whose data is not open has no feature class to fetch from, so its
                // selected ids are skipped.
                if (!sel || !cls)
                    continue;
                for (auto id : sel->selectedIds())
                    out.push_back(cls->feature(std::int32_t(id)));
            }
        }
        return makeObject<FeatureEnum>(std::move(out));
    }
    void clearSelection() override {
        for (auto& l : layers_) {
            std::vector<ComPtr<IHostLayer>> all;
            // Filters on the selection interface, not on feature layers, and needs no feature
            // class, so selections on layers without open data are cleared too.
            collect(l, &IHostFeatureSelection::iid, true, all);
            for (auto& fl : all)
                fl.as<IHostFeatureSelection>()->clear();
        }
    }

    // IHostActiveView
    void refresh() override { log_.refresh(); }
    // The data argument is dropped. A null or empty area is logged as no area, which means the
    // whole view.
    void partialRefresh(int phase, const ComPtr<IUnknown>&,
                        const ComPtr<IHostEnvelope>& area) override {
        log_.partial(phase, area);
    }
    ComPtr<IHostDisplay> screenDisplay() override { return display_; }
    ComPtr<IHostEnvelope> extent() const override { return transform_->visibleBounds(); }
    void setExtent(const ComPtr<IHostEnvelope>& e) override { transform_->setVisibleBounds(e); }
    ComPtr<IHostEnvelope> fullExtent() const override { return envelopeOf(layersBox(layers_)); }
    // A frame is its own focus map. The cast is needed because the returned pointer must be
    // non-const although the method is const.
    ComPtr<IHostDataFrame> focusMap() const override {
        return ComPtr<IHostDataFrame>(const_cast<DataFrame*>(this));
    }
    void contentsChanged() override {}
    ComPtr<IHostGraphicsContainer> graphicsContainer() override { return container_; }
    void output(std::int32_t hdc, double dpi, const DeviceRect& rect,
                const ComPtr<IHostEnvelope>& bounds,
                const ComPtr<IHostTrackCancel>& tracker) override {
        outputView(nullptr, this, hdc, dpi, rect, bounds, tracker);
    }
    int refreshCount() const override { return log_.count(); }
    std::vector<RefreshRecord> partialRefreshes() const override { return log_.records(); }
    void clearRefreshLog() override { log_.clear(); }
    void setRefreshListener(std::function<void(const RefreshRecord&)> l) override {
        log_.setListener(std::move(l));
    }

    // IHostGraphicsContainer: the default graphics layer's own elements.
    void reset() override { container_->reset(); }
    ComPtr<IHostElement> next() override { return container_->next(); }
    void addElement(const ComPtr<IHostElement>& e, int z) override { container_->addElement(e, z); }
    void deleteElement(const ComPtr<IHostElement>& e) override { container_->deleteElement(e); }
    void updateElement(const ComPtr<IHostElement>& e) override { container_->updateElement(e); }
    void deleteAll() override { container_->deleteAll(); }
    std::vector<ComPtr<IHostElement>> elements() const override { return container_->elements(); }

    // IHostDataFrameRefresh
    void refreshFrame() override { ++frameRefreshes_; }
    // Counted apart from log_: refreshFrame() neither raises refreshCount() nor calls the
    // listener, and clearRefreshLog() leaves this count alone.
    int refreshFrameCount() const override { return frameRefreshes_; }

    // IHostDataFrameTables
    void addStandaloneTable(const ComPtr<IHostMapTable>& t) override {
        tables_.push_back(host::com::need(t.get()));
    }
    int standaloneTableCount() const override { return int(tables_.size()); }
    ComPtr<IHostMapTable> standaloneTable(int i) const override {
        if (i < 0 || i >= int(tables_.size()))
            fail(E_INVALIDARG, "IHostDataFrameTables", "Bad table index");
        return tables_[std::size_t(i)];
    }
    // Removes every entry for this table, as adding does not check for duplicates. An unknown
    // table is ignored, unlike in deleteLayer().
    void removeStandaloneTable(const ComPtr<IHostMapTable>& t) override {
        std::erase_if(tables_, [&](auto& x) { return host::com::sameObject(x.get(), t.get()); });
    }

    // IDataFrameInternal
    void setFrameSize(double w, double h) override {
        // A zero or negative side is ignored and the last good size stays.
        if (w > 0 && h > 0) {
            frameSize_ = {w, h};
            pushFrameSize();
        }
    }
    // The size's numbers are kept and read in the new unit, not converted: 4 x 3 goes from inches
    // to 4 x 3 centimetres, or 0.04 x 0.03 m.
    void setPageUnits(int units) override {
        pageUnits_ = units;
        pushFrameSize();
    }
    Size frameSize() const override { return frameSize_; }
    int pageUnits() const override { return pageUnits_; }

private:
    // The comparison must come before setFrameMeters(), which may change the transform. Exact
    // equality is right here because the stored values were read from the same transform, so any
    // difference means the view was moved.
    void pushFrameSize() {
        // A frame often gets its layers before its element gives it a size: until its view
        // is moved, it keeps showing all of its first data whatever its proportions.
        bool refit = fitted_ && fitted_->cx == transform_->centreX() &&
                     fitted_->cy == transform_->centreY() &&
                     fitted_->worldPerPageMeter == transform_->worldPerPageMeter();
        // With the defaults, 4 x 3 inches gives 0.1016 x 0.0762 m, the size the transform itself
        // starts with.
        double m = scaleMetersPerUnit(pageUnits_);
        transform_->setFrameMeters(frameSize_.width * m, frameSize_.height * m);
        if (!refit) {
            // Dropping the fit is lasting: moving the view back to the same place does not bring
            // refitting back.
            fitted_.reset();
            return;
        }
        try {
            fitTo(fitted_->data);
        } catch (const host::Error&) {
            fitted_.reset(); // a size the data cannot fill keeps the view it had
        }
    }
    // The centre and scale are read back after the transform has fitted the box to the frame's
    // proportions, since those are what pushFrameSize() compares. If setting the bounds throws,
    // the earlier fit record is untouched.
    void fitTo(const Box& data) {
        transform_->setVisibleBounds(envelopeOf(data));
        fitted_ = Fit{data, transform_->centreX(), transform_->centreY(),
                      transform_->worldPerPageMeter()};
    }
    // A factor of 0 makes setUnits() fall back to the unit's standard one. The view's centre and
    // world units per page metre are not converted, so the reported scale shifts with the units:
    // 1000 per page metre reads as 1000 in metres but 304.8 in feet of 0.3048 m.
    void adoptReference(const ComPtr<IHostSpatialReference>& r) {
        reference_ = r;
        double factor = 0;
        if (r)
            if (auto unit = r->linearUnit())
                factor = unit->metersPerUnit();
        transform_->setUnits(r ? r->mapUnits() : 0, factor);
    }

    std::string name_ = "Layers";
    std::vector<ComPtr<IHostLayer>> layers_;
    ComPtr<IHostLayer> graphics_;
    ComPtr<IHostGraphicsContainer> container_;
    ComPtr<ViewTransform> transform_;
    ComPtr<ScreenDisplay> display_;
    ComPtr<IHostGeometry> clip_;
    ComPtr<IHostSpatialReference> reference_;
    std::vector<ComPtr<IHostMapTable>> tables_;
    RefreshLog log_;
    int frameRefreshes_ = 0;
    Size frameSize_{4, 3};
    int pageUnits_ = host::geometry::unitInches;
    // The data the view was fitted to, and the view that fit gave.
    struct Fit {
        Box data;
        double cx, cy, worldPerPageMeter;
    };
    // Empty before the first fit and again once a size or unit change finds the view moved.
    std::optional<Fit> fitted_;
};

// Plain holder pairing a table with its own name and display field; the table is null until set,
// and the name is not taken from it.
class MapTable final : public Object<IHostMapTable> {
public:
    ComPtr<IHostTable> table() const override { return table_; }
    void setTable(const ComPtr<IHostTable>& t) override { table_ = t; }
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    std::string displayField() const override { return displayField_; }
    void setDisplayField(const std::string& v) override { displayField_ = v; }

private:
    ComPtr<IHostTable> table_;
    std::string name_, displayField_;
};

} // namespace

// The frame inherits from several interfaces, so the cast picks the IHostDataFrame base
// explicitly. The temporary from makeObject lives until the end of the expression, by which time
// the returned pointer has its own reference.
ComPtr<IHostDataFrame> HostDataFrame::create() {
    return ComPtr<IHostDataFrame>(static_cast<IHostDataFrame*>(makeObject<DataFrame>().get()));
}
ComPtr<IHostMapTable> HostMapTable::create() {
    return makeObject<MapTable>();
}

} // namespace host::carto
