/*
 * Lets the user edit a text symbol through a form that works on a copy. editSymbol makes the copy,
 * builds TextSymbolForm over it and passes both to the UI service, which returns the symbol to
 * keep or null. The form loads its controls from the copy when it is built and writes them back
 * only in accept.
 */
#include "host/framework/SymbolDialog.h"

#include "host/com/ComObject.h"
#include "host/framework/Handles.h"
#include "host/framework/UiService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>

#include <memory>

namespace host::framework {
namespace {

// The range has to be set before the value: a spin box starts with 0 to 99, so a value of 200 set
// first would be cut to 99.
QSpinBox* ColourPart(QWidget* parent, const char* name, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, 255);
    box->setValue(value);
    return box;
}

class SymbolDialogObject final
    : public host::com::ComObject<host::com::NoModule, IHostSymbolDialog> {
public:
    bool editSymbol(ComPtr<IHostSymbol>& symbol, std::int32_t ownerHwnd) override {
        auto text = symbol.as<IHostTextSymbol>();
        if (!text)
            return false;
        auto copy = host::carto::copyAs<IHostTextSymbol>(text.get());
        QWidget* owner = nullptr;
        try {
            // Zero means no owner and skips the lookup.
            owner = ownerHwnd ? widget(ownerHwnd) : nullptr;
        } catch (...) {
            owner = nullptr; // a stale owner: the dialog shows on its own
        }
        // Deleting a Qt child also takes it out of its parent's list, so the unique_ptr can
        // destroy the form on every way out even when owner is its parent.
        auto form = std::make_unique<TextSymbolForm>(copy, owner);
        auto kept = host::ui::service().editSymbol(form.get(), ComPtr<IUnknown>(copy.get()));
        // The kept object must offer IHostSymbol; otherwise the caller's reference is not
        // assigned.
        auto result = kept.as<IHostSymbol>();
        if (!result)
            return false;
        symbol = result;
        return true;
    }
};

} // namespace

ComPtr<IHostSymbolDialog> HostSymbolDialog::create() {
    return host::com::makeObject<SymbolDialogObject>();
}

TextSymbolForm::TextSymbolForm(const ComPtr<IHostTextSymbol>& symbol, QWidget* owner)
    : QDialog(owner), symbol_(symbol) {
    setObjectName("frmSymbolEditor");
    setWindowTitle("Symbol Properties");
    // Red sits in the lowest byte: 0x336699 splits into red 0x99 (153), green 0x66 (102) and blue
    // 0x33 (51). A symbol without a colour is shown as black.
    auto rgb = symbol->color() ? symbol->color()->rgb() : 0u;

    font = new QFontComboBox(this);
    font->setObjectName("cboFont");
    font->setCurrentFont(QFont(QString::fromStdString(symbol->font()->name())));
    // Read back from the box and not taken from the symbol, because the box may show a substitute
    // for a family that is not installed.
    shownFamily_ = font->currentFont().family();
    size = new QDoubleSpinBox(this);
    size->setObjectName("txtSize");
    // The box clamps and rounds what it is given, and accept writes back what is shown: a size of
    // 0.5 becomes 1.0.
    size->setRange(1, 1000);
    size->setDecimals(1);
    size->setValue(symbol->size());
    red = ColourPart(this, "txtRed", int(rgb & 0xFF));
    green = ColourPart(this, "txtGreen", int((rgb >> 8) & 0xFF));
    blue = ColourPart(this, "txtBlue", int((rgb >> 16) & 0xFF));
    horizontal = new QComboBox(this);
    horizontal->setObjectName("cboHorizontal");
    horizontal->addItems({"Left", "Center", "Right"});
    // The alignment code serves directly as the list index and accept stores the index as the
    // code, so reordering the entries would change the meaning of saved symbols.
    horizontal->setCurrentIndex(symbol->horizontalAlignment());
    vertical = new QComboBox(this);
    vertical->setObjectName("cboVertical");
    vertical->addItems({"Top", "Center", "Baseline", "Bottom"});
    vertical->setCurrentIndex(symbol->verticalAlignment());

    auto* colour = new QHBoxLayout();
    colour->addWidget(red);
    colour->addWidget(green);
    colour->addWidget(blue);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow("Font:", font);
    form->addRow("Size:", size);
    form->addRow("Colour (red, green, blue):", colour);
    form->addRow("Horizontal alignment:", horizontal);
    form->addRow("Vertical alignment:", vertical);
    form->addRow(buttons);
}

void TextSymbolForm::accept() {
    // The font box shows the closest installed family; the name changes only when the user
    // chose another one.
    QString family = font->currentFont().family();
    if (family != shownFamily_) {
        auto f = symbol_->font();
        // The name is set on the font object and the font is then handed back, so the change
        // reaches the symbol whether font() gives out its own object or a copy.
        f->setName(family.toStdString());
        symbol_->setFont(f);
    }
    symbol_->setSize(size->value());
    symbol_->setColor(
        host::carto::HostRgbColor::create(red->value(), green->value(), blue->value()));
    symbol_->setHorizontalAlignment(horizontal->currentIndex());
    symbol_->setVerticalAlignment(vertical->currentIndex());
    // Comes last because it closes the dialog as accepted; by then the copy must hold all the
    // values.
    QDialog::accept();
}

} // namespace host::framework
