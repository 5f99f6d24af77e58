#include "Kolt_Front_End/series/frmDeleteAnnotationDialog.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/modSharedConstants.h"
#include "host/carto/Carto.h"

#include <QPushButton>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace names = modSharedConstants;

namespace {

// The layer a page-specific group belongs to, or null (not such a group, or its layer gone).
ComPtr<IHostLayer> OwnerOfPageGroup(const ComPtr<IHostLayer>& group) {
    if (need(group.get())->name().find(names::ANNO_PAGE_MARKER) == std::string::npos)
        return nullptr;
    return model::Query<IHostAnnotationGroup>(group.get())->associatedLayer();
}

// Deletes this group, not another of its name: the host deletes the first group of a name,
// and a group whose layer is gone may share this one's. Such a group gets a name of its own
// first.
void DeleteGroup(IHostAnnotationGroups* groups, const ComPtr<IHostLayer>& group) {
    std::string name = group->name();
    if (groups->findGroup(name).get() != group.get()) {
        do
            name += "~";
        while (groups->findGroup(name));
        group->setName(name);
    }
    groups->deleteGroup(name);
}

} // namespace

frmDeleteAnnotationDialog::frmDeleteAnnotationDialog()
    : AnnotationLayerDialog("frmDeleteAnnotationDialog", "Delete Annotation Groups...") {
    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmDeleteAnnotationDialog::Load() {
    m_bLoaded = true;
    try {
        InitializeLayerList();
    } catch (...) {
        ShowError("frmDeleteAnnotationDialog_Load - ", 0);
    }
}

void frmDeleteAnnotationDialog::SmartAdd(const std::string& name) {
    try {
        for (int i = 0; i < lstLayers->entryCount(); ++i)
            if (lstLayers->entry(i) == name)
                return;
        lstLayers->addEntry(name);
    } catch (...) {
        ShowError("SmartAdd - ", 0);
    }
}

void frmDeleteAnnotationDialog::InitializeLayerList() {
    int step = 0;
    try {
        step = 1;
        auto groups = model::Query<IHostCompositeLayer>(FocusGraphicsLayer(m_pApp).get());
        step = 2;
        for (int i = 0; i < groups->count(); ++i)
            if (auto owner = OwnerOfPageGroup(groups->layer(i)))
                SmartAdd(owner->name());
    } catch (...) {
        ShowError("InitializeLayerList - ", step);
    }
}

void frmDeleteAnnotationDialog::cmdOK_Click() {
    int step = 0;
    try {
        step = 1;
        auto graphicsLayer = FocusGraphicsLayer(m_pApp);
        auto groups = model::Query<IHostCompositeLayer>(graphicsLayer.get());
        auto deleter = model::Query<IHostAnnotationGroups>(graphicsLayer.get());
        step = 2;
        for (const std::string& chosen : SelectedLayers()) {
            // Downwards, so the indexes still to visit stay valid as groups go.
            for (int i = groups->count() - 1; i >= 0; --i) {
                auto group = groups->layer(i);
                auto owner = OwnerOfPageGroup(group);
                if (owner && owner->name() == chosen)
                    DeleteGroup(deleter.get(), group);
            }
        }
        step = 3;
        need(need(need(m_pApp.get())->document().get())->activeView().get())->refresh();
        step = 4;
        Unload();
    } catch (...) {
        ShowError("cmdOK_Click - ", step);
    }
}

} // namespace kolt
