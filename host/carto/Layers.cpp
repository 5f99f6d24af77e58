// Feature layers and group layers.
#include "host/carto/CartoInternal.h"
#include "host/geodatabase/Geodatabase.h"

#include <algorithm>
#include <set>

namespace host::carto {
namespace {

using namespace detail;
namespace gdb = host::geodatabase;

// Implements layers that show a feature class and layers that group other layers. A feature layer
// shares its class object, and keeps beside it the renderer, label settings and a selection stored
// as object ids. Setting the class comes first in practice: it resets the selection and unresolved
// source and fills in a missing name and renderer, the latter with a default symbol chosen by
// shape type. Searching and selecting then run against that class and fail while none is set.
ComPtr<IHostSymbol> defaultSymbolFor(int shapeType) {
    if (shapeType == gdb::GeometryTypePolygon)
        return HostSimpleFillSymbol::create();
    if (shapeType == gdb::GeometryTypePolyline)
        return HostSimpleLineSymbol::create();
    return HostSimpleMarkerSymbol::create();
}

class FeatureLayer final : public Object<IHostLayer, IFeatureLayer, IHostFeatureLayerDisplay,
                                         IHostFeatureSelection, IFeatureLayerSource> {
public:
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    bool visible() const override { return visible_; }
    void setVisible(bool v) override { visible_ = v; }
    ComPtr<IHostEnvelope> extent() const override {
        // Falls through to a new envelope when the class is no geodataset or reports no extent, so
        // callers get an object either way.
        if (auto ds = class_.as<IGeoDataset>())
            if (auto e = ds->extent())
                return e;
        return host::geometry::newEnvelope();
    }

    ComPtr<IHostFeatureClass> featureClass() const override { return class_; }
    // Selected ids mean something only within the class they came from, so they are dropped with
    // it, even when the same class is set again. A null class stops after the clearing and leaves
    // name and renderer alone.
    void setFeatureClass(const ComPtr<IHostFeatureClass>& c) override {
        class_ = c;
        selected_.clear();
        unresolved_.clear();
        if (!c)
            return;
        // Name and renderer are filled only when missing, so values set before the class are kept.
        if (name_.empty())
            if (auto ds = c.as<IHostDataset>())
                name_ = ds->name();
        if (!renderer_) {
            auto r = HostSimpleRenderer::create();
            r->setSymbol(defaultSymbolFor(c->shapeType()));
            renderer_ = r;
        }
    }
    // Searches the whole class; the layer's selection does not narrow the result.
    ComPtr<IHostFeatureCursor> search(const ComPtr<IHostQueryFilter>& filter,
                                      bool recycling) const override {
        return needClass()->search(filter.get(), recycling);
    }

    ComPtr<IHostFeatureRenderer> renderer() const override { return renderer_; }
    void setRenderer(const ComPtr<IHostFeatureRenderer>& r) override { renderer_ = r; }
    bool displayLabels() const override { return displayLabels_; }
    void setDisplayLabels(bool v) override { displayLabels_ = v; }
    std::string labelField() const override {
        // An optional tells "not chosen yet" from "chosen as empty": after setLabelField("") the
        // result stays empty and no text field is looked for.
        if (labelField_ || !class_)
            return labelField_.value_or("");
        // The first text field until one is chosen.
        auto fields = class_->fields();
        for (std::int32_t i = 0; i < fields->fieldCount(); ++i)
            if (fields->field(i)->type() == gdb::FieldTypeString)
                return fields->field(i)->name();
        return "";
    }
    void setLabelField(const std::string& v) override { labelField_ = v; }
    ComPtr<IHostTextSymbol> labelSymbol() const override {
        return copyOf<IHostTextSymbol>(labelSymbol_);
    }
    void setLabelSymbol(const ComPtr<IHostTextSymbol>& s) override {
        // Null brings back a default text symbol, so labelSymbol_ always holds an object to copy.
        labelSymbol_ = s ? copyOf<IHostTextSymbol>(s) : HostTextSymbol::create();
    }

    void clear() override { selected_.clear(); }
    // Collects the matching ids first, then combines them with the selection. With 1, 2, 3
    // selected and 2, 3, 5 found, selectNew leaves 2, 3, 5; selectAdd 1, 2, 3, 5; selectSubtract
    // 1; and selectAnd 2, 3. With justOne, found holds at most the first match, so selectAnd keeps
    // at most one id.
    void selectFeatures(const ComPtr<IHostQueryFilter>& filter, int method, bool justOne) override {
        std::set<std::int64_t> found;
        auto cursor = needClass()->search(filter.get(), false);
        while (auto f = cursor->nextFeature()) {
            found.insert(f->oid());
            if (justOne)
                break;
        }
        switch (method) {
        case selectNew:
            // Nothing found means an empty selection, not an unchanged one.
            selected_ = std::move(found);
            break;
        case selectAdd:
            selected_.insert(found.begin(), found.end());
            break;
        case selectSubtract:
            for (auto id : found)
                selected_.erase(id);
            break;
        case selectAnd: {
            std::set<std::int64_t> both;
            // set_intersection needs both ranges sorted, which std::set guarantees.
            std::set_intersection(selected_.begin(), selected_.end(), found.begin(), found.end(),
                                  std::inserter(both, both.begin()));
            selected_ = std::move(both);
            break;
        }
        default:
            // Reached only after the search has run, but selected_ is still untouched.
            fail(E_INVALIDARG, "IHostFeatureSelection", "Invalid selection method");
        }
    }
    // Builds a new set from the ids on each call. Later changes to the layer's selection do not
    // reach a set handed out earlier, nor do changes to that set reach the layer.
    ComPtr<IHostSelectionSet> selectionSet() const override {
        auto table = needClass().as<IHostTable>();
        if (!table)
            fail(E_NOINTERFACE, "IHostFeatureSelection", "The feature class is not a table");
        // The table is asked for a set so that it comes from the table itself; whatever the query
        // put in is removed before the layer's ids go in.
        auto set = table->select(nullptr);
        set->clear();
        for (auto id : selected_)
            set->add(std::int32_t(id));
        return set;
    }
    ComPtr<IHostSymbol> selectionSymbol() const override {
        return copyOf<IHostSymbol>(selectionSymbol_);
    }
    void setSelectionSymbol(const ComPtr<IHostSymbol>& s) override {
        selectionSymbol_ = copyOf<IHostSymbol>(s);
    }
    bool useSelectionSymbol() const override { return useSelectionSymbol_; }
    void setUseSelectionSymbol(bool v) override { useSelectionSymbol_ = v; }
    std::vector<std::int64_t> selectedIds() const override {
        return {selected_.begin(), selected_.end()};
    }

    std::string unresolvedSource() const override { return unresolved_; }
    // setFeatureClass empties this text, even for a null class, so it has to be set after the
    // class.
    void setUnresolvedSource(const std::string& json) override { unresolved_ = json; }

private:
    // Turns a missing class into an E_POINTER error before it is used. The reference is to the
    // member itself, so it follows a later setFeatureClass.
    const ComPtr<IHostFeatureClass>& needClass() const {
        if (!class_)
            fail(E_POINTER, "IFeatureLayer", "Object not set");
        return class_;
    }

    std::string name_;
    bool visible_ = true;
    ComPtr<IHostFeatureClass> class_;
    ComPtr<IHostFeatureRenderer> renderer_;
    bool displayLabels_ = false;
    std::optional<std::string> labelField_;
    ComPtr<IHostTextSymbol> labelSymbol_ = HostTextSymbol::create();
    std::set<std::int64_t> selected_;
    ComPtr<IHostSymbol> selectionSymbol_;
    bool useSelectionSymbol_ = false;
    std::string unresolved_;
};

// An ordered list of layers that are shared with their other holders, not copied. New ones go to
// the end, and the position is the index used by layer.
class GroupLayer final : public Object<IHostLayer, IHostCompositeLayer, IHostGroupLayer> {
public:
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    bool visible() const override { return visible_; }
    void setVisible(bool v) override { visible_ = v; }
    ComPtr<IHostEnvelope> extent() const override { return envelopeOf(layersBox(layers_)); }
    int count() const override { return int(layers_.size()); }
    ComPtr<IHostLayer> layer(int i) const override {
        return layerAt(layers_, i, "IHostCompositeLayer");
    }
    void add(const ComPtr<IHostLayer>& l) override { layers_.push_back(host::com::need(l.get())); }
    void deleteLayer(const ComPtr<IHostLayer>& l) override {
        // Compares object identity, not pointer values, since one object can be reached through
        // several interface pointers. A layer added twice loses both entries; an unknown one
        // changes nothing.
        std::erase_if(layers_, [&](auto& x) { return host::com::sameObject(x.get(), l.get()); });
    }
    void clear() override { layers_.clear(); }

private:
    std::string name_ = "New Group Layer";
    bool visible_ = true;
    std::vector<ComPtr<IHostLayer>> layers_;
};

} // namespace

ComPtr<IFeatureLayer> HostFeatureLayer::create() {
    return makeObject<FeatureLayer>();
}
ComPtr<IHostLayer> HostGroupLayer::create() {
    // The temporary from makeObject lives until the end of the full expression, so the object has
    // an owner while the returned pointer is built.
    return ComPtr<IHostLayer>(static_cast<IHostLayer*>(makeObject<GroupLayer>().get()));
}

} // namespace host::carto
