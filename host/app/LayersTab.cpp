/*
 * Fills a tree with the focus map's name and its layers, nested as their groups are, and carries
 * check box changes back to the layers. reload() rebuilds the items, the item-to-layer map and the
 * list of pointers that follow() later compares. While it builds, loading_ keeps the tree's own
 * change signals from reaching the layers.
 */
#include "LayersTab.h"

#include "host/framework/HostApplication.h"

#include <QHeaderView>

#include <map>

namespace plotvane {

using host::ComPtr;

namespace {

void addLayers(QTreeWidgetItem* parent, QTreeWidget* tree, const ComPtr<IHostLayer>& layer,
               std::map<QTreeWidgetItem*, ComPtr<IHostLayer>>& layerOf) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(layer->name()));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, layer->visible() ? Qt::Checked : Qt::Unchecked);
    // Recorded before the descent into a group, so groups and nested layers can both be switched.
    layerOf[item] = layer;
    if (auto group = layer.as<IHostCompositeLayer>()) {
        for (int i = 0; i < group->count(); ++i)
            addLayers(item, tree, group->layer(i), layerOf);
        item->setExpanded(true);
    }
}

// The focus map and its top-level layers, in order.
std::vector<const void*> shownBy(const ComPtr<IHostDocument>& doc) {
    // Nested layers, names and visibility are not in this list, so a change in those alone does
    // not make follow() reload.
    std::vector<const void*> shown;
    if (auto frame = doc ? doc->focusMap() : nullptr) {
        shown.push_back(frame.get());
        for (int i = 0; i < frame->layerCount(); ++i)
            shown.push_back(frame->layer(i).get());
    }
    return shown;
}

} // namespace

LayersTab::LayersTab(host::framework::HostApplication& app, QWidget* parent)
    : QTreeWidget(parent), app_(app) {
    setObjectName("layers");
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* i, int) { itemChanged(i); });
}

void LayersTab::reload() {
    // Setting texts and check states emits itemChanged; with the flag up, the handler returns at
    // once.
    loading_ = true;
    layers_.clear();
    clear();
    auto doc = app_.document();
    listed_ = shownBy(doc);
    if (auto frame = doc ? doc->focusMap() : nullptr) {
        auto* top = new QTreeWidgetItem(this);
        top->setText(0, QString::fromStdString(frame->name()));
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        for (int i = 0; i < frame->layerCount(); ++i)
            addLayers(top, this, frame->layer(i), layers_);
        top->setExpanded(true);
    }
    loading_ = false;
}

void LayersTab::follow() {
    if (shownBy(app_.document()) != listed_)
        reload();
}

void LayersTab::itemChanged(QTreeWidgetItem* item) {
    if (loading_)
        return;
    // The top item, which names the map, has no entry here, so a change to it ends without effect.
    auto it = layers_.find(item);
    if (it == layers_.end())
        return;
    bool visible = item->checkState(0) == Qt::Checked;
    host::framework::HostApplication::guarded("Layer visibility", [&] {
        // itemChanged does not say what changed in the item, so the comparison avoids a refresh
        // when visibility is the same.
        if (it->second->visible() != visible) {
            it->second->setVisible(visible);
            if (onVisibilityChanged)
                onVisibilityChanged();
        }
    });
}

} // namespace plotvane
