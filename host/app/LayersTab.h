// The host's own tab of the table of contents: the focus map's layers, top first, each
// with a check box for its visibility.
#pragma once

#include "host/carto/Carto.h"

#include <QTreeWidget>

#include <functional>
#include <map>
#include <vector>

namespace host::framework {
class HostApplication;
}

namespace plotvane {

class LayersTab : public QTreeWidget {
public:
    explicit LayersTab(host::framework::HostApplication& app, QWidget* parent = nullptr);
    // Reads the layers again (after new, open, a change of focus map).
    void reload();
    // Reads them again when the focus map or its top-level layers are no longer those
    // listed (a layer added or removed by a command); run on idle.
    void follow();
    // Called after a check box changed a layer's visibility.
    std::function<void()> onVisibilityChanged;

private:
    void itemChanged(QTreeWidgetItem* item);

    host::framework::HostApplication& app_;
    // Each item's layer; the tree owns the items, this map the references.
    std::map<QTreeWidgetItem*, host::ComPtr<IHostLayer>> layers_;
    bool loading_ = false;
    // What the list was read from, compared only.
    std::vector<const void*> listed_;
};

} // namespace plotvane
