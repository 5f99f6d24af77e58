// The UI service of the program: real message boxes, modal and modeless forms and file
// dialogs, owned by the main window. Tests install host::testing::ScriptedUi instead.
#pragma once

#include "host/framework/UiService.h"

#include <QPointer>

namespace host::framework {

class QtUiService final : public host::ui::Service {
public:
    // Installs itself for its lifetime.
    QtUiService();
    ~QtUiService() override;
    QtUiService(const QtUiService&) = delete;
    QtUiService& operator=(const QtUiService&) = delete;

    // The owner of boxes and dialogs.
    void setOwner(QWidget* owner) { owner_ = owner; }

    host::ui::Answer message(const std::string& text, const std::string& title,
                             host::ui::Buttons buttons, host::ui::Icon icon) override;
    void beep() override;
    int execModal(QWidget* dialog) override;
    void showModeless(QWidget* widget, QWidget* owner) override;
    void setTopmost(QWidget* widget, bool topmost) override;
    std::optional<host::ui::FileChoice> saveFileName(const host::ui::FileDialog& request) override;
    std::optional<host::ui::FileChoice> openFileName(const host::ui::FileDialog& request) override;
    std::optional<host::ui::CatalogChoice> catalogSave(const host::ui::CatalogSave& request) override;
    void processEvents() override;
    void waitForEvents() override;
    void setScreenPointer(int code) override;
    host::ui::Date today() override;
    host::ComPtr<IUnknown> editSymbol(QWidget* dialog, const host::ComPtr<IUnknown>& copy) override;

private:
    host::ui::Service* previous_ = nullptr;
    QPointer<QWidget> owner_;
    bool pointerSet_ = false;
};

// The system's forms are plain widgets, often without a parent: nothing places them, and
// without a window manager they open at the screen's corner over the menu and the toolbar,
// taking the clicks meant for its buttons. A window not yet placed opens centred over
// `over`'s window; one without a parent is kept above that window by a window manager.
void placeOver(QWidget* form, QWidget* over);

// "Description (*.a)|*.a|Other (*.b)|*.b" as Qt's name filters, and back.
QString qtFilters(const std::string& filters);

} // namespace host::framework
