#include "Kolt_Front_End/extension/CreateMapBook.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/frmResources.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/panel/frmMapSeries.h"
#include "Kolt_Front_End/series/frmMapSeriesWiz.h"
#include "host/framework/UiService.h"

namespace kolt {

std::int32_t CreateMapBook::bitmap() {
    auto& resources = frmResources::Instance();
    return resources.Bitmap(resources.picBook);
}

void CreateMapBook::onClick() {
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book)
            return;
        step = 2;
        // Both are read: a missing panel fails here even when the book holds a series.
        bool noSeries = model::ContentCount(book.get()) < 1;
        bool rootOnly = host::com::need(g_frmMapSeries.get())->tvwMapBook().count() < 2;
        if (noSeries && rootOnly) {
            ShowMapSeriesWizard(m_pApp);
            return;
        }
        step = 3;
        host::ui::messageBox("You must remove the existing Map Series before adding another.");
    } catch (...) {
        ShowError("CreateMapBook_OnClick - ", step);
    }
}

void ShowMapSeriesWizard(const host::ComPtr<IHostApplication>& app) {
    auto& wizard = frmMapSeriesWiz::Default();
    wizard.m_pApp = app;
    wizard.Form_Load();
    host::ui::service().execModal(&wizard);
    // Closed by Finish, Cancel or its title bar: the next opening starts from a new form.
    frmMapSeriesWiz::DestroyDefault();
}

} // namespace kolt
