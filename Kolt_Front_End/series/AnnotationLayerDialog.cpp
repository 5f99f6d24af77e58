#include "Kolt_Front_End/series/AnnotationLayerDialog.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "host/com/Error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolt {

AnnotationLayerDialog::AnnotationLayerDialog(const char* name, const char* caption)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      lstLayers(new host::forms::SortedList(this)),
      lblMultiSelect(new QLabel("Hold down Ctrl or Shift to select multiple layers.", this)),
      cmdOK(new QPushButton("&OK", this)), cmdCancel(new QPushButton("&Cancel", this)) {
    FrontEndModule::formMade();
    setObjectName(name);
    setWindowTitle(caption);
    lstLayers->setObjectName("lstLayers");
    lstLayers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstLayers->show();
    lblMultiSelect->setObjectName("lblMultiSelect");
    cmdOK->setObjectName("cmdOK");
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setShortcut(Qt::Key_Escape);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstLayers);
    layout->addWidget(lblMultiSelect);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
}

AnnotationLayerDialog::~AnnotationLayerDialog() = default;

void AnnotationLayerDialog::Unload() {
    m_bLoaded = false;
    hide();
}

std::vector<std::string> AnnotationLayerDialog::SelectedLayers() const {
    std::vector<std::string> names;
    for (int i = 0; i < lstLayers->count(); ++i)
        if (lstLayers->item(i)->isSelected())
            names.push_back(lstLayers->entry(i));
    return names;
}

host::ComPtr<IHostLayer> FocusGraphicsLayer(const host::ComPtr<IHostApplication>& app) {
    using host::com::need;
    auto doc = need(app.get())->document();
    auto view = need(need(doc.get())->activeView().get());
    auto frame = view->focusMap();
    return need(frame.get())->defaultGraphicsLayer();
}

} // namespace kolt
