// The host's symbol editor for text symbols: font, size, colour and alignment. It edits a
// copy; OK puts a new object into the caller's reference, Cancel leaves the reference as it
// was, and the object passed in never changes. It waits through the UI service.
#pragma once

#include "host/carto/Carto.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QSpinBox;

struct IHostSymbolDialog : IUnknown {
    PV_IID("{3E0B7C52-9A41-4D6B-8C2E-5F17A0D94B63}");
    using Base = IUnknown;
    // True when the user accepted; then symbol is a new object. A symbol the editor cannot
    // edit (null, or no text symbol) is left as it is and gives False.
    virtual bool editSymbol(host::ComPtr<IHostSymbol>& symbol, std::int32_t ownerHwnd) = 0;
};

namespace host::framework {

struct HostSymbolDialog {
    static ComPtr<IHostSymbolDialog> create();
};

// The form the editor shows over a copy; accepting writes its controls into that copy.
class TextSymbolForm final : public QDialog {
public:
    TextSymbolForm(const ComPtr<IHostTextSymbol>& symbol, QWidget* owner);

    QFontComboBox* font;
    QDoubleSpinBox* size;
    QSpinBox* red;
    QSpinBox* green;
    QSpinBox* blue;
    QComboBox* horizontal; // codes.h HorizontalAlignment order
    QComboBox* vertical;   // codes.h VerticalAlignment order

    void accept() override;

private:
    ComPtr<IHostTextSymbol> symbol_;
    QString shownFamily_;
};

} // namespace host::framework
