/*
 * Fills a list with index-layer fields and lets the opener map the chosen row back to a field.
 * Each entry carries two texts: the visible name and alias, and the bare field name under
 * Qt::UserRole, which FieldName reads back. The buttons do no work beyond hiding the window, so
 * m_bCancel alone tells OK from Cancel.
 */
#include "Kolt_Front_End/series/frmTagIndexField.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "host/com/Error.h"
#include "host/geodatabase/codes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace kolt {

// The window has no parent, so no other widget deletes it; the list, labels and buttons are its
// children and go with it.
frmTagIndexField::frmTagIndexField()
    : QWidget(nullptr, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      lstFields(new QListWidget(this)), cmdOK(new QPushButton("&OK", this)),
      cmdCancel(new QPushButton("&Cancel", this)) {
    FrontEndModule::formMade();
    setObjectName("frmTagIndexField");
    setWindowTitle("Tag with Index layer field");
    lstFields->setObjectName("lstFields");
    lstFields->setSelectionMode(QAbstractItemView::SingleSelection);
    cmdOK->setObjectName("cmdOK");
    cmdCancel->setObjectName("cmdCancel");

    auto* layout = new QGridLayout(this);
    auto* intro = new QLabel("Choose the field you wish to use for tagging the selected text "
                             "element (list shows field name and alias):",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro, 0, 0, 1, 2);
    layout->addWidget(new QLabel("Field:", this), 1, 0, Qt::AlignTop);
    layout->addWidget(lstFields, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 2, 0, 1, 2);

    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmTagIndexField::~frmTagIndexField() = default;

void frmTagIndexField::InitializeList(IHostFields* pFields) {
    // Tells ShowError how far the work got: 1 clearing, 2 reading the fields, 3 choosing the first
    // row.
    int step = 0;
    try {
        step = 1;
        lstFields->clear();
        step = 2;
        host::com::need(pFields);
        for (std::int32_t i = 0; i < pFields->fieldCount(); ++i) {
            auto field = host::com::need(pFields->field(i).get());
            std::int32_t type = field->type();
            // Skipped fields shift the rows, so a row is no field index: with fields ID, Shape,
            // PageName, row 1 is PageName although its field index is 2.
            if (type == host::geodatabase::FieldTypeGeometry ||
                type == host::geodatabase::FieldTypeBlob)
                continue;
            auto* item = new QListWidgetItem(
                QString::fromStdString(field->name() + " - " + field->aliasName()));
            item->setData(Qt::UserRole, QString::fromStdString(field->name()));
            lstFields->addItem(item);
        }
        step = 3;
        // A list left empty gets no current row.
        if (lstFields->count() > 0)
            lstFields->setCurrentRow(0);
    } catch (...) {
        ShowError("InitializeList - ", step);
    }
}

std::string frmTagIndexField::FieldName(int index) const {
    // Qt returns null for a row outside the list, including the -1 that stands for no current row,
    // so both end in the exception.
    auto* item = lstFields->item(index);
    if (!item)
        throw host::Error(E_INVALIDARG, "lstFields", "Invalid property array index");
    return item->data(Qt::UserRole).toString().toStdString();
}

void frmTagIndexField::cmdOK_Click() {
    // Set before hiding, because an opener waiting for the window to hide reads the flag next.
    m_bCancel = false;
    hide();
}

void frmTagIndexField::cmdCancel_Click() {
    // m_bCancel keeps its value, true unless OK was pressed before.
    hide();
}

} // namespace kolt
