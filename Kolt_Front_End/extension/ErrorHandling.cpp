/*
 * Turns the exception being handled into text for the user, as one box or as a call stack gathered
 * level by level. In a chain, inner levels of HandleError throw again with their location in front
 * of the description, and the top level displays the result. g_bErrorFormatted carries state
 * between those calls: it tells a level that the number block is already in the text.
 */
#include "Kolt_Front_End/extension/ErrorHandling.h"

#include "host/com/Error.h"
#include "host/com/Runtime.h"
#include "host/framework/UiService.h"

namespace kolt {

bool g_bErrorFormatted = false;

namespace {

const char* const CRLF = "\r\n";

std::string ErrorBlock(HRESULT number, const std::string& description) {
    return std::string(CRLF) + "Error Number " + CRLF + "\t" + std::to_string(number) + CRLF +
           "Description" + CRLF + "\t" + description + CRLF + CRLF;
}

// The static inside the function gives reporting and release one shared slot, empty until the
// first report fills it.
host::ComPtr<IErrorReportWindow>& ReportWindow() {
    static host::ComPtr<IErrorReportWindow> window;
    return window;
}

void WarningBox(const std::string& location, const std::string& text) {
    auto& ui = host::ui::service();
    ui.beep();
    ui.message(std::string("An error has occured in the application.   Record the call stack "
                           "sequence") +
                   CRLF + "and the description of the error." + CRLF + CRLF +
                   "Error Call Stack Sequence " + CRLF + "\t" + location + CRLF + text,
               "Unexpected Program Error", host::ui::Buttons::Ok, host::ui::Icon::Exclamation);
}

} // namespace

std::string ErrorLineText(std::int32_t step) {
    return step == 0 ? std::string() : "Line : " + std::to_string(step);
}

void HandleError(bool topLevel, const std::string& location, HRESULT number,
                 const std::string& source, const std::string& description, std::int32_t mode,
                 std::int32_t, const host::com::Variant&, const host::com::Variant&,
                 const host::com::Variant&) {
    host::com::clearError();
    std::string text = description;
    // Only the lowest level adds the block. If B fails inside A, B throws "\tB", a line break and
    // the block; A then puts "\tA" and a line break in front.
    if (!g_bErrorFormatted)
        text = ErrorBlock(number, description);
    if (topLevel) {
        // Lowered before the report is displayed, so a failure while showing it cannot leave the
        // flag raised for the next chain.
        g_bErrorFormatted = false;
        if (mode == ReportToWindow)
            ReportCallStack(location, text);
        else
            ShowCallStackMessage(location, text);
        return;
    }
    g_bErrorFormatted = true;
    throw host::Error(number, source, "\t" + location + CRLF + text);
}

void ShowCallStackMessage(const std::string& location, const std::string& text) {
    WarningBox(location, text);
}

void ShowCallStackPrompt(const std::string& location, const std::string& text) {
    WarningBox(location, text);
}

void ReportCallStack(const std::string& location, const std::string& text) {
    std::string report = std::string("Record Call Stack Sequence - Bottom line is error line.") +
                         CRLF + CRLF + "\t" + location + CRLF + text;
    auto& window = ReportWindow();
    if (!window)
        window = host::com::create<IErrorReportWindow>(CLSID_ErrorReportWindow);
    window->setText(report);
    window->show(true);
}

void ReleaseReportWindow() { ReportWindow() = nullptr; }

std::string CurrentErrorDescription() { return host::com::currentExceptionDescription(); }

HRESULT CurrentErrorNumber() {
    // The bare throw raises the active exception again so that its type can be tested. With no
    // exception being handled it would terminate the program.
    try {
        throw;
    } catch (const host::Error& e) {
        return e.number();
    } catch (...) {
        // Exceptions other than host::Error carry no number of their own, so they all report
        // E_FAIL.
        return E_FAIL;
    }
}

std::string CurrentErrorSource() {
    try {
        throw;
    } catch (const host::Error& e) {
        return e.source();
    } catch (...) {
        return {};
    }
}

void RaiseAgain(const std::string& prefix) {
    // The arguments are evaluated before the new throw, so they still read the original exception.
    throw host::Error(CurrentErrorNumber(), CurrentErrorSource(),
                      prefix + CurrentErrorDescription());
}

void ShowError(const std::string& prefix, int step, const std::string& suffix) {
    // Whoever shows a failure ends its chain.
    g_bErrorFormatted = false;
    // Prefix "CreateMapBook_OnClick - " with step 2 gives "CreateMapBook_OnClick - 2 - " and then
    // the description.
    host::ui::messageBox(prefix + std::to_string(step) + " - " + CurrentErrorDescription() +
                         suffix);
}

} // namespace kolt
