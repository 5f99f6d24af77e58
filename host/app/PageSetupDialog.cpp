#include "PageSetupDialog.h"

#include "host/framework/codes.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plotvane {

namespace {

struct Paper {
    const char* name;
    double width, height; // inches, portrait
};
const Paper Papers[] = {{"Letter", 8.5, 11},
                        {"Legal", 8.5, 14},
                        {"Tabloid", 11, 17},
                        {"A4", 8.27, 11.69},
                        {"A3", 11.69, 16.54}};

double unitsPerInch(int units) {
    switch (units) {
    case 7:
        return 25.4;
    case 8:
        return 2.54;
    case 2:
        return 72;
    default:
        return 1;
    }
}

} // namespace

HostDialogs::HostDialogs(host::framework::HostApplication& app, QWidget* owner)
    : app_(app), owner_(owner) {}

HostDialogs::~HostDialogs() {
    delete pageSetup_.data();
}

void HostDialogs::makePageSetup() {
    auto* d = new QDialog(owner_.data(), Qt::Dialog);
    d->setObjectName("pageSetup");
    d->setWindowTitle("Page and Print Setup");
    auto* paper = new QComboBox(d);
    paper->setObjectName("paper");
    for (auto& p : Papers)
        paper->addItem(p.name);
    auto* portrait = new QRadioButton("Portrait", d);
    auto* landscape = new QRadioButton("Landscape", d);
    portrait->setChecked(true);
    auto* form = new QFormLayout;
    form->addRow("Paper size:", paper);
    form->addRow("Orientation:", portrait);
    form->addRow("", landscape);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    auto* layout = new QVBoxLayout(d);
    layout->addLayout(form);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::hide);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, [this, d, paper, landscape] {
        host::framework::HostApplication::guarded("Page and Print Setup", [&] {
            auto page = app_.document()->pageLayout()->page();
            const Paper& p = Papers[paper->currentIndex()];
            double k = unitsPerInch(page->units());
            bool across = landscape->isChecked();
            page->putCustomSize((across ? p.height : p.width) * k,
                                (across ? p.width : p.height) * k);
            page->setOrientation(across ? 2 : 1);
            if (auto view = app_.document()->activeView())
                view->refresh();
        });
        d->hide();
    });
    pageSetup_ = d;
}

void HostDialogs::show(int dialog, const host::com::Variant&) {
    // Dialog 2 follows a conversion of labels to annotation; there is nothing to show.
    if (dialog != host::framework::DialogPageAndPrintSetup)
        return;
    if (!pageSetup_)
        makePageSetup();
    pageSetup_->show();
    pageSetup_->raise();
}

bool HostDialogs::visible(int dialog) {
    return dialog == host::framework::DialogPageAndPrintSetup && pageSetup_ &&
           pageSetup_->isVisible();
}

} // namespace plotvane
