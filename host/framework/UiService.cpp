/*
 * Keeps the current UI service and the form loader, and supplies the service used when none is
 * installed. That fallback never waits: message boxes get a fixed answer, while forms and file
 * dialogs end at once as dismissed. service() looks up the pointer on each call, so a replacement
 * takes effect from the next one.
 */
#include "host/framework/UiService.h"

#include <ctime>
#include <iostream>

namespace host::ui {
namespace {

class HeadlessService final : public Service {
public:
    Answer message(const std::string& text, const std::string& title, Buttons buttons,
                   Icon) override {
        std::cerr << (title.empty() ? "Plotvane" : title) << ": " << text << '\n';
        switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::Yes;
        case Buttons::SaveDontSaveCancel:
            return Answer::No;
        case Buttons::RetryCancel:
            return Answer::Retry;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        // Ok and OkCancel end up here.
        default:
            return Answer::Ok;
        }
    }
    void beep() override {}
    int execModal(QWidget*) override { return -1; }
    void showModeless(QWidget*, QWidget*) override {}
    void setTopmost(QWidget*, bool) override {}
    std::optional<FileChoice> saveFileName(const FileDialog&) override { return std::nullopt; }
    std::optional<FileChoice> openFileName(const FileDialog&) override { return std::nullopt; }
    std::optional<CatalogChoice> catalogSave(const CatalogSave&) override { return std::nullopt; }
    void processEvents() override {}
    void setScreenPointer(int) override {}
    Date today() override {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        // tm counts years from 1900 and months from 0, so 126 and 11 become 2026 and 12.
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    }
    host::ComPtr<IUnknown> editSymbol(QWidget*, const host::ComPtr<IUnknown>&) override {
        return nullptr;
    }
};

HeadlessService& fallback() {
    static HeadlessService s;
    return s;
}
Service* g_current = nullptr;

// Created on first use, so a loader can be registered even during another file's static
// initialisation.
std::function<bool(QWidget*)>& loader() {
    static std::function<bool(QWidget*)> f;
    return f;
}

} // namespace

void setFormLoader(std::function<bool(QWidget*)> f) { loader() = std::move(f); }
// Without a loader or a form there is nothing to load and the answer is true; only the loader
// itself can report false.
bool runFormLoad(QWidget* form) { return !loader() || !form || loader()(form); }

Service& service() { return g_current ? *g_current : fallback(); }

Service* setService(Service* s) {
    Service* old = g_current;
    g_current = s;
    return old;
}

} // namespace host::ui
