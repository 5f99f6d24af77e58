// Test double for the UI service: records every wait in order and answers from a queue.
// A call with no scripted answer is recorded as a failure (plain OK boxes default to OK),
// so a test asserts unanswered() is empty instead of hanging on a dialog.
#pragma once

#include "host/framework/UiService.h"

#include <deque>
#include <vector>

namespace host::testing {

class ScriptedUi : public host::ui::Service {
public:
    struct Call {
        std::string kind; // "message", "beep", "modal", "modeless", "save", "open", ...
        std::string text;
        std::string title;
        host::ui::Buttons buttons = host::ui::Buttons::Ok;
        host::ui::Icon icon = host::ui::Icon::None;
    };

    // Installs itself for its lifetime.
    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    void answer(host::ui::Answer a) { answers_.push_back(a); }
    void answerModal(std::function<int(QWidget*)> f) { modal_.push_back(std::move(f)); }
    void answerFile(std::optional<host::ui::FileChoice> c) { files_.push_back(std::move(c)); }
    void onProcessEvents(std::function<void()> f) { pump_ = std::move(f); }
    // The catalog save dialog's answer: a location and a name (the request's canSave still
    // decides; a refusal is recorded as "catalog refused" and ends as a cancel), or cancel.
    void answerCatalog(std::optional<host::ui::CatalogChoice> c) { catalog_.push_back(std::move(c)); }
    void setToday(host::ui::Date d) { today_ = d; }
    // The symbol dialog's answer: the new symbol, or null for Cancel.
    void answerSymbol(host::ComPtr<IUnknown> symbol) { symbols_.push_back(std::move(symbol)); }

    const std::vector<Call>& calls() const { return calls_; }
    // Texts of the message boxes shown, in order.
    std::vector<std::string> messages() const;
    const std::vector<std::string>& unanswered() const { return unanswered_; }
    void clear() { calls_.clear(); }

    host::ui::Answer message(const std::string& text, const std::string& title,
                             host::ui::Buttons buttons, host::ui::Icon icon) override;
    void beep() override;
    int execModal(QWidget* dialog) override;
    void showModeless(QWidget* widget, QWidget* owner) override;
    void setTopmost(QWidget*, bool) override {}
    std::optional<host::ui::FileChoice> saveFileName(const host::ui::FileDialog& r) override;
    std::optional<host::ui::FileChoice> openFileName(const host::ui::FileDialog& r) override;
    std::optional<host::ui::CatalogChoice> catalogSave(const host::ui::CatalogSave& r) override;
    void processEvents() override;
    void setScreenPointer(int code) override { pointer_ = code; }
    int screenPointer() const { return pointer_; }
    host::ui::Date today() override { return today_; }
    host::ComPtr<IUnknown> editSymbol(QWidget* dialog, const host::ComPtr<IUnknown>& copy) override;

private:
    std::optional<host::ui::FileChoice> file(const char* kind, const host::ui::FileDialog& r);

    host::ui::Service* previous_ = nullptr;
    std::deque<host::ui::Answer> answers_;
    std::deque<std::function<int(QWidget*)>> modal_;
    std::deque<std::optional<host::ui::FileChoice>> files_;
    std::deque<host::ComPtr<IUnknown>> symbols_;
    std::deque<std::optional<host::ui::CatalogChoice>> catalog_;
    std::function<void()> pump_;
    std::vector<Call> calls_;
    std::vector<std::string> unanswered_;
    host::ui::Date today_{2026, 12, 21};
    int pointer_ = 0;
};

} // namespace host::testing
