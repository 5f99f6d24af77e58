// The one place where the program waits for a person: message boxes, modal and modeless
// forms, file dialogs, message pumps, the screen pointer and today's date. The program
// installs a service backed by real dialogs; tests install host::testing::ScriptedUi.
#pragma once

#include "host/com/ComPtr.h"
#include "host/framework/Catalog.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace host::ui {

// SaveDontSaveCancel answers Yes for Save, No for Don't Save, or Cancel.
enum class Buttons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel,
    AbortRetryIgnore,
    SaveDontSaveCancel
};
enum class Icon { None, Critical, Question, Exclamation, Information };
// Values as the automation message-box results, so they can be compared with stored codes.
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct FileDialog {
    std::string title;
    std::string filters;      // "Description (*.ext)|*.ext|..."
    int filterIndex = 1;      // 1-based, as the common dialog counts
    std::string proposedName; // or a folder to start in
    bool askOverwrite = false;
};
struct FileChoice {
    std::string path;
    int filterIndex = 1;
};

// The catalog save dialog's wait. The dialog asks canDisplay about every object it lists and
// canSave about every location and name the user tries; it ends on the first accepted one.
struct CatalogSave {
    std::string title;
    std::int32_t ownerHwnd = 0;
    std::function<bool(IHostCatalogObject*)> canDisplay;
    std::function<bool(IHostCatalogObject*, const std::string&)> canSave;
};
struct CatalogChoice {
    host::ComPtr<IHostCatalogObject> location;
    std::string name;
};

struct Date {
    int year = 1899;
    int month = 12;
    int day = 30;
};

class Service {
public:
    virtual ~Service() = default;
    // An empty title means the application's name.
    virtual Answer message(const std::string& text, const std::string& title = {},
                           Buttons buttons = Buttons::Ok, Icon icon = Icon::None) = 0;
    virtual void beep() = 0;
    // Shows a form modally; returns when it hides. The result is the form's own code (0
    // when a form that hid itself sets none), or -1 when it was closed by its title bar.
    virtual int execModal(QWidget* dialog) = 0;
    virtual void showModeless(QWidget* widget, QWidget* owner) = 0;
    virtual void setTopmost(QWidget* widget, bool topmost) = 0;
    virtual std::optional<FileChoice> saveFileName(const FileDialog& request) = 0;
    virtual std::optional<FileChoice> openFileName(const FileDialog& request) = 0;
    // The catalog save dialog; a service without one answers as a cancel.
    virtual std::optional<CatalogChoice> catalogSave(const CatalogSave&) { return std::nullopt; }
    // Lets pending window messages run.
    virtual void processEvents() = 0;
    // Like processEvents, but sleeps until a message comes (or a short while has passed),
    // for loops that wait on a modeless window.
    virtual void waitForEvents() { processEvents(); }
    // Screen pointer codes: 0 default, 11 hourglass, 13 arrow and hourglass.
    virtual void setScreenPointer(int code) = 0;
    virtual Date today() = 0;
    // The symbol dialog: dialog edits copy, a copy of the caller's symbol. The symbol to
    // keep (a new object), or null when the user cancelled; a service without the dialog
    // answers as a cancel.
    virtual host::ComPtr<IUnknown> editSymbol(QWidget*, const host::ComPtr<IUnknown>&) {
        return nullptr;
    }
};

// Forms with a load step (host::forms::LoadedForm) register how to load one. A modal show
// runs the load first; runFormLoad is false when the load unloaded the form, and the
// services then throw host::Error E_FORM_UNLOADED (host/framework/codes.h).
void setFormLoader(std::function<bool(QWidget*)> loader);
bool runFormLoad(QWidget* form);

// The installed service. Without one, a headless fallback answers every box with its
// first button (Don't Save for the question of saving, so nothing is written unasked) and
// writes the text to standard error, so nothing ever blocks.
Service& service();
// Installs s (not owned; null restores the fallback); returns the one it replaces.
Service* setService(Service* s);

// Shorthand for the commonest wait: an OK box without a title.
inline void messageBox(const std::string& text) { service().message(text); }

} // namespace host::ui
