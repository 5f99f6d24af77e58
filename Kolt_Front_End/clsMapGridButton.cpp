/*
 * Runs a modal grid wizard from a toolbar click, then generates grids from the settings it leaves
 * behind. The click handler hands the form the application, blocks in the modal call and reads
 * GridSettings only afterwards; null there means nothing is generated. The form stays loaded until
 * generation ends, and the step counter goes into the error box to show how far the click got.
 */
#include "Kolt_Front_End/clsMapGridButton.h"

#include "Kolt_Front_End/ErrorHandling.h"
#include "Kolt_Front_End/frmGridSettings.h"
#include "Kolt_Front_End/frmResources.h"
#include "Kolt_Front_End/modGenerators.h"
#include "host/carto/Carto.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"

#include <memory>

namespace kolt {

bool clsMapGridButton::enabled() {
    try {
        auto doc = host::com::need(m_pApp.get())->document();
        // Both are read, the focus map's reference first.
        auto frame = doc->focusMap();
        auto reference = frame ? frame->spatialReference() : nullptr;
        bool projected = reference && reference.as<IHostProjectedSystem>();
        auto view = doc->activeView();
        bool onLayout = view && view.as<IHostPageLayout>();
        // Layout view is enough by itself; in any other view the focus map needs a projected
        // reference.
        return onLayout || projected;
    } catch (...) {
        return false;
    }
}

std::int32_t clsMapGridButton::bitmap() {
    auto& resources = frmResources::Instance();
    return resources.Bitmap(resources.picCreateGrid);
}

void clsMapGridButton::onClick() {
    // A run letting messages through is still going: this click waits for nothing.
    if (GeneratorRun::Active())
        return;
    int step = 0;
    std::unique_ptr<frmGridSettings> wizard;
    host::ComPtr<clsCreateGrids> settings;
    try {
        step = 1;
        wizard = std::make_unique<frmGridSettings>();
        wizard->m_Application = m_pApp;
        step = 2;
        host::ui::service().execModal(wizard.get());
        step = 3;
        settings = wizard->GridSettings;
        if (!settings) {
            step = 4;
            wizard->Unload();
            return;
        }
        step = 5;
        settings->GenerateGrids2(m_pApp.get());
        step = 6;
        wizard->Unload();
    } catch (...) {
        // Both values are taken before the cleanup, while the failure is still the exception being
        // handled.
        HRESULT number = CurrentErrorNumber();
        std::string description = CurrentErrorDescription();
        if (wizard)
            wizard->Unload();
        wizard.reset();
        settings = nullptr;
        // A form that was unloaded ends the click silently, after the same cleanup.
        if (number == host::framework::E_FORM_UNLOADED)
            return;
        g_bErrorFormatted = false;
        host::ui::messageBox("Error in clsMapGridButton_OnClick.  Error " + std::to_string(number) +
                             ": " + std::to_string(step) + " - " + description);
    }
}

} // namespace kolt
