// The application's component face: the object behind IHostApplication,
// IHostApplicationOutput and IHostCommandBars, which hands callers the application's parts.
// Internal to host/framework; its life cycle stays in HostApplication.cpp.
#pragma once

#include "host/com/ComObject.h"
#include "host/framework/ApplicationObjects.h"
#include "host/framework/HostApplication.h"

#include <QAction>
#include <QDir>
#include <QPointer>

namespace host::framework {

using detail::CommandItem;
using detail::fail;
using detail::Object;
using detail::StatusBar;
using detail::TemplateList;
using host::com::makeObject;

// The item is held by reference count, while the QPointer turns null by itself when Qt deletes the
// action, so action needs a null test before use.
struct HostApplication::Button {
    ComPtr<CommandItem> item;
    QPointer<QAction> action;
};

// The view is kept alive here, but the page belongs to Qt and may go first; the QPointer then
// reads null.
struct HostApplication::ContentsTab {
    ComPtr<IContentsView> view;
    QPointer<QWidget> page;
};

// Callers may hold this object longer than the HostApplication lives, so it keeps only a plain
// pointer that detach clears. Afterwards document and hWnd answer null and 0, name, the status bar
// and the printer still work, and calls that go through owner() throw E_UNEXPECTED.
class HostApplication::Object final
    : public host::framework::Object<IHostApplication, IHostApplicationOutput, IHostCommandBars> {
public:
    explicit Object(HostApplication* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }

    HostApplication& owner() const {
        if (!owner_)
            fail(E_UNEXPECTED, "The application has ended");
        return *owner_;
    }

    // IHostApplication
    std::string name() const override { return "Plotvane"; }
    // Tests owner_ directly instead of calling owner(), so it gives null after detach where others
    // throw; display relies on this.
    ComPtr<IHostDocument> document() const override { return owner_ ? owner_->document_ : nullptr; }
    std::int32_t hWnd() const override {
        return owner_ && owner_->mainWindow_ ? hwndOf(owner_->mainWindow_) : 0;
    }
    ComPtr<IHostStatusBar> statusBar() override { return statusBar_; }
    ComPtr<IHostTemplateList> templates() const override {
        std::string path = owner().documentPath();
        // A document without a path is listed under the current directory, for example
        // /maps/Untitled.kvd when that is /maps.
        if (path.empty())
            path = QDir::current().filePath("Untitled.kvd").toStdString();
        // The list is a snapshot with this one entry, so index 0 is its only valid index and a
        // later change of path does not show in it.
        return makeObject<TemplateList>(std::vector<std::string>{path});
    }
    ComPtr<IExtension> findExtensionByName(const std::string& name) const override {
        for (auto& e : owner().extensions_) {
            std::string n;
            // The name is compared only when guarded returns true; otherwise the extension is
            // passed over and the search goes on. The match is case-sensitive and the first one
            // wins.
            if (guarded("IExtension::name", [&] { n = e->name(); }) && n == name)
                return e;
        }
        return nullptr;
    }
    ComPtr<ICommand> currentTool() const override { return owner().currentToolCommand(); }
    void setCurrentTool(const ComPtr<IUnknown>& tool) override { owner().setCurrentTool(tool); }
    void showDialog(int dialog, const host::com::Variant& argument) override {
        if (owner().dialogs_)
            owner().dialogs_->show(dialog, argument);
    }
    bool isDialogVisible(int dialog) const override {
        return owner().dialogs_ && owner().dialogs_->visible(dialog);
    }
    // The command bars are this same object. The method is const but has to hand out a non-const
    // pointer, hence the cast.
    ComPtr<IHostCommandBars> commandBars() const override { return const_cast<Object*>(this); }

    // IHostApplicationOutput
    ComPtr<IHostPrinter> printer() const override { return printer_; }
    void setPrinter(const ComPtr<IHostPrinter>& printer) override { printer_ = printer; }
    ComPtr<IHostDisplay> display() const override {
        // Each link may be missing: no document gives no view, and no view gives a null display.
        auto doc = document();
        auto view = doc ? doc->activeView() : nullptr;
        return view ? view->screenDisplay() : nullptr;
    }

    // IHostCommandBars
    ComPtr<IHostCommandItem> find(const ComPtr<IHostUid>& id, bool, bool) override {
        // The id is dereferenced on the next line, so this check has to come first.
        host::com::need(id.get());
        GUID clsid = id->guid();
        // Buttons are matched by class id alone; the two flags play no part in the search.
        for (auto& b : owner().buttons_)
            if (b->item->clsid() == clsid)
                return b->item;
        return nullptr;
    }

    StatusBar& status() { return *statusBar_; }

private:
    HostApplication* owner_;
    ComPtr<StatusBar> statusBar_ = makeObject<StatusBar>();
    ComPtr<IHostPrinter> printer_;
};

} // namespace host::framework
