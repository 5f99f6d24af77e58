/*
 * Passes the strip map wizard's settings accessor and the generator's run method to the shared
 * wizard runner, and picks the button's picture.
 */
#include "Kolt_Front_End/clsStripMapButton.h"

#include "Kolt_Front_End/frmResources.h"
#include "Kolt_Front_End/frmSMapSettings.h"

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
