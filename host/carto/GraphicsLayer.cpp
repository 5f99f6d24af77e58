// A data frame's basic graphics layer: its own map-unit elements plus annotation groups as
// sub-layers, each a layer and a graphics container of its own.
#include "host/carto/CartoInternal.h"

namespace host::carto::detail {
namespace {

// Provides the graphics layer of a data frame, which keeps its own elements in one list and its
// annotation groups in another. Each group is itself a layer with an element list. Extents are
// worked out on every call by joining element boxes, and the graphics layer adds the boxes of its
// groups. Callers get the layer through createGraphicsLayer and reach groups by index or by name.
Box elementsBox(const std::vector<ComPtr<IHostElement>>& items) {
    Box b;
    for (auto& e : items)
        b = unionOf(b, boxOf(e->geometry().get()));
    return b;
}

class AnnotationGroup final
    : public Object<IHostLayer, IHostGraphicsContainer, IHostAnnotationGroup> {
public:
    explicit AnnotationGroup(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    bool visible() const override { return visible_; }
    void setVisible(bool v) override { visible_ = v; }
    ComPtr<IHostEnvelope> extent() const override { return envelopeOf(elementsBox(list_.items())); }
    // The class writes no IHostGraphicsContainer method itself; this macro supplies them over
    // list_.
    PV_CARTO_FORWARD_CONTAINER(list_)
    ComPtr<IHostLayer> associatedLayer() const override { return associated_; }
    void setAssociatedLayer(const ComPtr<IHostLayer>& l) override { associated_ = l; }

private:
    std::string name_;
    bool visible_ = true;
    ElementList list_;
    // Null until set; the pointer is an owning one, so the group keeps the associated layer alive.
    ComPtr<IHostLayer> associated_;
};

// Elements and groups stay apart: count and layer see only groups_, while the container methods
// see only list_.
class GraphicsLayer final : public Object<IHostLayer, IHostCompositeLayer, IHostGraphicsContainer,
                                          IHostAnnotationGroups> {
public:
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    bool visible() const override { return visible_; }
    void setVisible(bool v) override { visible_ = v; }
    ComPtr<IHostEnvelope> extent() const override {
        return envelopeOf(unionOf(elementsBox(list_.items()), layersBox(groups_)));
    }
    int count() const override { return int(groups_.size()); }
    ComPtr<IHostLayer> layer(int i) const override {
        return layerAt(groups_, i, "IHostCompositeLayer");
    }
    PV_CARTO_FORWARD_CONTAINER(list_)
    ComPtr<IHostLayer> addGroup(const std::string& name) override {
        ComPtr<IHostLayer> g = makeObject<AnnotationGroup>(name);
        // Names are not checked for duplicates, so two groups may share one.
        groups_.push_back(g);
        return g;
    }
    void deleteGroup(const std::string& name) override {
        for (auto it = groups_.begin(); it != groups_.end(); ++it)
            if ((*it)->name() == name) {
                // Erasing invalidates the iterator, so the loop has to end here. With two groups
                // of the same name, the second stays and is the one findGroup returns next.
                groups_.erase(it);
                return;
            }
    }
    ComPtr<IHostLayer> findGroup(const std::string& name) const override {
        for (auto& g : groups_)
            if (g->name() == name)
                return g;
        return nullptr;
    }

private:
    std::string name_ = "<Default>";
    bool visible_ = true;
    ElementList list_;
    std::vector<ComPtr<IHostLayer>> groups_;
};

} // namespace

ComPtr<IHostLayer> createGraphicsLayer() {
    return makeObject<GraphicsLayer>();
}

} // namespace host::carto::detail
