/*
 * Decides when the map grid command is available and starts it. enabled asks the document and its
 * view afresh on every call and stores nothing; onClick hands the runner the wizard's result
 * member and the method to call on it.
 */
#include "Kolt_Front_End/generators/grid/clsMapGridButton.h"

#include "Kolt_Front_End/extension/frmResources.h"
#include "Kolt_Front_End/generators/grid/frmGridSettings.h"
#include "host/carto/Carto.h"

namespace kolt {

bool clsMapGridButton::enabled() {
    try {
        auto doc = host::com::need(m_pApp.get())->document();
        // Both are read, the focus map's reference first.
        auto frame = doc->focusMap();
        // Without a focus map the reference stays null, and the layout test alone decides.
        auto reference = frame ? frame->spatialReference() : nullptr;
        bool projected = reference && reference.as<IHostProjectedSystem>();
        auto view = doc->activeView();
        bool onLayout = view && view.as<IHostPageLayout>();
        return onLayout || projected;
    } catch (...) {
        // A failed read counts as disabled, so no exception leaves this query.
        return false;
    }
}

std::int32_t clsMapGridButton::bitmap() {
    auto& resources = frmResources::Instance();
    return resources.Bitmap(resources.picCreateGrid);
}

void clsMapGridButton::onClick() {
    RunWizardCommand("clsMapGridButton_OnClick", m_pApp, &frmGridSettings::GridSettings,
                     &clsCreateGrids::GenerateGrids2);
}

} // namespace kolt
