// The options of the exporter chosen in the export dialog, edited on the host's property
// page for it: the page's window is taken into this dialog; OK stores the options, Cancel
// (also Escape and the close box) restores them from the settings.
#pragma once

#include "host/output/Output.h"
#include "host/output/PropertyPage.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QPushButton;

namespace kolt {

class frmExportPropDlg : public QWidget {
public:
    // The one dialog, made on first use, and its unload.
    static frmExportPropDlg& Instance();
    static void UnloadInstance();

    frmExportPropDlg();
    ~frmExportPropDlg() override;

    // The exporter to edit (its settings store with it); null releases both.
    void setExport(IHostExporter* exporter);
    // Loads the dialog and shows it modally; a failure of the load passes to the caller.
    void ShowModal(QWidget* owner);

    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The page's window while it is shown (tests look at it), 0 otherwise.
    std::int32_t PageWindow() const { return m_hWnd; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    host::ComPtr<IHostPropertyPage> CreatePropertyPage(IHostExporter* exporter);
    void DestroyPageWindow(std::int32_t hWnd);
    void Finish();

    host::ComPtr<IHostExporter> m_pExporter;
    host::ComPtr<IHostSettingsStore> m_pSettings;
    host::ComPtr<IHostPropertyPage> m_pPage;
    std::int32_t m_hWnd = 0;
    bool m_bShown = false;
};

// The programmatic identifier registered for a class identifier in braces; "" when none.
std::string CLSIDToProgID(const std::string& clsid);

} // namespace kolt
