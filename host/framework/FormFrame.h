// The modeless frame window the host lends for the system's print, export and progress
// forms: a tool window owned by the main window, made when first shown.
#pragma once

#include "host/com/ComPtr.h"

#include <cstdint>

class QWidget;

struct IHostFormFrame : IUnknown {
    PV_IID("{309C0DE1-4077-4588-A9CB-8D05D7C7CF1F}");
    // Puts form into the frame. A form already there is hidden and taken out, not destroyed;
    // the frame never owns a form (its maker does).
    virtual void create(QWidget* form) = 0;
    virtual QWidget* form() const = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool value) = 0;
    // Same as setVisible; the frame is modeless either way.
    virtual void show(bool value) = 0;
    // The frame window's handle (host::framework::hwndOf), 0 until it is made.
    virtual std::int32_t hWnd() const = 0;
};

namespace host::framework {

struct HostFormFrame {
    static ComPtr<IHostFormFrame> create();
    // A frame holding form.
    static ComPtr<IHostFormFrame> create(QWidget* form);
};

} // namespace host::framework
