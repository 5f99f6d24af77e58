// The export and print runs of the map book's dialogs against the work they are made of.
//
// Export: the dialog's run over books of the benchmark town of 100 and 1,024 pages (10 x 10
// and 32 x 32 tiles) to PNG and PDF at 150 dpi, against the sum, measured in the same run,
// of DrawPage and one page export through the page-export seam for each page (the mean of a
// pass before and one after the run). Printed: both times, their ratio, and the resident
// memory the run added, so its growth from 100 to 1,024 pages can be read.
// Tiling: one A0 page printed into PostScript files on A4 sheets (tile mapping) against the
// number of tiles times one whole-page PostScript draw at the printer's resolution.
//
//   bench_outputruns [--pages N]    (at most N pages of each book, default all)
// The model library is opened from PV_BUILD_LIB_DIR (default: the build's library folder).
#include "BookDocument.h"

#include "Kolt_Front_End/output/frmExport.h"
#include "Kolt_Front_End/output/frmPrint.h"
#include "host/com/ComObject.h"
#include "host/framework/UiService.h"
#include "host/output/PageExport.h"
#include "host/output/Printers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace bench;

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Nobody waits: boxes go to standard error, the print-to-file dialog answers a fixed name.
class BenchUi final : public host::ui::Service {
public:
    std::string saveAs;
    host::ui::Answer message(const std::string& text, const std::string&, host::ui::Buttons,
                             host::ui::Icon) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        return host::ui::Answer::Ok;
    }
    void beep() override {}
    int execModal(QWidget*) override { return 0; }
    void showModeless(QWidget*, QWidget*) override {}
    void setTopmost(QWidget*, bool) override {}
    std::optional<host::ui::FileChoice> saveFileName(const host::ui::FileDialog&) override {
        return host::ui::FileChoice{saveAs, 1};
    }
    std::optional<host::ui::FileChoice> openFileName(const host::ui::FileDialog&) override {
        return std::nullopt;
    }
    void processEvents() override { QCoreApplication::processEvents(); }
    void setScreenPointer(int) override {}
    host::ui::Date today() override { return {2026, 12, 21}; }
};

class BenchApplication final
    : public host::com::ComObject<host::com::NoModule, IHostApplication, IHostApplicationOutput> {
public:
    ComPtr<IHostDocument> doc;
    ComPtr<IHostPrinter> currentPrinter;

    std::string name() const override { return "Plotvane"; }
    ComPtr<IHostDocument> document() const override { return doc; }
    std::int32_t hWnd() const override { return 0; }
    ComPtr<IHostStatusBar> statusBar() override { return nullptr; }
    ComPtr<IHostTemplateList> templates() const override {
        return host::com::makeObject<Templates>();
    }
    ComPtr<IExtension> findExtensionByName(const std::string&) const override { return nullptr; }
    ComPtr<ICommand> currentTool() const override { return nullptr; }
    void setCurrentTool(const ComPtr<IUnknown>&) override {}
    void showDialog(int, const host::com::Variant&) override {}
    bool isDialogVisible(int) const override { return false; }
    ComPtr<IHostCommandBars> commandBars() const override { return nullptr; }
    ComPtr<IHostPrinter> printer() const override { return currentPrinter; }
    void setPrinter(const ComPtr<IHostPrinter>& p) override { currentPrinter = p; }
    ComPtr<IHostDisplay> display() const override { return nullptr; }

private:
    struct Templates final : host::com::ComObject<host::com::NoModule, IHostTemplateList> {
        int count() const override { return 1; }
        std::string item(int) const override { return "/tmp/book.kvd"; }
    };
};

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void exportRun(BookModel& model, int perSide, int limit, const char* kind) {
    BookDocument book(model, perSide);
    auto app = host::com::makeObject<BenchApplication>();
    app->doc = book.doc;
    int pages = std::min<int>(limit, int(book.pages.size()));
    std::string dir = book.folder.path();
    LONG first = 1; // the pages are numbered from 1
    query<IOruMapSeriesProps>(book.series.get())->put_StartNumber(&first);
    // Warm the caches and the encoder once, so neither side pays for first use.
    auto view = book.doc->pageLayout().as<IHostActiveView>();
    auto exporter = std::string(kind) == "png" ? host::output::createPngExporter()
                                               : host::output::createPdfExporter();
    std::string ext = std::string(".") + kind;
    book.draw(book.pages[0].get());
    host::output::exportLayout(view.get(), exporter.get(), dir + "/warm" + ext, kDpi);

    auto* dialog = new kolt::frmExport;
    dialog->Application = app;
    dialog->aOruMapSeries = book.series;
    dialog->InitializeTheForm();
    for (int i = 0; i < dialog->cboSaveAsType->count(); ++i)
        if (dialog->cboSaveAsType->itemText(i).toLower().contains(kind))
            dialog->cboSaveAsType->setCurrentIndex(i);
    dialog->CurrentExporter()->setResolution(kDpi);
    dialog->txtFilename->setText(QString::fromStdString(dir + "/run" + ext));
    dialog->optPages->setChecked(true);
    dialog->txtPages->setText(QString::fromStdString("1-" + std::to_string(pages)));
    dialog->chkDisabled->setChecked(false);
    // The same pages drawn and exported one by one, before and after the run, so that
    // neither side is the one that meets the pages' texts and files first.
    double drawing = 0, exporting = 0;
    auto reference = [&](const char* tag) {
        for (int i = 0; i < pages; ++i) {
            auto t = Clock::now();
            book.draw(book.pages[std::size_t(i)].get());
            drawing += seconds(t);
            t = Clock::now();
            // A file of its own for each page, as the run writes them.
            host::output::exportLayout(view.get(), exporter.get(),
                                       dir + "/" + tag + std::to_string(i) + ext, kDpi);
            exporting += seconds(t);
        }
    };
    reference("before_");
    long rssBefore = residentKiB();
    auto start = Clock::now();
    dialog->cmdExport_Click();
    double run = seconds(start);
    flushDeletes();
    long rssAfter = residentKiB();
    int written = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        written += e.path().filename().string().rfind("run_", 0) == 0;
    if (written == 0)
        std::fprintf(stderr, "the run wrote no page\n");
    reference("after_");
    drawing /= 2;
    exporting /= 2;
    double sum = drawing + exporting;
    std::printf("%4d pages to %s: run %.2f s; DrawPage %.2f s + export %.2f s = %.2f s; "
                "run / sum = %.3f; the run added %ld KiB resident\n",
                pages, kind, run, drawing, exporting, sum, run / sum, rssAfter - rssBefore);
    std::fflush(stdout);
}

void tilingRun(BookModel& model, int limit) {
    BookDocument book(model, 10);
    auto page = book.doc->pageLayout()->page();
    page->putCustomSize(33.11, 46.81); // A0, portrait
    auto app = host::com::makeObject<BenchApplication>();
    app->doc = book.doc;
    auto printer = host::output::createPostScriptFilePrinter();
    host::output::setPaperForm(printer->paper().get(), host::output::paperForms()[3]); // A4
    app->currentPrinter = printer;
    page->setPageToPrinterMapping(2);
    int tiles = page->printerPageCount(printer, 0);
    tiles = std::min(tiles, limit);
    book.draw(book.pages[44].get());

    auto* ui = static_cast<BenchUi*>(&host::ui::service());
    ui->saveAs = book.folder.file("atlas.ps");
    auto* dialog = new kolt::frmPrint;
    dialog->Application = app;
    dialog->aOruMapSeries = book.series;
    dialog->aOruMapPage = book.pages[44];
    dialog->chkPrintToFile->setChecked(true);
    dialog->optTile->setChecked(true);
    dialog->optPages->setChecked(true);
    dialog->txtTo->setText(QString::number(tiles));
    auto start = Clock::now();
    dialog->cmdOK_Click();
    double run = seconds(start);
    flushDeletes();

    auto exporter = host::output::createPostScriptExporter();
    exporter.as<IHostExporterFormats>()->setFormat(1);
    auto view = book.doc->pageLayout().as<IHostActiveView>();
    auto t = Clock::now();
    host::output::exportLayout(view.get(), exporter.get(), book.folder.file("whole.ps"),
                               printer->resolution());
    double whole = seconds(t);
    std::printf("A0 on A4, %d tiles: run %.2f s; one whole-page draw %.3f s; "
                "run / (tiles x whole) = %.3f\n",
                tiles, run, whole, run / (tiles * whole));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int limit = 1 << 30;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--pages")
            limit = std::max(1, std::atoi(argv[i + 1]));
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    BenchUi ui;
    host::ui::setService(&ui);
    try {
        host::output::install();
        BookModel model;
        for (int perSide : {10, 32})
            for (const char* kind : {"png", "pdf"})
                exportRun(model, perSide, limit, kind);
        tilingRun(model, limit);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_outputruns: %s\n", e.what());
        host::ui::setService(nullptr);
        return 1;
    }
    host::ui::setService(nullptr);
    return 0;
}
