#include "Kolt_Front_End/clsStripMapButton.h"

#include "Kolt_Front_End/ErrorHandling.h"
#include "Kolt_Front_End/frmResources.h"
#include "Kolt_Front_End/frmSMapSettings.h"
#include "Kolt_Front_End/modGenerators.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"

#include <memory>

namespace kolt {

std::int32_t clsStripMapButton::bitmap() {
    auto& resources = frmResources::Instance();
    return resources.Bitmap(resources.picCreateStripMap);
}

void clsStripMapButton::onClick() {
    // A run letting messages through is still going: this click waits for nothing.
    if (GeneratorRun::Active())
        return;
    int step = 0;
    std::unique_ptr<frmSMapSettings> wizard;
    host::ComPtr<clsCreateStripMap> settings;
    try {
        step = 1;
        wizard = std::make_unique<frmSMapSettings>();
        wizard->m_Application = m_pApp;
        step = 2;
        host::ui::service().execModal(wizard.get());
        step = 3;
        settings = wizard->StripMapSettings;
        if (!settings) {
            step = 4;
            wizard->Unload();
            return;
        }
        step = 5;
        settings->GenerateStripMap(m_pApp.get());
        step = 6;
        wizard->Unload();
    } catch (...) {
        HRESULT number = CurrentErrorNumber();
        std::string description = CurrentErrorDescription();
        if (wizard)
            wizard->Unload();
        wizard.reset();
        settings = nullptr;
        if (number == host::framework::E_FORM_UNLOADED)
            return;
        g_bErrorFormatted = false;
        host::ui::messageBox("Error in clsStripMapButton_OnClick.  Error " +
                             std::to_string(number) + ": " + std::to_string(step) + " - " +
                             description);
    }
}

} // namespace kolt
