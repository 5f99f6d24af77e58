/*
 * Keeps the latest report text and shows it as a critical message box with an Ok button through
 * the UI service, and registers a factory that makes such windows for the component runtime.
 */
#include "host/framework/ErrorReportWindow.h"

#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/framework/UiService.h"

namespace host::framework {
namespace {

class ErrorReportWindow final : public host::com::ComObject<host::com::NoModule, IErrorReportWindow> {
public:
    void setText(const std::string& text) override { text_ = text; }
    void show(bool) override {
        host::ui::service().message(text_, "Error Report", host::ui::Buttons::Ok,
                                    host::ui::Icon::Critical);
    }

private:
    std::string text_;
};

} // namespace

void registerErrorReportWindow() {
    // The initializer of a function-local static runs once, so later calls register nothing.
    static const bool done = [] {
        host::com::registerFactory(CLSID_ErrorReportWindow, "Plotvane.ErrorReportWindow", [] {
            return host::com::makeObject<ErrorReportWindow>().as<IUnknown>();
        });
        return true;
    }();
    (void)done;
}

} // namespace host::framework
