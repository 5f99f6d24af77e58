// The print dialog and its run: the opener, the dialog's handlers and set-up button, the tile
// count and geometry, and scripted runs to a fake printer and into PostScript files.
#include "Kolt_Front_End/tests/FrontEndFixture.h"
#include "Kolt_Front_End/tests/output/OutputFixture.h"

#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/output/frmExport.h"
#include "Kolt_Front_End/output/frmPrint.h"
#include "host/carto/codes.h"
#include "host/com/Bstr.h"
#include "host/com/Variant.h"
#include "host/framework/codes.h"
#include "host/output/DeviceContexts.h"
#include "host/output/Printers.h"
#include "host/output/testing/FakePrinter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <filesystem>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::output::testing::FakePrinter;
namespace fs = std::filesystem;

// The base ends at the first dot after the last separator and the extension runs from there to the
// next dot, so "/out/map.final.ps" gives "/out/map" and "final". A name without a dot gets "ps".
// Dots in directories, such as "maps.v2" or "out.d", must not cut the path, and both slash and
// backslash count as separators.
TEST(PrintNames, PrintToFileNamesSplitAfterTheLastSeparator) {
    struct Case {
        std::string path, base, extension;
    } cases[] = {
        {"/out/book.ps", "/out/book", "ps"},
        {"/out/book", "/out/book", "ps"},
        {"/out/map.final.ps", "/out/map", "final"},
        {"/out/maps.v2/book.eps", "/out/maps.v2/book", "eps"},
        {"/out/maps.v2/book", "/out/maps.v2/book", "ps"},
        {"C:\\out.d\\book.ps", "C:\\out.d\\book", "ps"},
    };
    for (const Case& c : cases) {
        std::string base, extension;
        SplitPrintFileName(c.path, base, extension);
        EXPECT_EQ(base, c.base) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
}

class PrintRun : public MapBookTest {
protected:
    void SetUp() override {
        MapBookTest::SetUp();
        // A tabloid page: larger than the letter paper both ways, so tiling takes 2 x 2 sheets.
        extraContent = [](host::testing::DocumentBuilder& builder, const ComPtr<IHostDataFrame>&) {
            builder.layout()->page()->putCustomSize(11, 17);
        };
        StartHost();
        // The host takes ownership through the unique_ptr on the next line. The raw pointer is
        // kept only so that tests can script the dialogs and read what was shown, and it must not
        // be deleted here.
        dialogs = new host::framework::ScriptedHostDialogs;
        host->setHostDialogs(std::unique_ptr<host::framework::ScriptedHostDialogs>(dialogs));
        SetPrinter(printer);
    }
    // Closed dialogs are deleted late, so the pending deletions are run first, while the host and
    // panel that the dialogs refer to still exist.
    void TearDown() override {
        FlushDeletes();
        MapBookTest::TearDown();
    }
    // Passing null leaves the application without a printer, which is how the no-printer case is
    // set up.
    void SetPrinter(const ComPtr<IHostPrinter>& p) {
        host->application().as<IHostApplicationOutput>()->setPrinter(p);
    }
    // Goes through the panel's real opener and returns the form that the export frame then holds,
    // or null if that is no frmPrint. The caller doesn't own the result: a finished or cancelled
    // dialog goes away at the next FlushDeletes, so tests that look at it later hold it in a
    // QPointer.
    frmPrint* Open(IOruMapSeries* series, ComPtr<IUnknown> material) {
        panel().ShowPrinterDialog(host->application(), series, material);
        return dynamic_cast<frmPrint*>(panel().ExportFrame()->form());
    }
    ComPtr<IHostLayoutPage> LayoutPage() { return document()->pageLayout()->page(); }
    std::vector<std::string> SheetFiles() {
        std::vector<std::string> names;
        for (auto& s : printer->sheets)
            names.push_back(fs::path(s.file).filename().string());
        return names;
    }

    ComPtr<FakePrinter> printer = host::com::makeObject<FakePrinter>();
    host::framework::ScriptedHostDialogs* dialogs = nullptr;
};

// The opener has to refuse before it builds anything: one message, no print form in the export
// frame, and the frame still hidden.
TEST_F(PrintRun, WithoutAPrinterNothingOpens) {
    StoreAndReopen({SeriesSetup{}});
    SetPrinter(nullptr);
    EXPECT_FALSE(Open(firstSeries().get(), nullptr));
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{
                                 "You must have at least one printer defined before using this "
                                 "command!!!"}));
    EXPECT_FALSE(panel().ExportFrame()->visible());
}

TEST_F(PrintRun, TheOpenerShowsThePrinterAndSetsTheRangeChoices) {
    StoreAndReopen({SeriesSetup{}});
    LayoutPage()->setPageToPrinterMapping(host::carto::mappingTile);
    auto series = firstSeries();
    // The material decides which range can be chosen. Null stands for the whole series, where all
    // pages or a page list are possible; the book allows only "all"; a single page allows only
    // "current page", which is then also preselected.
    struct Case {
        const char* what;
        ComPtr<IUnknown> material;
        bool all, current, pages, currentChecked;
    } cases[] = {
        {"series", nullptr, true, false, true, false},
        {"book", ComPtr<IUnknown>(book().get()), true, false, false, false},
        {"page", ComPtr<IUnknown>(model::Page(series.get(), 0).get()), false, true, false, true},
    };
    // The print-to-file box must be enabled exactly when the printer reports that it can print to
    // a file, whatever the material. Running the three materials under both settings shows that
    // the two rules don't affect one another.
    for (bool file : {false, true}) {
        printer->kinds.file = file;
        for (Case& c : cases) {
            auto* dialog = Open(series.get(), c.material);
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(panel().ExportFrame()->visible());
            EXPECT_EQ(dialog->txtTo->text(), "4"); // 2 x 2 letter sheets for the tabloid page
            EXPECT_EQ(dialog->txtFrom->text(), "1");
            EXPECT_EQ(dialog->lblName->text(), "Letter");
            EXPECT_EQ(dialog->lblType->text(), "Fake printer");
            EXPECT_EQ(dialog->chkPrintToFile->isEnabled(), file);
            EXPECT_FALSE(dialog->chkPrintToFile->isChecked());
            EXPECT_EQ(dialog->optPrintAll->isEnabled(), c.all) << c.what;
            EXPECT_EQ(dialog->optPrintCurrentPage->isEnabled(), c.current) << c.what;
            EXPECT_EQ(dialog->optPrintPages->isEnabled(), c.pages) << c.what;
            EXPECT_EQ(dialog->txtPrintPages->isEnabled(), c.pages) << c.what;
            EXPECT_EQ(dialog->optPrintCurrentPage->isChecked(), c.currentChecked) << c.what;
            EXPECT_TRUE(dialog->optScale->isChecked());
            EXPECT_FALSE(dialog->fraTileOptions->isEnabled());
            // Each round cancels its dialog and runs the late deletion, so the next Open starts
            // from a fresh form and not from leftover choices.
            dialog->cmdCancel_Click();
            FlushDeletes();
        }
    }
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PrintRun, TheOpenerShowsTheSheetsThatTilingPrintsAndNoneIsBlank) {
    StoreAndReopen({Named({"A1"})});
    auto page = LayoutPage();
    // Whatever mapping the last run left on the layout page, and whichever way the paper is
    // turned: the count is that of the run that tiles, on the paper turned as the layout.
    struct Case {
        const char* what;
        double width, height;
        int mapping, paperOrientation;
        int sheets;
    } cases[] = {
        {"tabloid, left at proceed", 11, 17, host::carto::mappingProceed, 1, 4},
        {"letter on letter paper", 8.5, 11, host::carto::mappingTile, 1, 1},
        {"landscape letter, paper portrait", 11, 8.5, host::carto::mappingTile, 1, 1},
        {"letter wide, three sheets long", 8.5, 25, host::carto::mappingScale, 2, 3},
    };
    for (const Case& c : cases) {
        // Page size, mapping and paper orientation are set before Open because the dialog works
        // out its sheet count while it opens.
        page->putCustomSize(c.width, c.height);
        page->setPageToPrinterMapping(c.mapping);
        printer->fakePaper->paperOrientation = c.paperOrientation;
        printer->sheets.clear();
        auto* dialog = Open(firstSeries().get(), nullptr);
        ASSERT_TRUE(dialog) << c.what;
        EXPECT_EQ(dialog->txtTo->text().toInt(), c.sheets) << c.what;
        // Opening changes neither the layout page nor the printer.
        EXPECT_EQ(page->pageToPrinterMapping(), c.mapping) << c.what;
        EXPECT_EQ(printer->fakePaper->paperOrientation, c.paperOrientation) << c.what;
        // Tiling is chosen by hand because the dialog opens with scaling selected. With two copies
        // of one page the printer must receive twice the number shown in txtTo, so a wrong count
        // on either side, or an extra blank sheet, fails the comparison below.
        dialog->optTile->setChecked(true); // every tile
        dialog->txtCopies->setText("2");
        dialog->cmdOK_Click();
        EXPECT_EQ(int(printer->sheets.size()), 2 * c.sheets) << c.what;
        FlushDeletes();
    }
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PrintRun, HandlersForCopiesTilesAndTheSetupButton) {
    StoreAndReopen({SeriesSetup{}});
    printer->kinds.file = false;
    auto* dialog = Open(firstSeries().get(), nullptr);
    EXPECT_EQ(dialog->UpDown1->minimum(), 1);
    EXPECT_EQ(dialog->UpDown1->maximum(), 999);
    dialog->txtCopies->setText("5");
    // This printer reports no file support, so the opener leaves the box disabled; the test
    // enables it to reach the handler. Checking it forces copies from 5 to 1 and locks the copy
    // controls. Unchecking it unlocks them but doesn't bring the 5 back.
    dialog->chkPrintToFile->setEnabled(true);
    dialog->chkPrintToFile->setChecked(true);
    EXPECT_EQ(dialog->txtCopies->text(), "1");
    EXPECT_FALSE(dialog->fraCopies->isEnabled());
    EXPECT_FALSE(dialog->UpDown1->isEnabled());
    dialog->chkPrintToFile->setChecked(false);
    EXPECT_TRUE(dialog->txtCopies->isEnabled());
    EXPECT_EQ(dialog->txtCopies->text(), "1");

    dialog->optTile->setChecked(true);
    EXPECT_TRUE(dialog->fraTileOptions->isEnabled());
    // "Pages" is chosen and then tiling is left and entered again, to show that the tile range
    // choice isn't remembered across the change.
    dialog->optPages->setChecked(true);
    dialog->optProceed->setChecked(true);
    EXPECT_FALSE(dialog->fraTileOptions->isEnabled());
    dialog->optTile->setChecked(true);
    EXPECT_TRUE(dialog->optTileAll->isChecked()); // always back to "All"

    // "Setup...": dialog 8 for three polls, closed with a file printer chosen.
    auto other = host::com::makeObject<FakePrinter>();
    other->printerName = "Other";
    other->fakePaper->paperName = "Tabloid"; // the page fits it: one sheet
    other->fakePaper->width = 11;
    other->fakePaper->height = 17;
    other->kinds.file = true;
    // The callback swaps the printer as the scripted dialog closes, so the print dialog has to
    // read the printer after its wait and not before it. The name, paper and file support checked
    // further down come from the new printer.
    dialogs->script(host::framework::DialogPageAndPrintSetup, 3, [&] { SetPrinter(other); });
    int pumps = 0;
    bool hiddenMeanwhile = true;
    // Counts how often the waiting button lets messages through and notes whether the print dialog
    // stayed hidden at each of those moments. Four are expected: one more than the three polls for
    // which the dialog stays open.
    ui.onProcessEvents([&] {
        ++pumps;
        hiddenMeanwhile = hiddenMeanwhile && !panel().ExportFrame()->visible();
    });
    dialog->cmdSetup_Click();
    // The hook refers to local variables of this test, so it is removed as soon as the wait is
    // over.
    ui.onProcessEvents({});
    EXPECT_EQ(pumps, 4);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(panel().ExportFrame()->visible());
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_TRUE(dialogs->shown()[0].argument.toBool());
    EXPECT_EQ(dialog->lblName->text(), "Tabloid");
    EXPECT_EQ(dialog->lblType->text(), "Other");
    EXPECT_TRUE(dialog->chkPrintToFile->isEnabled());
    EXPECT_FALSE(dialog->chkPrintToFile->isChecked());
    // The new tabloid paper would take the page on one sheet, yet the field keeps the 4 it got
    // when the dialog opened. Only the printer's labels and the file box are refreshed after
    // set-up.
    EXPECT_EQ(dialog->txtTo->text(), "4"); // not recomputed

    // While dialog 8 is open the button does nothing.
    dialogs->script(host::framework::DialogPageAndPrintSetup, 100);
    // The test itself opens the dialog here, which makes the second entry in shown(). The count
    // must still be 2 after the click, which proves that the button opened no further one.
    host->application()->showDialog(host::framework::DialogPageAndPrintSetup, true);
    dialog->cmdSetup_Click();
    EXPECT_EQ(dialogs->shown().size(), 2u);
    dialog->cmdCancel_Click();
}

TEST_F(PrintRun, ADialogReplacedWhileSetupWaitsIsUnloadedOnceTheWaitIsOver) {
    StoreAndReopen({SeriesSetup{}});
    auto series = firstSeries();
    // While the set-up dialog is open the panel opens the print dialog again; that one stays
    // or is cancelled before the set-up dialog closes.
    for (bool cancelled : {false, true}) {
        // The QPointer becomes null when the dialog is deleted. That is how the test can tell that
        // the replaced dialog lives on while its own click handler is still running and is gone
        // afterwards.
        QPointer<frmPrint> waiting(Open(series.get(), nullptr));
        ASSERT_TRUE(waiting);
        QPointer<frmPrint> opened;
        bool once = false;
        dialogs->script(host::framework::DialogPageAndPrintSetup, 5);
        {
            RealDialogs person;
            AtEveryPump panelMenu([&] {
                // The hook runs at every pump, so the flag makes it open the second dialog just
                // once. In the cancelled round a later pump then closes that dialog while the
                // first one is still waiting.
                if (!once) {
                    once = true;
                    opened = Open(series.get(), nullptr);
                } else if (cancelled && opened && panel().ExportFrame()->visible()) {
                    opened->cmdCancel->click();
                }
            });
            waiting->cmdSetup_Click();
            EXPECT_TRUE(person.boxes.empty());
        }
        FlushDeletes();
        EXPECT_FALSE(waiting) << cancelled; // and with it what it held
        // The wait of the first dialog must leave the second one's state alone: if that one stayed
        // it is still the panel's visible form, and if it was cancelled the frame must not be
        // shown again.
        EXPECT_EQ(bool(opened), !cancelled);
        EXPECT_EQ(panel().ExportFrame()->visible(), !cancelled);
        if (opened) {
            EXPECT_EQ(panel().ExportFrame()->form(), opened.data());
            opened->cmdCancel_Click();
            FlushDeletes();
        }
    }
}

TEST_F(PrintRun, TileCountAndTileGeometry) {
    StoreAndReopen({SeriesSetup{}});
    auto* dialog = Open(firstSeries().get(), nullptr);
    auto page = LayoutPage();
    // Without tiling the count is 1 whatever the range says. With tiling, the tabloid page gives
    // 4, and a range ending at 2 gives 2. An end of 9 is held to the 4 that exist, an empty end
    // means up to the last tile, and 0 leaves nothing to print. Text that is no number shows one
    // box and falls back to 4.
    struct Count {
        bool tile, pages;
        const char* to;
        int count;
        int boxes;
    } counts[] = {
        {false, false, "2", 1, 0}, {true, false, "2", 4, 0}, {true, true, "2", 2, 0},
        {true, true, "9", 4, 0},   {true, true, "", 4, 0},   {true, true, "0", 0, 0},
        {true, true, "x", 4, 1},
    };
    for (const Count& c : counts) {
        ui.clear();
        page->setPageToPrinterMapping(c.tile ? host::carto::mappingTile : host::carto::mappingScale);
        (c.tile ? dialog->optTile : dialog->optScale)->setChecked(true);
        (c.pages ? dialog->optPages : dialog->optTileAll)->setChecked(true);
        dialog->txtTo->setText(c.to);
        // Starts at a value that no case expects, since 0 is a real result here; a call that left
        // the count unset would therefore fail.
        std::int16_t count = -1;
        dialog->CheckNumberOfPages(page.get(), printer.get(), count);
        EXPECT_EQ(count, c.count) << c.to;
        EXPECT_EQ(int(ui.messages().size()), c.boxes) << c.to;
        if (c.boxes) {
            EXPECT_EQ(ui.messages()[0].rfind("CheckNumberOfPages - 3 - ", 0), 0u);
        }
    }

    // A tabloid page on letter paper (8 x 10.5 inches printable at 300 dpi): tiles in rows
    // from the top-left, the whole page scaled onto one sheet, or its top-left part.
    struct Geometry {
        int mapping;
        bool zeroOrigin;
        int orientation;
        int tile;
        host::carto::DeviceRect rect;
        double xMin, xMax;
    } cases[] = {
        {host::carto::mappingTile, false, 1, 1, {75, 75, 2475, 3225}, 0, 8},
        {host::carto::mappingTile, false, 1, 2, {75, 75, 975, 3225}, 8, 11},
        {host::carto::mappingTile, true, 1, 2, {0, 0, 900, 3150}, 8, 11},
        {host::carto::mappingTile, false, 2, 1, {75, 75, 3225, 2475}, 0, 10.5},
        {host::carto::mappingScale, false, 1, 1, {75, 75, 2113, 3225}, 0, 11},
        {host::carto::mappingScale, false, 2, 1, {75, 75, 3225, 2113}, 0, 17},
        {host::carto::mappingProceed, false, 1, 1, {75, 75, 2475, 3225}, 0, 8},
        {host::carto::mappingProceed, true, 2, 1, {0, 0, 3150, 2400}, 0, 10.5},
    };
    for (const Geometry& g : cases) {
        page->setPageToPrinterMapping(g.mapping);
        printer->kinds.zeroOrigin = g.zeroOrigin;
        // Paper and page are turned together, so a landscape case compares a 17 x 11 page with a
        // printable area of 10.5 x 8 inches.
        printer->fakePaper->paperOrientation = g.orientation;
        page->setOrientation(g.orientation);
        std::int32_t resolution = 0;
        host::carto::DeviceRect rect;
        ComPtr<IHostEnvelope> bounds, frame;
        dialog->SetupToPrint(printer.get(), page.get(), std::int16_t(g.tile), resolution, rect,
                             bounds, frame);
        EXPECT_EQ(resolution, 300);
        EXPECT_EQ(rect, g.rect) << g.tile << " " << g.orientation;
        EXPECT_DOUBLE_EQ(bounds->xMin(), g.xMin);
        EXPECT_DOUBLE_EQ(bounds->xMax(), g.xMax);
        auto paper = printer->fakePaper->querySize();
        // The frame covers the whole sheet with its margins, unlike the rectangle: upright letter
        // paper gives 8.5 x 300 = 2550 by 11 x 300 = 3300.
        EXPECT_DOUBLE_EQ(frame->xMax(), paper.width * 300);
        EXPECT_DOUBLE_EQ(frame->yMax(), paper.height * 300);
    }
    dialog->cmdCancel_Click();
}

TEST_F(PrintRun, PagesTilesAndCopiesReachThePrinter) {
    StoreAndReopen({Named({"A1", "B1", "C1"}, {true, false, true})});
    auto series = firstSeries();
    // B1 is disabled, so skipping it leaves two pages. Two copies make 4 sheets, four tiles per
    // page make 8, and tiles 2 to 3 make 4. Without skipping, three pages make 3. A tile range
    // ending at 0, or 0 copies, prints nothing, and then no page may get an output date either.
    struct Case {
        const char* what;
        bool tile;
        const char* copies;
        bool skipDisabled;
        const char* from;
        const char* to;
        int sheets;
        std::vector<bool> stamped;
    } cases[] = {
        {"scale, 2 copies", false, "2", true, "1", "1", 4, {true, false, true}},
        {"all pages", false, "1", false, "1", "1", 3, {true, true, true}},
        {"tiles", true, "1", true, "1", "", 8, {true, false, true}},
        {"tiles 2 to 3", true, "1", true, "2", "3", 4, {true, false, true}},
        {"no tile", true, "1", true, "1", "0", 0, {false, false, false}},
        {"no copy", false, "0", true, "1", "1", 0, {false, false, false}},
    };
    for (const Case& c : cases) {
        // Dates and sheets are cleared for each case, so what is checked below comes from this run
        // alone.
        ResetDates(series.get());
        printer->sheets.clear();
        auto* dialog = Open(series.get(), nullptr);
        QPointer<frmPrint> alive(dialog);
        (c.tile ? dialog->optTile : dialog->optScale)->setChecked(true);
        dialog->optPages->setChecked(true);
        dialog->txtFrom->setText(c.from);
        dialog->txtTo->setText(c.to);
        dialog->txtCopies->setText(c.copies);
        dialog->chkDisabled->setChecked(c.skipDisabled);
        dialog->cmdOK_Click();
        EXPECT_TRUE(ui.messages().empty()) << c.what;
        EXPECT_EQ(int(printer->sheets.size()), c.sheets) << c.what;
        for (auto& s : printer->sheets) {
            EXPECT_TRUE(s.finished);
            // The context is given the full letter sheet at 300 dpi, not just the printable part,
            // for tiled and scaled runs alike.
            EXPECT_EQ(s.deviceFrame, (host::carto::DeviceRect{0, 0, 2550, 3300})) << c.what;
        }
        auto dates = Dates(series.get());
        for (std::size_t i = 0; i < dates.size(); ++i)
            EXPECT_EQ(dates[i], c.stamped[i] ? Today : NeverOutput) << c.what << " " << i;
        // Unlike opening the dialog, a run does leave the chosen mapping on the layout page.
        EXPECT_EQ(LayoutPage()->pageToPrinterMapping(),
                  c.tile ? host::carto::mappingTile : host::carto::mappingScale);
        FlushDeletes();
        // After a run without errors the dialog closes itself and is deleted, even if it had
        // nothing to print.
        EXPECT_FALSE(alive) << c.what;
        EXPECT_FALSE(panel().ExportFrame()->visible());
    }
    // Each run has to release the device contexts it made, including the cases that print no
    // sheet.
    EXPECT_TRUE(host::output::liveDeviceContexts().empty());
}

TEST_F(PrintRun, OnePageEvenDisabledAndEveryPageOfTheBook) {
    SeriesSetup labelled = Named({"C1"});
    labelled.labelNeighbors = true;
    StoreAndReopen({Named({"A1", "B1"}, {true, false}), labelled});
    auto series = firstSeries();
    // Index 1 is B1, the disabled page. A page picked by itself is printed all the same, while the
    // run over the book further down leaves it out.
    auto* dialog = Open(series.get(), ComPtr<IUnknown>(model::Page(series.get(), 1).get()));
    dialog->cmdOK_Click();
    EXPECT_EQ(printer->sheets.size(), 1u);
    FlushDeletes();
    printer->sheets.clear();
    dialog = Open(nullptr, ComPtr<IUnknown>(book().get()));
    // The opener disables this choice for the book, so it is forced on here to show that the run
    // still covers the whole book: A1 from the first series and C1 from the second.
    dialog->optPrintPages->setChecked(true); // not read for the book
    dialog->cmdOK_Click();
    EXPECT_EQ(printer->sheets.size(), 2u); // A1 and C1
    EXPECT_TRUE(g_bLabelsApplied); // from the second series' options
    EXPECT_FALSE(g_bClipApplied);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PrintRun, PrintToFileWritesAFilePerPageAndTile) {
    // The slash in "a/b" would otherwise split the file name into a directory and a name; it is
    // written as %2F in the file names expected below.
    StoreAndReopen({Named({"A1", "a/b"})});
    auto file = host::output::createPostScriptFilePrinter();
    SetPrinter(file);
    // A directory with a dot in its name checks, through a whole run, that the path is cut only
    // after its last separator.
    fs::create_directories(folder.file("maps.v2"));
    struct Case {
        bool tile;
        std::vector<std::string> files;
    } cases[] = {
        {false, {"book_A1.ps", "book_a%2Fb.ps"}},
        {true,
         {"book_A1_1.ps", "book_A1_2.ps", "book_A1_3.ps", "book_A1_4.ps", "book_a%2Fb_1.ps",
          "book_a%2Fb_2.ps", "book_a%2Fb_3.ps", "book_a%2Fb_4.ps"}},
    };
    for (const Case& c : cases) {
        std::string out = folder.file(c.tile ? "maps.v2/tiles" : "maps.v2/pages");
        fs::create_directories(out);
        auto* dialog = Open(firstSeries().get(), nullptr);
        EXPECT_TRUE(dialog->chkPrintToFile->isEnabled());
        dialog->chkPrintToFile->setChecked(true);
        (c.tile ? dialog->optTile : dialog->optScale)->setChecked(true);
        // The answer must be queued before OK is clicked, because the click itself asks for the
        // file. The chosen name is only a pattern: page name, and tile number when tiling, are put
        // between "book" and ".ps".
        ui.answerFile(host::ui::FileChoice{out + "/book.ps", 1});
        dialog->cmdOK_Click();
        EXPECT_TRUE(ui.messages().empty());
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(out))
            names.push_back(e.path().filename().string());
        // A directory iterator gives its entries in no fixed order, so the names are sorted before
        // they are compared with the lists, which are written in sorted order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.files);
        // Ghostscript interprets the first file without drawing it, and an exit status of 0 means
        // that it ran through as PostScript. The test needs gs on the search path; the quotes keep
        // the shell from splitting the file's path.
        std::string gs = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + out + "/" +
                         c.files[0] + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(gs.c_str()), 0);
        FlushDeletes();
    }
    bool sawSave = false;
    for (auto& call : ui.calls())
        if (call.kind == "save") {
            sawSave = true;
            EXPECT_EQ(call.title, "Print to File");
        }
    EXPECT_TRUE(sawSave);
}

TEST_F(PrintRun, EverySheetShowsItsOwnPageWhateverIsViewedWhileABoxLetsMessagesThrough) {
    StoreAndReopen({SeriesSetup{}});
    auto series = firstSeries();
    ShowNeighbours(series.get());
    SetPrinter(host::output::createPostScriptFilePrinter());
    std::string out = folder.file("out");
    fs::create_directories(out);
    auto* dialog = Open(series.get(), nullptr);
    dialog->chkPrintToFile->setChecked(true);
    dialog->optTile->setChecked(true);
    dialog->optPages->setChecked(true);
    dialog->txtTo->setText("x"); // each page's tile count shows its box
    {
        RealDialogs person(out + "/book.ps");
        // While a box is open the hook moves the layout view to the third page, C1, and changes
        // the page annotation too. A run that set up its page before the box and drew it
        // afterwards without setting it again would print C1 on the sheets of A1 and B1.
        AtEveryPump viewC1([&] {
            ViewPage(host->application(), series.get(), 2);
            ShowPageSpecificAnnotation(host->application(), 3);
        });
        dialog->cmdOK_Click();
        // Proves that the hook did run during the boxes; otherwise the pictures below would say
        // nothing. Three boxes match the three pages, whose tiles are counted one page at a time.
        EXPECT_GT(viewC1.count, 3);
        ASSERT_EQ(person.boxes.size(), 3u);
        for (auto& box : person.boxes)
            EXPECT_EQ(box.rfind("CheckNumberOfPages - 3 - ", 0), 0u) << box;
    }
    // The first tile of each page: the top 10.5 inches of the page on the sheet's printable
    // area, which begins a quarter inch in; the tiles lie there 0.25 to 1.6 inches up.
    for (const char* name : {"A1", "B1", "C1"}) {
        std::string sheet = host::output::testing::rasterized(
            out + "/book_" + std::string(name) + "_1.ps", folder.path());
        ASSERT_FALSE(sheet.empty()) << name;
        host::output::testing::RasterFile picture(sheet);
        // Two points one inch up the sheet, left and right, tell which page was drawn. The quarter
        // inch is added because the tile positions are measured on the page and the page begins at
        // the printable edge.
        EXPECT_EQ(TileShown(picture.at(0.25 + LeftOfTile, 1, 11, 72),
                            picture.at(0.25 + RightOfTile, 1, 11, 72)),
                  name);
    }
}

TEST_F(PrintRun, EarlyStopsAndFailuresShowTheDialogAgain) {
    StoreAndReopen({Named({"A1", "B1"})});
    auto series = firstSeries();
    printer->kinds.file = true;
    auto* dialog = Open(series.get(), nullptr);
    QPointer<frmPrint> alive(dialog);
    dialog->chkPrintToFile->setChecked(true);
    // No file name.
    ui.answerFile(std::nullopt);
    // OK asks for the name first, so a cancelled choice ends the run before any page is printed,
    // and the same dialog is shown again for another try.
    dialog->cmdOK_Click();
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Please specify a file name for the page(s)"}));
    EXPECT_TRUE(panel().ExportFrame()->visible());
    // A page list naming no page.
    ui.clear();
    dialog->optPrintPages->setChecked(true);
    // The series has only two pages, so a list of "7" selects none; the run ends without a sheet
    // and the dialog returns.
    dialog->txtPrintPages->setText("7");
    ui.answerFile(host::ui::FileChoice{folder.file("book.ps"), 1});
    dialog->cmdOK_Click();
    EXPECT_TRUE(panel().ExportFrame()->visible());
    EXPECT_TRUE(printer->sheets.empty());
    // Copies that are no number.
    ui.clear();
    dialog->optPrintAll->setChecked(true);
    // Printing to a file would lock the copy count at 1, so it is switched off before the bad text
    // goes in.
    dialog->chkPrintToFile->setChecked(false);
    dialog->txtCopies->setText("two");
    dialog->cmdOK_Click();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("cmdOK_Click - 7 - ", 0), 0u) << ui.messages()[0];
    // A sheet whose drawing fails is dropped, not stamped, and the run stops with its box.
    ui.clear();
    ResetDates(series.get());
    dialog->txtCopies->setText("1");
    printer->badContext = true;
    dialog->cmdOK_Click();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("cmdOK_Click - 8 - ", 0), 0u) << ui.messages()[0];
    // One cancel for two pages shows that the run stopped at the first failure and didn't go on to
    // B1.
    EXPECT_EQ(printer->cancels, 1);
    EXPECT_EQ(printer->finishes, 0);
    EXPECT_EQ(Dates(series.get()), (std::vector<DATE>(2, NeverOutput)));
    FlushDeletes();
    EXPECT_TRUE(alive);
    EXPECT_TRUE(panel().ExportFrame()->visible());
    EXPECT_TRUE(host::output::liveDeviceContexts().empty());
    // A series whose frame is gone: each page shows DrawPage's box and is not printed.
    ui.clear();
    printer->badContext = false;
    host::com::Bstr gone("Gone");
    // The property takes the address of a BSTR, so the raw value needs a variable of its own. The
    // string still belongs to gone, which has to outlive the call.
    BSTR raw = gone.get();
    model::Query<IOruMapSeriesProps>(series.get())->put_DataFrameName(&raw);
    dialog->cmdOK_Click();
    // A missing frame doesn't stop the run as the failed drawing did: both pages are tried, giving
    // two boxes. The finish count is still 0 from the start of the test, and no date is set.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>(2, "Could not find map in DrawPage routine!!!")));
    EXPECT_EQ(printer->finishes, 0);
    EXPECT_EQ(Dates(series.get()), (std::vector<DATE>(2, NeverOutput)));
}

} // namespace
} // namespace kolt::testing
