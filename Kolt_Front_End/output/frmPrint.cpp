/*
 * Prints the current page, a series or a book to the host's printer, or to files, one sheet for
 * each tile and copy. cmdOK_Click reads the choices, sets the layout page's mapping and the
 * paper's orientation, gathers the pages and hands them one by one to PrintPage with a single
 * shared run. PrintPage works out the tiles through CheckNumberOfPages and SetupToPrint, draws the
 * page and then sends its sheets. The print-to-file members are set before the first page and read
 * for each sheet. The two tile helpers show their own errors and return, while other failures
 * during printing reach cmdOK_Click and end the run.
 */
#include "Kolt_Front_End/output/frmPrint.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/output/frmExport.h"
#include "host/carto/codes.h"
#include "host/com/Variant.h"
#include "host/framework/MousePointer.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"
#include "host/geometry/Geometry.h"
#include "host/output/PageExport.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace kolt {

using host::ComPtr;
using host::com::need;
using host::com::Variant;

// Splits at the first dot of the file name; the base keeps the folder, and the extension ends at a
// second dot if there is one. So "C:\out\plot.eps" gives "C:\out\plot" and "eps", "plot.ps.bak"
// gives "plot" and "ps", and a name without a dot gets "ps".
void SplitPrintFileName(const std::string& path, std::string& baseName, std::string& extension) {
    auto separator = LastSeparator(path);
    // The search starts after the last separator, so a dot in a folder name is not taken for the
    // extension: "C:\v1.2\plot" stays whole and gets "ps".
    std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    auto first = path.find('.', nameStart);
    if (first == std::string::npos) {
        baseName = path;
        extension = "ps";
        return;
    }
    baseName = path.substr(0, first);
    auto second = path.find('.', first + 1);
    extension = path.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                    : second - first - 1);
}

frmPrint::frmPrint()
    : fraPrinter(new QGroupBox("Printer", this)), lblName(new QLabel(fraPrinter)),
      lblStatus(new QLabel(fraPrinter)), lblType(new QLabel(fraPrinter)),
      lblLocation(new QLabel(fraPrinter)), lblComment(new QLabel(fraPrinter)),
      cmdSetup(new QPushButton("Setup...", fraPrinter)),
      chkPrintToFile(new QCheckBox("Print to File", fraPrinter)),
      fraPageRange(new QGroupBox("Page Range", this)),
      optPrintAll(new QRadioButton("All", fraPageRange)),
      optPrintCurrentPage(new QRadioButton("Current page", fraPageRange)),
      optPrintPages(new QRadioButton("Pages:", fraPageRange)),
      txtPrintPages(new QLineEdit(fraPageRange)),
      lblPrintPagesDesc(new QLabel("Enter page number and/ or page ranges separated by commas.  "
                                   "For example, 1,3,5-12",
                                   fraPageRange)),
      chkDisabled(new QCheckBox("Don't output disabled pages", fraPageRange)),
      fraMapSize(new QGroupBox("Map Larger than Printer Paper", this)),
      optTile(new QRadioButton("Tile map to printer paper", fraMapSize)),
      fraTileOptions(new QWidget(fraMapSize)), optTileAll(new QRadioButton("All", fraTileOptions)),
      optPages(new QRadioButton("Pages", fraTileOptions)), txtFrom(new QLineEdit("1", fraTileOptions)),
      txtTo(new QLineEdit("1", fraTileOptions)),
      optScale(new QRadioButton("Scale map to fit printer paper", fraMapSize)),
      optProceed(new QRadioButton("Proceed with printing, some clipping may occur", fraMapSize)),
      fraCopies(new QGroupBox("Copies", this)),
      lblNumberofCopies(new QLabel("Number of Copies:", fraCopies)),
      txtCopies(new QLineEdit("1", fraCopies)), UpDown1(new QSpinBox(fraCopies)),
      cmdOK(new QPushButton("OK", this)), cmdCancel(new QPushButton("Cancel", this)),
      lblPrintStatus(new QLabel(this)) {
    setObjectName("frmPrint");
    setWindowTitle("Print");
    for (auto [w, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {lblName, "lblName"}, {lblType, "lblType"}, {cmdSetup, "cmdSetup"},
             {chkPrintToFile, "chkPrintToFile"}, {optPrintAll, "optPrintAll"},
             {optPrintCurrentPage, "optPrintCurrentPage"}, {optPrintPages, "optPrintPages"},
             {txtPrintPages, "txtPrintPages"}, {chkDisabled, "chkDisabled"}, {optTile, "optTile"},
             {fraTileOptions, "fraTileOptions"}, {optTileAll, "optTileAll"}, {optPages, "optPages"},
             {txtFrom, "txtFrom"}, {txtTo, "txtTo"}, {optScale, "optScale"},
             {optProceed, "optProceed"}, {txtCopies, "txtCopies"}, {UpDown1, "UpDown1"},
             {cmdOK, "cmdOK"}, {cmdCancel, "cmdCancel"}, {lblPrintStatus, "lblPrintStatus"}})
        w->setObjectName(name);
    lblPrintPagesDesc->setWordWrap(true);

    auto* printer = new QGridLayout(fraPrinter);
    printer->addWidget(new QLabel("Name:", fraPrinter), 0, 0);
    printer->addWidget(lblName, 0, 1);
    printer->addWidget(cmdSetup, 0, 2);
    printer->addWidget(new QLabel("Status:", fraPrinter), 1, 0);
    printer->addWidget(lblStatus, 1, 1);
    printer->addWidget(new QLabel("Type:", fraPrinter), 2, 0);
    printer->addWidget(lblType, 2, 1);
    printer->addWidget(new QLabel("Where:", fraPrinter), 3, 0);
    printer->addWidget(lblLocation, 3, 1);
    printer->addWidget(new QLabel("Comment:", fraPrinter), 4, 0);
    printer->addWidget(lblComment, 4, 1);
    printer->addWidget(chkPrintToFile, 4, 2);

    auto* range = new QGridLayout(fraPageRange);
    range->addWidget(optPrintAll, 0, 0);
    range->addWidget(optPrintCurrentPage, 1, 0);
    range->addWidget(optPrintPages, 2, 0);
    range->addWidget(txtPrintPages, 2, 1);
    range->addWidget(lblPrintPagesDesc, 3, 0, 1, 2);
    range->addWidget(chkDisabled, 4, 0, 1, 2);

    auto* tiles = new QGridLayout(fraTileOptions);
    tiles->addWidget(optTileAll, 0, 0);
    tiles->addWidget(optPages, 1, 0);
    tiles->addWidget(new QLabel("from:", fraTileOptions), 1, 1);
    tiles->addWidget(txtFrom, 1, 2);
    tiles->addWidget(new QLabel("to:", fraTileOptions), 1, 3);
    tiles->addWidget(txtTo, 1, 4);
    auto* size = new QVBoxLayout(fraMapSize);
    size->addWidget(optTile);
    size->addWidget(fraTileOptions);
    size->addWidget(optScale);
    size->addWidget(optProceed);

    // The range is set before the signals are connected. It lifts the spin box from its default 0
    // to 1, which matches the "1" already in txtCopies, and its limits are the ones the text
    // handler below checks against.
    UpDown1->setRange(1, 999);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    auto* copies = new QHBoxLayout(fraCopies);
    copies->addWidget(lblNumberofCopies);
    copies->addWidget(txtCopies);
    copies->addWidget(UpDown1);

    auto* left = new QVBoxLayout;
    left->addWidget(fraPageRange);
    left->addWidget(fraCopies);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* right = new QVBoxLayout;
    right->addWidget(fraMapSize);
    right->addLayout(buttons);
    auto* lower = new QHBoxLayout;
    lower->addLayout(left);
    lower->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraPrinter);
    layout->addLayout(lower);
    layout->addWidget(lblPrintStatus);

    Queued<frmPrint>(cmdSetup, &frmPrint::cmdSetup_Click);
    Queued<frmPrint>(cmdOK, &frmPrint::cmdOK_Click);
    Queued<frmPrint>(cmdCancel, &frmPrint::cmdCancel_Click);
    QObject::connect(chkPrintToFile, &QCheckBox::toggled, this, [this] { chkPrintToFile_Click(); });
    QObject::connect(optTile, &QRadioButton::toggled, this, [this] { optTile_Click(); });
    QObject::connect(optScale, &QRadioButton::toggled, this, [this] { optScale_Click(); });
    QObject::connect(optProceed, &QRadioButton::toggled, this, [this] { optProceed_Click(); });
    QObject::connect(UpDown1, &QSpinBox::valueChanged, this,
                     [this](int value) { txtCopies->setText(QString::number(value)); });
    // The other half of the link between the text and the spin box. Text that is no number or lies
    // outside 1 to 999 leaves the spin box as it was; the run itself reads the text.
    QObject::connect(txtCopies, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        int value = text.toInt(&ok);
        if (ok && value >= UpDown1->minimum() && value <= UpDown1->maximum()) {
            // Without the blocker the new value would come back through valueChanged and rewrite
            // the text during typing: "05" would turn into "5" under the cursor.
            QSignalBlocker quiet(UpDown1);
            UpDown1->setValue(value);
        }
    });

    // Form load.
    fraTileOptions->setEnabled(false);
    // These defaults are set after the connections, so checking optScale also runs its handler,
    // which leaves the tile options disabled.
    chkDisabled->setChecked(true);
    optPrintAll->setChecked(true);
    optScale->setChecked(true);
}

frmPrint::~frmPrint() = default;

// Printing to a file allows one copy only, since PrintPage sets the output name once for a tile
// and further copies would go to the same name. Setting the text to "1" also moves the spin box
// through textChanged.
void frmPrint::chkPrintToFile_Click() {
    bool toFile = chkPrintToFile->isChecked();
    if (toFile)
        txtCopies->setText("1");
    for (QWidget* w : {static_cast<QWidget*>(fraCopies), static_cast<QWidget*>(txtCopies),
                       static_cast<QWidget*>(UpDown1), static_cast<QWidget*>(lblNumberofCopies)})
        w->setEnabled(!toFile);
}

// Choosing tiling always starts again from all tiles. Disabling the container disables the from
// and to boxes with it but keeps their text, which PrintPage therefore reads only while optTile is
// checked.
void frmPrint::optTile_Click() {
    if (optTile->isChecked()) {
        fraTileOptions->setEnabled(true);
        optTileAll->setChecked(true);
    } else {
        fraTileOptions->setEnabled(false);
    }
}

// toggled fires when the button goes off as well as on, so only the on case acts; the same holds
// for optProceed_Click.
void frmPrint::optScale_Click() {
    if (optScale->isChecked())
        fraTileOptions->setEnabled(false);
}

void frmPrint::optProceed_Click() {
    if (optProceed->isChecked())
        fraTileOptions->setEnabled(false);
}

// Fails on a null printer or one without paper, so cmdSetup_Click tests for a printer first and
// clears the labels itself when there is none.
void frmPrint::ShowPrinter(IHostPrinter* printer) {
    lblName->setText(QString::fromStdString(need(need(printer)->paper().get())->name()));
    lblType->setText(QString::fromStdString(printer->name()));
}

// Opens the host's page and print setup, waits until it is closed, then brings the printer labels
// and the print-to-file box up to date with the printer now chosen.
void frmPrint::cmdSetup_Click() {
    if (running() || unloaded())
        return;
    Run run(*this);
    // Local copies keep the same application and frame in use for the whole handler, although the
    // wait below lets other events run.
    auto app = Application;
    auto frame = ExportFrame;
    // Counts the stages for the error box, so a failure can be placed; a new stage needs its own
    // number in order.
    int step = 0;
    try {
        step = 1;
        if (need(app.get())->isDialogVisible(host::framework::DialogPageAndPrintSetup))
            return;
        step = 2;
        app->showDialog(host::framework::DialogPageAndPrintSetup, Variant(true));
        step = 3;
        ShowFrame(frame, false);
        step = 4;
        bool visible = false;
        // The wait is a poll: the host is asked whether its dialog is still up, and events are let
        // through between the questions so that the dialog can work. Events are handled at least
        // once, even when the dialog is already gone.
        do {
            visible = app->isDialogVisible(host::framework::DialogPageAndPrintSetup);
            host::ui::service().waitForEvents();
        } while (visible);
        step = 5;
        auto printer = model::Query<IHostApplicationOutput>(app.get())->printer();
        if (printer) {
            ShowPrinter(printer.get());
        } else {
            lblName->clear();
            lblType->clear();
        }
        step = 6;
        // Only a printer with the file interface can print to a file. Unchecking the box also runs
        // chkPrintToFile_Click when it was checked, which enables the copies controls again.
        if (!printer || !printer.as<IHostFilePrinter>()) {
            chkPrintToFile->setChecked(false);
            chkPrintToFile->setEnabled(false);
        } else {
            chkPrintToFile->setEnabled(true);
        }
        step = 7;
        ShowFrame(frame, true);
    } catch (...) {
        // The frame comes back before the error box, so a failure during the wait does not leave
        // the dialog hidden.
        ShowFrame(frame, true);
        ShowError("cmdSetup_Click - ", step);
    }
}

void frmPrint::Unload() {
    if (unloaded())
        return;
    ReleaseHanded();
    ScheduleDelete();
}

// Gives the number of the last tile to print: the layout page's count, lowered by the "to" box
// when tiling a range. With 6 tiles, "4" gives 4 and "9" leaves 6. Errors are shown here and not
// passed on: if the count itself fails, tileCount keeps the caller's value, and if reading the
// "to" text fails, the full count stands.
void frmPrint::CheckNumberOfPages(IHostLayoutPage* layoutPage, IHostPrinter* printer,
                                  std::int16_t& tileCount) {
    int step = 0;
    try {
        step = 1;
        tileCount = need(layoutPage)->printerPageCount(printer, 0.0);
        step = 2;
        if (!optTile->isChecked())
            return;
        step = 3;
        if (optPages->isChecked() && !txtTo->text().isEmpty()) {
            std::int16_t to = Variant(txtTo->text().toStdString()).toInt16();
            if (to < tileCount)
                tileCount = to;
        }
    } catch (...) {
        ShowError("CheckNumberOfPages - ", step);
    }
}

// Answers how many sheets the page would take if tiled, whatever mapping is chosen at the moment.
// It switches the layout page to tiling and the paper to the page's orientation for the count,
// then puts both back.
std::int16_t frmPrint::TileCount(IHostLayoutPage* layoutPage, IHostPrinter* printer) {
    auto paper = need(need(printer)->paper().get());
    int mapping = need(layoutPage)->pageToPrinterMapping();
    int orientation = paper->orientation();
    // Called on success and on failure alike, so the trial settings do not stay behind. The old
    // values are read before anything is changed.
    auto restore = [&] {
        layoutPage->setPageToPrinterMapping(mapping);
        paper->setOrientation(orientation);
    };
    try {
        paper->setOrientation(layoutPage->orientation());
        layoutPage->setPageToPrinterMapping(host::carto::mappingTile);
        std::int16_t count = layoutPage->printerPageCount(printer, 0.0);
        restore();
        return count;
    } catch (...) {
        restore();
        throw;
    }
}

// Works out one tile's geometry into the reference arguments and shows a failure instead of
// passing it on. Results are written as they are reached: if the paper size cannot be read,
// deviceRect and pageBounds are already new while deviceFrame and resolution keep the values the
// caller passed in.
void frmPrint::SetupToPrint(IHostPrinter* printer, IHostLayoutPage* layoutPage, std::int16_t tile,
                            std::int32_t& resolution, host::carto::DeviceRect& deviceRect,
                            ComPtr<IHostEnvelope>& pageBounds, ComPtr<IHostEnvelope>& deviceFrame) {
    int step = 0;
    try {
        step = 1;
        std::int16_t dpi = need(printer)->resolution();
        step = 2;
        // Already whole numbers, shifted to the origin on a zero-origin printer.
        deviceRect = need(layoutPage)->deviceBounds(printer, tile, 0.0, dpi);
        step = 5;
        pageBounds = layoutPage->pageBounds(printer, tile, 0.0);
        step = 6;
        auto paper = need(printer->paper().get())->querySize();
        step = 7;
        // The whole sheet in device units, from the origin: a paper size of 8.5 by 11 at a
        // resolution of 300 gives a frame of 2550 by 3300.
        deviceFrame = host::geometry::newEnvelope(0, 0, paper.width * dpi, paper.height * dpi);
        step = 8;
        resolution = dpi;
    } catch (...) {
        ShowError("SetupToPrint - ", step);
    }
}

// Prints one page in two passes: first the geometry of all its tiles is collected, then the page
// is drawn and its sheets are sent. With no tile in range the page is still drawn, but nothing is
// printed.
void frmPrint::PrintPage(host::output::PageRun& run, IHostPrinter* printer,
                         IHostLayoutPage* layoutPage, IOruMapPage* page, IOruMapSeries* series,
                         std::int32_t copies) {
    // The tiles and their geometry depend on the layout page and the printer alone. They are
    // worked out before the page is drawn: their boxes let messages through, and what the
    // user does then must not reach the sheets of this page.
    std::int16_t tiles = 0;
    // Starts from 0, so a failed count leaves no tile to print.
    CheckNumberOfPages(layoutPage, printer, tiles);
    std::string name = model::PageName(page);
    lblPrintStatus->setText(QString::fromStdString("Printing page " + name + " ..."));
    // The "from" box counts only for a tiled range, and an empty box means 1. With 6 tiles, from 2
    // and to 4 prints tiles 2, 3 and 4; a start beyond the last tile prints none.
    std::int16_t first = 1;
    if (optTile->isChecked() && optPages->isChecked() && !txtFrom->text().isEmpty())
        first = Variant(txtFrom->text().toStdString()).toInt16();
    // One sheet's geometry, kept by value until after the drawing. The envelopes are shared
    // pointers, but SetupToPrint puts in new ones instead of changing the old, so earlier sheets
    // keep their own.
    struct Tile {
        std::int32_t number;
        std::int32_t resolution;
        host::carto::DeviceRect deviceRect;
        ComPtr<IHostEnvelope> pageBounds, deviceFrame;
    };
    std::vector<Tile> sheets;
    Tile current{0, 0, {}, nullptr, nullptr};
    // A "from" of 0 or less starts at tile 1. The counter is wider than tiles, so it can step past
    // the largest 16-bit count and end the loop.
    for (std::int32_t tile = std::max<std::int32_t>(first, 1); tile <= tiles; ++tile) {
        // A failed set-up goes on with what it made and the values of the tile before.
        SetupToPrint(printer, layoutPage, std::int16_t(tile), current.resolution,
                     current.deviceRect, current.pageBounds, current.deviceFrame);
        current.number = tile;
        sheets.push_back(current);
    }

    // The document variable holds the reference for the whole method; docArg only borrows the
    // pointer, because DrawPage takes the address of one.
    auto document = Application->document();
    IHostDocument* docArg = document.get();
    IOruMapSeries* seriesArg = series;
    VARIANT_BOOL refresh = VARIANT_FALSE;
    // DrawPage has shown its own box when it fails; such a page is not printed.
    if (FAILED(page->DrawPage(&docArg, &seriesArg, &refresh)))
        return;
    ShowPageSpecificAnnotation(Application, model::PageNumber(page));
    auto view = document->activeView();
    // Sheets go out tile by tile, with all copies of one tile before the next.
    for (const Tile& t : sheets) {
        if (m_bToFile) {
            // The tile number keeps the tiles of one page in separate files. With base
            // "C:\out\map", page "A1" and extension "ps", tile 2 ends in "_2.ps", as in
            // "C:\out\map_A1_2.ps"; under the other mappings the name is "C:\out\map_A1.ps".
            // FileNamePart is given the text before and after the page name along with the name.
            std::string after = layoutPage->pageToPrinterMapping() == host::carto::mappingTile
                                    ? "_" + std::to_string(t.number) + "." + m_sExtension
                                    : "." + m_sExtension;
            std::string file =
                m_sBaseName + "_" + FileNamePart(name, m_sBaseName + "_", after) + after;
            need(ComPtr<IHostPrinter>(printer).as<IHostFilePrinter>().get())->setOutputFileName(file);
        }
        // A copy count of 0 or less sends no sheet, though the page has been drawn.
        for (std::int32_t copy = 1; copy <= copies; ++copy) {
            host::output::PrintedSheet sheet;
            // Null if no set-up has got as far as its frame, as when the first tile's failed. The
            // run then ends here with an error instead of printing a sheet without a frame.
            need(t.deviceFrame.get());
            // Rounds to whole device units, because a size times a resolution can fall just short:
            // 2480.9999 becomes 2481, where a plain cast would cut it to 2480.
            sheet.deviceFrame = {std::int32_t(std::nearbyint(t.deviceFrame->xMin())),
                                 std::int32_t(std::nearbyint(t.deviceFrame->yMin())),
                                 std::int32_t(std::nearbyint(t.deviceFrame->xMax())),
                                 std::int32_t(std::nearbyint(t.deviceFrame->yMax()))};
            sheet.dpi = t.resolution;
            sheet.deviceRect = t.deviceRect;
            sheet.pageBounds = t.pageBounds;
            // Stamped once the sheet is out; a failed sheet stops the run.
            run.exportLayout(view.get(), printer, sheet, StampWhenOut(page));
        }
    }
}

// Runs the whole print job. Choices that can stop it, such as the file name, the page list and the
// number of copies, are settled before the first page is drawn.
void frmPrint::cmdOK_Click() {
    if (running() || unloaded())
        return;
    Run run(*this);
    // The globals are copied once, so the run keeps the same book, series and page, and holds
    // references to them, while message boxes and drawing let other events through.
    auto app = Application;
    auto frame = ExportFrame;
    auto book = aRazIdoZure;
    auto series = aOruMapSeries;
    auto single = aOruMapPage;
    bool frameHidden = false;
    // Every early stop and failure after the save dialog shows the dialog again.
    auto showAgain = [&] {
        if (frameHidden)
            ShowFrame(frame, true);
    };
    int step = 0;
    try {
        step = 1;
        auto pointer = host::framework::HostMousePointer::create();
        pointer->setPointer(2);
        step = 2;
        auto printer = model::Query<IHostApplicationOutput>(need(app.get()))->printer();
        need(printer.get());
        auto document = app->document();
        auto layoutPage = document->pageLayout()->page();
        step = 3;
        // Fixed here for the whole run: PrintPage reads this member and not the check box, and the
        // base name and extension are filled in only when it is true.
        m_bToFile = chkPrintToFile->isChecked();
        if (m_bToFile) {
            host::ui::FileDialog request;
            request.filters = "Postscript Files (*.ps,*.eps)|*.ps,*.eps";
            request.title = "Print to File";
            ShowFrame(frame, false);
            // Set right after the frame is hidden, so showAgain acts from here on; before that it
            // does nothing, as the dialog is still on screen.
            frameHidden = true;
            auto choice = host::ui::service().saveFileName(request);
            if (!choice || choice->path.empty()) {
                host::ui::messageBox("Please specify a file name for the page(s)");
                showAgain();
                return;
            }
            SplitPrintFileName(choice->path, m_sBaseName, m_sExtension);
        }
        step = 4;
        // One mapping serves every page of the run, with proceeding as the case left when neither
        // tiling nor scaling is checked. PrintPage reads it back to decide whether file names
        // carry a tile number.
        layoutPage->setPageToPrinterMapping(optTile->isChecked()    ? host::carto::mappingTile
                                            : optScale->isChecked() ? host::carto::mappingScale
                                                                    : host::carto::mappingProceed);
        step = 5;
        // The paper is turned to the page's orientation before any tile is counted, the same order
        // TileCount uses, since the count is made for the printer's paper.
        need(printer->paper().get())->setOrientation(layoutPage->orientation());
        step = 6;
        bool enabledOnly = chkDisabled->isChecked();
        std::vector<ComPtr<IOruMapPage>> pages;
        if (!PagesToOutput(single, book, series.get(), optPrintAll->isChecked(),
                           optPrintPages->isChecked(), txtPrintPages->text().toStdString(),
                           enabledOnly, pages)) {
            showAgain();
            return;
        }
        step = 7;
        // Read before the first page, so text that cannot be converted stops the run with nothing
        // printed.
        std::int32_t copies = Variant(txtCopies->text().toStdString()).toInt32();
        step = 8;
        // One run spans all pages of the series and the book. finish is reached only when no sheet
        // has failed and no early return was taken.
        host::output::PageRun pageRun;
        if (!pages.empty()) {
            // Raised once for a series, before its first page is drawn; an empty list leaves the
            // series alone, which matters when there is none.
            RaisePageEffectFlags(series.get());
            for (auto& page : pages)
                PrintPage(pageRun, printer.get(), layoutPage.get(), page.get(), series.get(),
                          copies);
        }
        step = 9;
        // A book is printed series by series in its own order. Here only the choice about disabled
        // pages applies, as the page range was used up in PagesToOutput. An empty book brings the
        // dialog back and ends the run.
        if (book) {
            std::int32_t count = model::ContentCount(book.get());
            if (count == 0) {
                showAgain();
                return;
            }
            for (std::int32_t j = 0; j < count; ++j) {
                auto each = model::ContentItem(book.get(), j);
                // Each series' pages are collected before its flags are raised and its first page
                // is drawn, so the list is settled when printing of that series starts.
                auto seriesPages = SeriesPages(need(each.get()), enabledOnly);
                RaisePageEffectFlags(each.get());
                for (auto& page : seriesPages)
                    PrintPage(pageRun, printer.get(), layoutPage.get(), page.get(), each.get(),
                              copies);
            }
        }
        pageRun.finish();
        step = 10;
        lblPrintStatus->setText("");
        CloseAfterRun(frame);
    } catch (...) {
        // The status line is cleared and the dialog is back before the error box opens. Step 8
        // places a failure among the listed pages and step 9 in the book or in finishing the run.
        lblPrintStatus->setText("");
        showAgain();
        ShowError("cmdOK_Click - ", step);
    }
}

} // namespace kolt
