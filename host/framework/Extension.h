// What the system implements to plug into the application: extensions, started with the
// application, and contents views, shown as tabs of the table of contents.
#pragma once

#include "host/carto/Document.h"
#include "host/com/Variant.h"

#include <cstdint>
#include <string>

// Created from the extension category at start-up; startup once, shutdown last.
struct IExtension : IUnknown {
    PV_IID("{37C42750-C880-43B8-9DD9-D88A5CD516DF}");
    // The name IHostApplication::findExtensionByName looks for.
    virtual std::string name() = 0;
    // initializationData holds the application (VT_UNKNOWN; QI IHostApplication).
    virtual void startup(const host::com::Variant& initializationData) = 0;
    virtual void shutdown() = 0;
};

// A tab of the table of contents. hWnd is the window the tab shows (a handle of
// host::framework::hwndOf); the host reparents that widget into its tab. activate and
// deactivate come with every switch to and from the tab, and activate may come twice.
struct IContentsView : IUnknown {
    PV_IID("{B4723B91-D303-4BD6-95C9-0CDF90E31DB7}");
    virtual std::string name() = 0; // the tab's caption
    virtual std::int32_t hWnd() = 0;
    virtual void activate(std::int32_t parentHwnd, const host::ComPtr<IHostDocument>& document) = 0;
    virtual void deactivate() = 0;
    virtual void refresh(const host::com::Variant& item) = 0;
    virtual host::com::Variant selectedItem() = 0;
    virtual void setSelectedItem(const host::com::Variant& item) = 0;
    virtual void addToSelectedItems(const host::com::Variant& item) = 0;
    virtual void removeFromSelectedItems(const host::com::Variant& item) = 0;
    virtual host::com::Variant contextItem() = 0;
    virtual void setContextItem(const host::com::Variant& item) = 0;
    virtual bool showLines() = 0;
    virtual void setShowLines(bool value) = 0;
    virtual bool visible() = 0;
    virtual void setVisible(bool value) = 0;
    virtual void setProcessEvents(bool value) = 0;
};
