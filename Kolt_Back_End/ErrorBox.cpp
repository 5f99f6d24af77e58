#include "Kolt_Back_End/ErrorBox.h"

#include "host/com/Error.h"
#include "host/framework/UiService.h"

namespace kolt {

std::string CurrentErrorDescription() {
    try {
        throw;
    } catch (const host::Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unexpected failure";
    }
}

void ShowError(const char* procedure, int step) {
    host::ui::messageBox(std::string(procedure) + " - " + std::to_string(step) + " - " +
                         CurrentErrorDescription());
}

void ShowErrorNoStep(const char* procedure) {
    host::ui::messageBox(std::string(procedure) + " - " + CurrentErrorDescription());
}

} // namespace kolt
