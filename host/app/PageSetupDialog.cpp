/*
 * Shows the page set-up dialog and applies its choices. show() makes the dialog on first use, then
 * fills the printer list afresh and selects the current printer. The OK handler writes size and
 * orientation to the document's page, then to the printer, and refreshes the active view. The
 * printer box is found again by its object name, so the name must match in both places.
 */
#include "PageSetupDialog.h"

#include "host/framework/codes.h"
#include "host/output/Printers.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plotvane {

namespace {

// Turns paper sizes in inches into page units: a width of 8.5 becomes 215.9 for code 7, 21.59 for
// code 8 and 612 for code 2.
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

// The owner window deletes the dialog as its child, and the QPointer is then null, which delete
// accepts. A dialog still alive must go now, since its OK handler uses this object.
HostDialogs::~HostDialogs() {
    delete pageSetup_.data();
}

void HostDialogs::makePageSetup() {
    auto* d = new QDialog(owner_.data(), Qt::Dialog);
    d->setObjectName("pageSetup");
    d->setWindowTitle("Page and Print Setup");
    auto* printer = new QComboBox(d);
    printer->setObjectName("printer");
    auto* paper = new QComboBox(d);
    paper->setObjectName("paper");
    for (auto& p : host::output::paperForms())
        paper->addItem(QString::fromStdString(p.name));
    // Radio buttons with the same parent exclude each other, so the state of landscape alone tells
    // the orientation.
    auto* portrait = new QRadioButton("Portrait", d);
    auto* landscape = new QRadioButton("Landscape", d);
    portrait->setChecked(true);
    auto* form = new QFormLayout;
    form->addRow("Printer:", printer);
    form->addRow("Paper size:", paper);
    form->addRow("Orientation:", portrait);
    form->addRow("", landscape);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    auto* layout = new QVBoxLayout(d);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Hidden rather than destroyed, so the paper and orientation chosen are still there at the
    // next show().
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::hide);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, [this, d, printer, paper, landscape] {
        host::framework::HostApplication::guarded("Page and Print Setup", [&] {
            auto page = app_.document()->pageLayout()->page();
            // The box was filled from paperForms() in order, so its index is also the index of the
            // form.
            const auto& p = host::output::paperForms()[std::size_t(paper->currentIndex())];
            double k = unitsPerInch(page->units());
            bool across = landscape->isChecked();
            // Landscape swaps the sides: a form of 8.5 by 11 inches gives a page 11 wide and 8.5
            // high.
            page->putCustomSize((across ? p.height : p.width) * k,
                                (across ? p.width : p.height) * k);
            page->setOrientation(across ? 2 : 1);
            // The printer chosen, with the paper and orientation, becomes the current one.
            auto output = app_.application().as<IHostApplicationOutput>();
            auto current = output->printer();
            std::string choice = printer->currentText().toStdString();
            if (!current || host::output::printerChoice(current.get()) != choice)
                current = host::output::createPrinter(choice);
            // If no printer could be made, the former one stays current, while the page keeps its
            // new size.
            if (current) {
                host::output::setPaperForm(current->paper().get(), p);
                current->paper()->setOrientation(across ? 2 : 1);
                output->setPrinter(current);
                host::output::rememberPrinter(current.get());
            }
            if (auto view = app_.document()->activeView())
                view->refresh();
        });
        // Outside guarded(), so the dialog also goes away when applying the choices failed.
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
    auto* printer = pageSetup_->findChild<QComboBox*>("printer");
    printer->clear();
    for (const std::string& choice : host::output::printerChoices())
        printer->addItem(QString::fromStdString(choice));
    // The box is not editable, so a name missing from the list leaves its selection as it is.
    if (auto current = app_.application().as<IHostApplicationOutput>()->printer())
        printer->setCurrentText(QString::fromStdString(host::output::printerChoice(current.get())));
    pageSetup_->show();
    pageSetup_->raise();
}

bool HostDialogs::visible(int dialog) {
    return dialog == host::framework::DialogPageAndPrintSetup && pageSetup_ &&
           pageSetup_->isVisible();
}

} // namespace plotvane
