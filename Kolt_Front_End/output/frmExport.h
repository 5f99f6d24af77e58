// The export dialog: writes the book, the series, a page list or one page through one of
// the host's exporters, a file a page. Shown inside the panel's frame; OK runs the export
// and closes the dialog, Cancel closes it.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "Kolt_Front_End/output/OutputForm.h"
#include "host/com/Variant.h"
#include "host/framework/Application.h"
#include "host/framework/FormFrame.h"
#include "host/output/Output.h"
#include "host/registry/Registry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace host::output {
class PageRun;
}

namespace kolt {

// Where the dialog keeps its choices and the exporters their options (current user).
inline constexpr const char* ExportDlgKey = "Software\\VEXO\\Export\\ExportDlg";
inline constexpr const char* ExportObjectsParamsKey = "Software\\VEXO\\Export\\ExportObjectsParams";

class frmExport : public OutputForm {
public:
    frmExport();
    ~frmExport() override;

    QLabel* lblExportTo;
    QLineEdit* txtFilename;
    QPushButton* cmdBrowse;
    QLabel* Label1;
    QLabel* lblExportType;
    QComboBox* cboSaveAsType;
    QPushButton* cmdOptions;
    QGroupBox* fraPageRange;
    QRadioButton* optAll;
    QRadioButton* optCurrentPage;
    QRadioButton* optPages;
    QLineEdit* txtPages;
    QLabel* lblDescription;
    QCheckBox* chkDisabled;
    QPushButton* cmdExport;
    QPushButton* cmdCancel;
    QLabel* lblStatus;

    // Fills the exporter list, selects the remembered exporter and proposes a file name; a
    // failure passes to the caller.
    void InitializeTheForm();
    void SetupDialog() {}
    std::string GetKvdName();
    std::string GetRootNameFromPath(const std::string& path);
    std::string GetPathFromPathAndFilename(const std::string& path);
    host::com::Variant GetRegistryValue(HKEY hive, const std::string& keyPath,
                                        const std::string& valueName, std::int16_t valueType,
                                        const host::com::Variant& defaultValue);
    void SetRegistryValue(HKEY hive, const std::string& keyPath, const std::string& valueName,
                          std::int16_t valueType, const host::com::Variant& value);

    // The export run's own operations. SetupToExport reports its failure and answers false.
    bool SetupToExport(IHostExporter* exporter, host::carto::DeviceRect& deviceFrame,
                       IHostActiveView* activeView, const std::string& fileName);
    void SetOutputQuality(IHostActiveView* activeView, std::int32_t ratio);
    double ConvertToPixels(const std::string& orientation, IHostExporter* exporter);

    // Event handlers.
    void cboSaveAsType_Click();
    void txtFilename_Change();
    void cmdBrowse_Click();
    void cmdOptions_Click();
    void cmdExport_Click();
    void Unload() override;

    // The dialog's state (read by tests).
    host::ComPtr<IHostExporter> CurrentExporter() const { return m_pExporter; }
    const std::string& Folder() const { return m_sPath; }
    const std::string& RootName() const { return m_sRootName; }
    const std::string& Extension() const { return m_sExtension; }
    std::vector<std::string> ExporterKeys() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectExporter();
    bool CheckForValidPath(const std::string& path);
    host::ComPtr<IHostExporter> ExporterOfKey(const std::string& key) const;
    // Sets up the exporter, draws the page and hands it to the run, which stamps it once its
    // file is in place.
    void ExportPage(host::output::PageRun& run, IHostDocument* document, IHostActiveView* view,
                    IOruMapPage* page, IOruMapSeries* series, const std::string& fileName,
                    const std::string& status);

    // The exporter list, highest priority first, each under its priority as text.
    std::vector<std::pair<std::string, host::ComPtr<IHostExporter>>> m_exporters;
    host::ComPtr<IHostExporter> m_pExporter;
    std::string m_sPath;
    std::string m_sRootName;
    std::string m_sExtension;
};

// The part of a path after its last separator ("/" or a typed "\"), and the folder before
// it with the separator; the check the export makes of a path.
std::size_t LastSeparator(const std::string& path);

} // namespace kolt
