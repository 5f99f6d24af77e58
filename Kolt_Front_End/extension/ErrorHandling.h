// Failure reports of the extension: the error box every procedure shows (its name, the step
// that failed and the description) and the call-stack report, in which each level of a call
// chain adds one line and the lowest level adds the error's number and description once.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Variant.h"
#include "host/framework/ErrorReportWindow.h"

#include <cstdint>
#include <string>

namespace kolt {

// True while a failure travels up a chain and already carries its number-and-description
// block. Lowered by the top level of the chain and by every error box (ShowError), so a
// chain reported by its caller's own box does not strip the block from the next report.
extern bool g_bErrorFormatted;

// HandleError modes: 4 hands the report to the error-report window; others show a box.
constexpr int ReportToWindow = 4;

// "Line : <step>", or "" for step 0.
std::string ErrorLineText(std::int32_t step);

// Called from a failure handler with the failure's values. An inner level throws
// host::Error (same number and source) with its location put in front of the description;
// the top level reports the chain and throws nothing of its own. The last four values are
// kept for the callers that pass them (as 0); nothing reads them.
void HandleError(bool topLevel, const std::string& location, HRESULT number,
                 const std::string& source, const std::string& description,
                 std::int32_t mode = ReportToWindow, std::int32_t further = 0,
                 const host::com::Variant& optional1 = {}, const host::com::Variant& optional2 = {},
                 const host::com::Variant& optional3 = {});

// Beep and the "Unexpected Program Error" warning box; the two differ in nothing visible.
void ShowCallStackMessage(const std::string& location, const std::string& text);
void ShowCallStackPrompt(const std::string& location, const std::string& text);
// Hands the report to the error-report window (made on first use and kept).
void ReportCallStack(const std::string& location, const std::string& text);
// Lets the kept window go; the next report makes a new one.
void ReleaseReportWindow();

// The description of the exception being handled; call inside a catch block.
std::string CurrentErrorDescription();
HRESULT CurrentErrorNumber();
std::string CurrentErrorSource();
// Raises the exception being handled again with its number and source and the description
// prefix + its own description. Call inside a catch block.
[[noreturn]] void RaiseAgain(const std::string& prefix);
// The error box of the convention, OK only and no title: prefix (ending in " - "), step,
// " - ", description, then suffix. Call inside a catch block.
void ShowError(const std::string& prefix, int step, const std::string& suffix = {});

} // namespace kolt
