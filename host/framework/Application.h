// The application object the system is handed at start-up (extensions, commands) and the
// host's status bar with its step progressor.
#pragma once

#include "host/carto/Carto.h"
#include "host/framework/Commands.h"
#include "host/framework/Extension.h"

#include <cstdint>
#include <string>

// The documents the application knows: templates first, the current document's full path
// last (<folder>/Untitled.kvd while it has none).
struct IHostTemplateList : IUnknown {
    PV_IID("{0AD84BCE-8631-474C-929D-7A8F38E8768D}");
    virtual int count() const = 0;
    virtual std::string item(int index) const = 0; // 0-based; a bad index throws E_INVALIDARG
};

// Range of the step progressor (the same object as IHostProgressBar).
struct IHostProgressRange : IUnknown {
    PV_IID("{68649E7C-B288-4B4E-8C90-77A54AFF5BF0}");
    virtual int minRange() const = 0;
    virtual void setMinRange(int value) = 0;
    virtual int maxRange() const = 0;
    virtual void setMaxRange(int value) = 0;
    virtual int stepValue() const = 0;
    virtual void setStepValue(int value) = 0;
};

// The status bar's step progressor; step moves it by the step value, never past the range.
struct IHostProgressBar : IUnknown {
    PV_IID("{5F5381E3-FE19-4CC3-BC76-B9DB65187829}");
    virtual std::string message() const = 0;
    virtual void setMessage(const std::string& text) = 0;
    virtual int position() const = 0;
    virtual void setPosition(int value) = 0;
    virtual void step() = 0;
    virtual bool visible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

struct IHostStatusBar : IUnknown {
    PV_IID("{FB3595F0-BD12-4B5A-92A1-59D1694DAE51}");
    // The one progressor (answers IHostProgressRange too).
    virtual host::ComPtr<IHostProgressBar> progressBar() = 0;
    // Pane 0 is the message pane.
    virtual std::string message(int pane) const = 0;
    virtual void setMessage(int pane, const std::string& text) = 0;
};

struct IHostApplication : IUnknown {
    PV_IID("{52FE6BC4-FC0F-47FF-BBDE-F82F74A61C2A}");
    virtual std::string name() const = 0; // "Plotvane"
    virtual host::ComPtr<IHostDocument> document() const = 0;
    // Handle of the main window (host::framework::hwndOf), 0 while there is none.
    virtual std::int32_t hWnd() const = 0;
    virtual host::ComPtr<IHostStatusBar> statusBar() = 0;
    virtual host::ComPtr<IHostTemplateList> templates() const = 0;
    // The started extension of that name (exact), or null; it answers its own interfaces.
    virtual host::ComPtr<IExtension> findExtensionByName(const std::string& name) const = 0;
    // The current tool's command, or null when the host's own selection is current.
    virtual host::ComPtr<ICommand> currentTool() const = 0;
    // An object answering ITool (a command or its command item) becomes the current tool;
    // null returns to the host's own selection tool. The old tool is asked to deactivate.
    virtual void setCurrentTool(const host::ComPtr<IUnknown>& tool) = 0;
    // codes.h HostDialog: 2 and 8 are modeless and return at once.
    virtual void showDialog(int dialog, const host::com::Variant& argument) = 0;
    virtual bool isDialogVisible(int dialog) const = 0;
    virtual host::ComPtr<IHostCommandBars> commandBars() const = 0;
};

// The application's printing side (the same object as IHostApplication).
struct IHostApplicationOutput : IUnknown {
    PV_IID("{598C1B3F-DD68-4552-A420-61A8093117DC}");
    // The printer chosen in the page and print set-up dialog, or null when there is none.
    virtual host::ComPtr<IHostPrinter> printer() const = 0;
    virtual void setPrinter(const host::ComPtr<IHostPrinter>& printer) = 0;
    // The active view's screen display (what trackers and tools draw on).
    virtual host::ComPtr<IHostDisplay> display() const = 0;
};
