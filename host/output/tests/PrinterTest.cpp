// The host's printers: PostScript files a sheet each, the file name for one job, dropped
// sheets, the paper forms, and a real CUPS queue when a scheduler answers.
#include "host/carto/codes.h"
#include "host/com/Error.h"
#include "host/output/DeviceContexts.h"
#include "host/output/Printers.h"
#include "host/registry/Registry.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace host::output;
namespace fs = std::filesystem;

// Owns a uniquely named temporary directory and removes it with its contents at the end of the
// scope, also when an ASSERT leaves the test early.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "pv-print-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's writable
        // buffer; the path is then copied from the result.
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (fs::path(path) / name).string(); }
    std::string path;
};

// The first n bytes of a file, or fewer when it is shorter. A file that cannot be opened gives an
// empty string, because gcount is then 0.
std::string head(const std::string& path, std::size_t n) {
    std::ifstream f(path, std::ios::binary);
    std::string s(n, '\0');
    f.read(s.data(), std::streamsize(n));
    s.resize(std::size_t(f.gcount()));
    return s;
}

// Draws a filled square through the cairo context behind the handle. The handle comes from
// startPrinting, so this belongs between the start of a job and its finish or cancel.
void drawSomething(std::int32_t hdc) {
    cairo_t* cr = deviceContext(std::uint32_t(hdc)).cairo;
    cairo_rectangle(cr, 10, 10, 100, 100);
    cairo_fill(cr);
}

// Interprets the whole file without producing output and goes by the exit status. A missing gs
// command also counts as false.
bool ghostscriptReads(const std::string& path) {
    std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + path +
                          "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(FilePrinter, WritesASheetAFileThatGhostscriptReads) {
    Folder folder;
    auto printer = createPostScriptFilePrinter();
    EXPECT_EQ(printer->name(), FilePrinterName);
    EXPECT_EQ(printer->paper()->name(), "Letter");
    auto file = printer.as<IHostFilePrinter>();
    ASSERT_TRUE(file);
    // 2550 by 3300 is 8.5 by 11 inches at 300 dots per inch.
    host::carto::DeviceRect frame{0, 0, 2550, 3300};
    for (const char* name : {"page.ps", "page.eps"}) {
        // Set again for each round, because a finished job clears the name. Only the extension
        // differs between the rounds, and it decides whether the header carries the EPSF mark
        // checked below.
        file->setOutputFileName(folder.file(name));
        drawSomething(printer->startPrinting(frame, 0));
        printer->finishPrinting();
        EXPECT_TRUE(ghostscriptReads(folder.file(name))) << name;
    }
    EXPECT_EQ(head(folder.file("page.ps"), 11), "%!PS-Adobe-");
    EXPECT_NE(head(folder.file("page.eps"), 40).find("EPSF"), std::string::npos);
    EXPECT_EQ(head(folder.file("page.ps"), 40).find("EPSF"), std::string::npos);
    // The name served one job only.
    EXPECT_EQ(file->outputFileName(), "");
    // With no name left the start itself throws, and the next check shows that it leaves no device
    // context behind.
    EXPECT_THROW(printer->startPrinting(frame, 0), host::Error);
    EXPECT_TRUE(liveDeviceContexts().empty());
}

TEST(FilePrinter, ACancelledSheetLeavesNoFileAndAMissingFolderFailsAtTheStart) {
    Folder folder;
    auto printer = createPostScriptFilePrinter();
    auto file = printer.as<IHostFilePrinter>();
    file->setOutputFileName(folder.file("half.ps"));
    drawSomething(printer->startPrinting({0, 0, 300, 300}, 0));
    // Cancelling takes the place of finishPrinting: it ends the job, releases its device context
    // and leaves nothing under the output name.
    printer->cancelPrinting();
    EXPECT_FALSE(fs::exists(folder.file("half.ps")));
    EXPECT_TRUE(liveDeviceContexts().empty());
    file->setOutputFileName(folder.file("missing/page.ps"));
    EXPECT_THROW(printer->startPrinting({0, 0, 300, 300}, 0), host::Error);
    // The failed start opened no job, so there is nothing to finish and this throws as well.
    EXPECT_THROW(printer->finishPrinting(), host::Error);
    EXPECT_TRUE(liveDeviceContexts().empty());
}

TEST(FilePrinter, PaperFormsAndOrientation) {
    auto printer = createPostScriptFilePrinter();
    auto paper = printer->paper();
    for (const PaperForm& form : paperForms()) {
        setPaperForm(paper.get(), form);
        EXPECT_EQ(paper->name(), form.name);
        // Landscape comes first and portrait second, so the test also sees that turning back
        // restores the form. A form 8.5 wide and 11 high reports a width of 11, then 8.5 again.
        paper->setOrientation(host::carto::orientationLandscape);
        EXPECT_DOUBLE_EQ(paper->querySize().width, form.height) << form.name;
        paper->setOrientation(host::carto::orientationPortrait);
        EXPECT_DOUBLE_EQ(paper->querySize().width, form.width) << form.name;
        EXPECT_DOUBLE_EQ(paper->printableBounds().xMin, 0.25);
    }
    EXPECT_THROW(paper->setOrientation(3), host::Error);
}

TEST(CurrentPrinter, TheSavedChoiceElseTheDefaultQueueElseTheFilePrinter) {
    // Taken before this test saves any choice, as the baseline for the fallback further down.
    auto first = currentPrinter();
    ASSERT_TRUE(first);
    auto queues = cupsQueues();
    // Which queue is the default depends on the machine, so the name is checked only when there is
    // no queue at all.
    if (queues.empty()) {
        EXPECT_EQ(first->name(), FilePrinterName);
    }
    auto file = createPostScriptFilePrinter();
    rememberPrinter(file.get());
    EXPECT_EQ(currentPrinter()->name(), FilePrinterName);
    // A saved queue that is gone gives way to the default.
    host::registry::Key::create(HKEY_CURRENT_USER, "Software\\Plotvane\\Printing")
        ->setText("Printer", "NoSuchQueue");
    // The printers come from separate calls, so they are compared by their choice strings and not
    // as objects.
    EXPECT_EQ(printerChoice(currentPrinter().get()), printerChoice(first.get()));
    EXPECT_EQ(printerChoices().back(), FilePrinterName);
    EXPECT_FALSE(createPrinter("NoSuchQueue"));
}

// A scheduler and a cups-pdf queue come from scripts/test.sh; without them the test skips,
// except under CI where it must run.
TEST(CupsPrinter, TwoSheetsBecomeTwoPdfFiles) {
    // The null check comes first because a std::string must not be built from a null pointer.
    bool ci = std::getenv("CI") && std::string(std::getenv("CI")) == "true";
    const char* out = std::getenv("PV_CUPS_PDF_DIR");
    auto queues = cupsQueues();
    // An empty directory variable counts as unset.
    if (queues.empty() || !out || !*out) {
        // FAIL returns from the test, so the skip below is reached only outside CI.
        if (ci)
            FAIL() << "no CUPS scheduler or cups-pdf queue answers";
        GTEST_SKIP() << "no CUPS scheduler with a cups-pdf queue (scripts/test.sh starts one)";
    }
    const char* queueName = std::getenv("PV_CUPS_QUEUE");
    std::string queue = queueName && *queueName ? queueName : queues.front();
    auto printer = createCupsPrinter(queue);
    EXPECT_EQ(printer->name(), "CUPS printer");
    EXPECT_EQ(printer->paper()->name(), queue);
    auto count = [&] {
        int n = 0;
        // A directory that does not exist yet counts as zero files. The search is recursive, so
        // PDFs in subfolders are found too.
        if (fs::is_directory(out))
            for (auto& e : fs::recursive_directory_iterator(out))
                n += e.path().extension() == ".pdf";
        return n;
    };
    // PDFs left by earlier runs are counted here, so only the growth by two matters.
    int before = count();
    auto size = printer->paper()->querySize();
    std::int16_t dpi = printer->resolution();
    // Paper size in inches times dots per inch, cut to whole pixels: 8.5 at 300 gives 2550.
    host::carto::DeviceRect frame{0, 0, std::int32_t(size.width * dpi),
                                  std::int32_t(size.height * dpi)};
    for (int sheet = 0; sheet < 2; ++sheet) {
        drawSomething(printer->startPrinting(frame, 0));
        printer->finishPrinting();
    }
    // The scheduler converts jobs on its own time after finishPrinting returns, so the files are
    // polled for up to 60 seconds. The steady clock keeps that limit unaffected by changes to the
    // system time.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (count() < before + 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(count(), before + 2);

    // A queue that is gone refuses the job at the finish, and its spool file goes.
    auto spools = [] {
        int n = 0;
        for (auto& e : fs::directory_iterator("/tmp"))
            n += e.path().filename().string().rfind("plotvane-print-", 0) == 0;
        return n;
    };
    int spooled = spools();
    // Unlike createPrinter, which gives null for an unknown queue, this hands back a printer that
    // can start a job; the error is expected only from finishPrinting.
    auto gone = createCupsPrinter("PlotvaneQueueThatIsGone");
    drawSomething(gone->startPrinting(frame, 0));
    try {
        gone->finishPrinting();
        // Records the failure without leaving the test, so the spool and device context checks
        // below still run.
        ADD_FAILURE() << "a gone queue took the job";
    } catch (const host::Error& e) {
        EXPECT_NE(e.description().find("PlotvaneQueueThatIsGone"), std::string::npos);
    }
    EXPECT_EQ(spools(), spooled);
    EXPECT_TRUE(liveDeviceContexts().empty());
}

} // namespace
