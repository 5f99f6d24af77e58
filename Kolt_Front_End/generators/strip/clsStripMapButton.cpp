/*
 * Clicking starts the shared wizard command with two member pointers: where the form leaves its
 * finished settings, and which of their methods then generates the pages.
 */
#include "Kolt_Front_End/generators/strip/clsStripMapButton.h"

#include "Kolt_Front_End/extension/frmResources.h"
#include "Kolt_Front_End/generators/strip/frmSMapSettings.h"

namespace kolt {

std::int32_t clsStripMapButton::bitmap() {
    auto& resources = frmResources::Instance();
    return resources.Bitmap(resources.picCreateStripMap);
}

void clsStripMapButton::onClick() {
    RunWizardCommand("clsStripMapButton_OnClick", m_pApp, &frmSMapSettings::StripMapSettings,
                     &clsCreateStripMap::GenerateStripMap);
}

} // namespace kolt
