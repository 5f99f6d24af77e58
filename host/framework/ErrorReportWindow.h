// The error-report window: receives a call-stack report and shows it to the user.
#pragma once

#include "host/com/ComPtr.h"

#include <string>

struct IErrorReportWindow : IUnknown {
    PV_IID("{E5E3C2B8-5C7A-4C43-9D55-0B8A4B0F6C21}");
    virtual void setText(const std::string& text) = 0;
    // Modal or not, the report waits for the user to dismiss it (through the UI service).
    virtual void show(bool modal) = 0;
};
constexpr CLSID CLSID_ErrorReportWindow = makeGuid("{40ACCBDA-720A-4B17-980B-B173F791958E}");

namespace host::framework {
// Registers the window class with the component runtime (idempotent).
void registerErrorReportWindow();
} // namespace host::framework
