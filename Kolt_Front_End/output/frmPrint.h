// The print dialog: sends the book, the series, a page list or one page to the current
// printer, in tiles and copies, or into PostScript files. Shown inside the panel's frame;
// OK prints and closes the dialog, Cancel closes it.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "Kolt_Front_End/output/OutputForm.h"
#include "host/framework/Application.h"
#include "host/framework/FormFrame.h"

#include <QSpinBox>

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace host::output {
class PageRun;
}

namespace kolt {

class frmPrint : public OutputForm {
public:
    frmPrint();
    ~frmPrint() override;

    QGroupBox* fraPrinter;
    QLabel* lblName;
    QLabel* lblStatus;
    QLabel* lblType;
    QLabel* lblLocation;
    QLabel* lblComment;
    QPushButton* cmdSetup;
    QCheckBox* chkPrintToFile;
    QGroupBox* fraPageRange;
    QRadioButton* optPrintAll;
    QRadioButton* optPrintCurrentPage;
    QRadioButton* optPrintPages;
    QLineEdit* txtPrintPages;
    QLabel* lblPrintPagesDesc;
    QCheckBox* chkDisabled;
    QGroupBox* fraMapSize;
    QRadioButton* optTile;
    QWidget* fraTileOptions;
    QRadioButton* optTileAll;
    QRadioButton* optPages;
    QLineEdit* txtFrom;
    QLineEdit* txtTo;
    QRadioButton* optScale;
    QRadioButton* optProceed;
    QGroupBox* fraCopies;
    QLabel* lblNumberofCopies;
    QLineEdit* txtCopies;
    QSpinBox* UpDown1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* lblPrintStatus;

    // The geometry of one tile: resolution, device rectangle, the part of the page and the
    // printable sheet in device units. A failure is shown and the values stay as far as
    // they were made.
    void SetupToPrint(IHostPrinter* printer, IHostLayoutPage* layoutPage, std::int16_t tile,
                      std::int32_t& resolution, host::carto::DeviceRect& deviceRect,
                      host::ComPtr<IHostEnvelope>& pageBounds,
                      host::ComPtr<IHostEnvelope>& deviceFrame);
    // The tiles to print of the current page; a failure is shown and the count stays.
    void CheckNumberOfPages(IHostLayoutPage* layoutPage, IHostPrinter* printer,
                            std::int16_t& tileCount);
    // The sheets a run that tiles prints of the layout on this printer, counted with the
    // paper turned to the layout's orientation as the run turns it, whatever mapping the
    // layout page holds now; the layout page and the paper are left as they were.
    static std::int16_t TileCount(IHostLayoutPage* layoutPage, IHostPrinter* printer);

    // Event handlers.
    void chkPrintToFile_Click();
    void optTile_Click();
    void optScale_Click();
    void optProceed_Click();
    void cmdSetup_Click();
    void cmdOK_Click();
    void Unload() override;

private:
    void ShowPrinter(IHostPrinter* printer);
    void PrintPage(host::output::PageRun& run, IHostPrinter* printer, IHostLayoutPage* layoutPage,
                   IOruMapPage* page, IOruMapSeries* series, std::int32_t copies);

    // The print-to-file name of the run in hand.
    bool m_bToFile = false;
    std::string m_sBaseName;
    std::string m_sExtension;
};

// The two parts of a print-to-file name: without a "." after the last separator the whole
// name and "ps"; otherwise the text before the name's first "." and the text up to the next.
void SplitPrintFileName(const std::string& path, std::string& baseName, std::string& extension);

} // namespace kolt
