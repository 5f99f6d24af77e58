/*
 * Takes the place of the UI service while it is alive. Message boxes, forms and dialogs are
 * written to calls_ and then answered from the front of a queue for their kind; saving and opening
 * files share one queue, so answers must be queued in the order the program will ask. When a queue
 * is empty the wait ends as a cancel and a line goes to unanswered_, except that an OK-only
 * message box simply answers Ok.
 */
#include "host/framework/ScriptedUi.h"

#include "host/com/Error.h"
#include "host/framework/codes.h"

namespace host::testing {

using host::ui::Answer;
using host::ui::Buttons;

// The destructor puts back the service replaced here, so nested instances must end in reverse
// order of creation.
ScriptedUi::ScriptedUi() { previous_ = host::ui::setService(this); }
ScriptedUi::~ScriptedUi() { host::ui::setService(previous_); }

std::vector<std::string> ScriptedUi::messages() const {
    std::vector<std::string> r;
    for (const auto& c : calls_)
        if (c.kind == "message")
            r.push_back(c.text);
    return r;
}

// A queued answer is returned without comparing it with buttons, and even an OK-only box uses one
// up. With a single Yes queued, an Ok box followed by a YesNo box gives Yes to the first, while
// the second gets Cancel and is listed as unanswered.
Answer ScriptedUi::message(const std::string& text, const std::string& title, Buttons buttons,
                           host::ui::Icon icon) {
    calls_.push_back({"message", text, title, buttons, icon});
    if (!answers_.empty()) {
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    unanswered_.push_back("message: " + text);
    return Answer::Cancel;
}

void ScriptedUi::beep() { calls_.push_back({"beep", {}, {}, Buttons::Ok, host::ui::Icon::None}); }

int ScriptedUi::execModal(QWidget* dialog) {
    calls_.push_back({"modal", {}, {}, Buttons::Ok, host::ui::Icon::None});
    // The load runs before modal_ is looked at, so a form that unloads itself while loading leaves
    // the scripted handlers for the next form.
    if (!host::ui::runFormLoad(dialog))
        throw host::Error(host::framework::E_FORM_UNLOADED, "", "Object was unloaded");
    if (modal_.empty()) {
        unanswered_.push_back("modal form");
        return -1;
    }
    // Taken off the queue before it runs, so a handler that opens another modal form gets the next
    // entry and not itself.
    auto f = std::move(modal_.front());
    modal_.pop_front();
    return f(dialog);
}

void ScriptedUi::showModeless(QWidget*, QWidget*) {
    calls_.push_back({"modeless", {}, {}, Buttons::Ok, host::ui::Icon::None});
}

std::optional<host::ui::FileChoice> ScriptedUi::file(const char* kind,
                                                     const host::ui::FileDialog& r) {
    calls_.push_back({kind, r.proposedName, r.title, Buttons::Ok, host::ui::Icon::None});
    if (files_.empty()) {
        unanswered_.push_back(std::string(kind) + " dialog: " + r.title);
        return std::nullopt;
    }
    // The entry may itself be nullopt, a scripted cancel: the caller sees the same as for an empty
    // queue, but nothing is added to unanswered_.
    auto c = std::move(files_.front());
    files_.pop_front();
    return c;
}

std::optional<host::ui::FileChoice> ScriptedUi::saveFileName(const host::ui::FileDialog& r) {
    return file("save", r);
}
std::optional<host::ui::FileChoice> ScriptedUi::openFileName(const host::ui::FileDialog& r) {
    return file("open", r);
}

host::ComPtr<IUnknown> ScriptedUi::editSymbol(QWidget*, const host::ComPtr<IUnknown>&) {
    calls_.push_back({"symbol", {}, {}, Buttons::Ok, host::ui::Icon::None});
    if (symbols_.empty()) {
        unanswered_.push_back("symbol dialog");
        return nullptr;
    }
    auto symbol = std::move(symbols_.front());
    symbols_.pop_front();
    return symbol;
}

std::optional<host::ui::CatalogChoice> ScriptedUi::catalogSave(const host::ui::CatalogSave& r) {
    calls_.push_back({"catalog", {}, r.title, Buttons::Ok, host::ui::Icon::None});
    if (catalog_.empty()) {
        unanswered_.push_back("catalog dialog: " + r.title);
        return std::nullopt;
    }
    auto c = std::move(catalog_.front());
    catalog_.pop_front();
    // The choice is already off the queue, so a refusal uses it up and no further entry is tried.
    // A scripted cancel skips the check.
    if (c && r.canSave && !r.canSave(c->location.get(), c->name)) {
        calls_.push_back({"catalog refused", c->name, r.title, Buttons::Ok, host::ui::Icon::None});
        return std::nullopt;
    }
    return c;
}

void ScriptedUi::processEvents() {
    if (pump_)
        pump_();
}

} // namespace host::testing
