/*
 * Answers the help command's two active requests: its picture comes from the shared resources
 * form, and a click shows the version box, with failures passed to ShowError along with the step
 * reached.
 */
#include "Kolt_Front_End/extension/clsHelpButton.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/frmResources.h"
#include "host/framework/UiService.h"

namespace kolt {

std::int32_t clsHelpButton::bitmap() {
    auto& resources = frmResources::Instance();
    return resources.Bitmap(resources.picHelp);
}

void clsHelpButton::onClick() {
    int step = 0;
    try {
        step = 1;
        host::ui::messageBox("KOLT Version 0.3.0");
    } catch (...) {
        ShowError("clsHelpButton_ICommand_OnClick - ", step);
    }
}

} // namespace kolt
