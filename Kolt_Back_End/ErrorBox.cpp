/*
 * Builds and shows the error text from inside a catch block: ShowError("DrawPage - ", 3) gives
 * "DrawPage - 3 - " plus the description of the exception being handled.
 */
#include "Kolt_Back_End/ErrorBox.h"

#include "host/com/Error.h"
#include "host/framework/UiService.h"

namespace kolt {

std::string CurrentErrorDescription() {
    return host::com::currentExceptionDescription();
}

void ShowError(const std::string& prefix, int step) {
    host::ui::messageBox(prefix + std::to_string(step) + " - " + CurrentErrorDescription());
}

void ShowErrorNoStep(const char* procedure) {
    host::ui::messageBox(std::string(procedure) + " - " + CurrentErrorDescription());
}

} // namespace kolt
