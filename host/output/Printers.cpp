/*
 * Turns a page into one PostScript sheet, which either stays in a named file or goes to a CUPS
 * queue through a spool file. A job runs as startPrinting, drawing into the returned device
 * context, then finishPrinting; cancelPrinting drops a sheet still open. The printer object holds
 * that sheet, its paper, its resolution and the file name for the next job. The free functions at
 * the end list the printers, build one from its choice string, and save and restore that string in
 * the registry.
 */
#include "host/output/Printers.h"

#include "host/carto/codes.h"
#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/output/DeviceContexts.h"
#include "host/output/FileSink.h"
#include "host/registry/Registry.h"

#include <cairo-ps.h>
#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace host::output {

namespace {

constexpr const char* PrintingKey = "Software\\Plotvane\\Printing";
constexpr const char* PrinterValue = "Printer";
constexpr double Margin = 0.25; // inches the host keeps clear on every sheet edge

// The stored width and height, in inches, are the sheet as its form gives it; orientation is kept
// apart and applied only when the size is asked for, so turning the sheet back and forth loses
// nothing.
class HostPaper final : public com::ComObject<com::NoModule, IHostPaper> {
public:
    HostPaper(std::string name, double width, double height, bool fixedName)
        : name_(std::move(name)), width_(width), height_(height), fixedName_(fixedName) {}

    std::string name() const override { return name_; }
    void setName(const std::string& value) override {
        // A known form name changes the size too, even for a queue's paper, whose own name stays.
        // An unknown name only relabels a paper that may be renamed and leaves its size alone.
        for (const PaperForm& f : paperForms())
            if (f.name == value) {
                setForm(f);
                return;
            }
        if (!fixedName_)
            name_ = value;
    }
    int orientation() const override { return orientation_; }
    void setOrientation(int value) override {
        if (value != carto::orientationPortrait && value != carto::orientationLandscape)
            throw host::Error(E_INVALIDARG, "HostPaper", "Unknown orientation");
        orientation_ = value;
    }
    carto::Size querySize() const override {
        // Landscape swaps the sides: Letter, stored as 8.5 x 11, reports 11 x 8.5, and its
        // printable box then runs from 0.25 to 10.75 across and from 0.25 to 8.25 down.
        return orientation_ == carto::orientationLandscape ? carto::Size{height_, width_}
                                                           : carto::Size{width_, height_};
    }
    carto::Box printableBounds() const override {
        auto s = querySize();
        return {Margin, Margin, s.width - Margin, s.height - Margin};
    }
    void setForm(const PaperForm& f) {
        width_ = f.width;
        height_ = f.height;
        if (!fixedName_)
            name_ = f.name;
    }

private:
    std::string name_;
    double width_, height_;
    bool fixedName_; // a queue's paper is named after the queue
    int orientation_ = carto::orientationPortrait;
};

// One sheet as PostScript into a file: the device context's user space is device pixels.
class PostScriptSheet {
public:
    PostScriptSheet(const std::string& path, const carto::DeviceRect& frame, double dpi,
                    const std::string& source)
        : sink_(path, source) {
        double w = frame.right - frame.left, h = frame.bottom - frame.top;
        // Checked before the surface is made, because dpi divides below and the frame gives the
        // page its size.
        if (w <= 0 || h <= 0 || dpi <= 0)
            throw host::Error(E_INVALIDARG, source, "Empty device frame");
        // The PostScript surface is measured in points: a frame of 2550 x 3300 pixels at 300 dpi
        // becomes 612 x 792. Cairo writes through the sink while drawing, so the sink must outlive
        // the surface.
        surface_ = cairo_ps_surface_create_for_stream(&FileSink::cairoWrite, &sink_,
                                                      w / dpi * 72, h / dpi * 72);
        std::string ext = std::filesystem::path(path).extension().string();
        for (char& c : ext)
            c = char(std::tolower((unsigned char)c));
        // Cairo wants the EPS setting made before anything is drawn on the page. The extension was
        // lowered first, so .EPS counts as well.
        cairo_ps_surface_set_eps(surface_, ext == ".eps");
        cairo_ = cairo_create(surface_);
        // From here callers draw in device pixels: at 300 dpi, 300 units come out as 72 points,
        // one inch.
        cairo_scale(cairo_, 72 / dpi, 72 / dpi);
        DeviceContext dc;
        dc.cairo = cairo_;
        dc.kind = ext == ".eps" ? SurfaceKind::eps : SurfaceKind::postScript;
        dc.width = w;
        dc.height = h;
        dc.dpi = dpi;
        hdc_ = openDeviceContext(dc);
    }
    PostScriptSheet(const PostScriptSheet&) = delete;
    PostScriptSheet& operator=(const PostScriptSheet&) = delete;
    ~PostScriptSheet() { release(); } // unfinished: the sink removes the file

    std::uint32_t hdc() const { return hdc_; }
    // The order matters: the page is emitted, release() makes cairo write the end of the document
    // into the sink, and only then is the sink closed.
    void finish() {
        cairo_show_page(cairo_);
        release();
        sink_.close();
    }

private:
    // Runs from both finish() and the destructor, so each handle is cleared once released and a
    // second call does nothing. The device context goes first because it refers to the cairo
    // context.
    void release() noexcept {
        if (hdc_) {
            try {
                // An exception must not escape here, since the destructor also comes this way; the
                // cairo objects below are still released.
                closeDeviceContext(hdc_);
            } catch (...) {
            }
            hdc_ = 0;
        }
        if (cairo_)
            cairo_destroy(cairo_);
        cairo_ = nullptr;
        if (surface_) {
            // Finishing, not just dropping a reference, forces the remaining output out now, even
            // if something else still holds the surface.
            cairo_surface_finish(surface_);
            cairo_surface_destroy(surface_);
        }
        surface_ = nullptr;
    }

    FileSink sink_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
    std::uint32_t hdc_ = 0;
};

// What both printers share: the paper, the file name for the next job, one sheet at a time.
class PrinterBase : public com::ComObject<com::NoModule, IHostPrinter, IHostFilePrinter> {
public:
    ComPtr<IHostPaper> paper() const override { return paper_; }
    void setPaper(const ComPtr<IHostPaper>& p) override {
        com::need(p.get());
        paper_ = p;
    }
    std::int16_t resolution() const override { return dpi_; }
    void setOutputFileName(const std::string& path) override { file_ = path; }
    std::string outputFileName() const override { return file_; }
    void cancelPrinting() override {
        // The sheet goes before the spool file, so nothing is still writing to the file when it is
        // removed. With no job open, both steps do nothing.
        sheet_.reset();
        dropSpool();
    }

protected:
    std::int32_t startSheet(const carto::DeviceRect& frame, const std::string& path,
                            const std::string& source) {
        sheet_ = std::make_unique<PostScriptSheet>(path, frame, double(dpi_), source);
        return std::int32_t(sheet_->hdc());
    }
    void finishSheet(const std::string& source) {
        if (!sheet_)
            throw host::Error(E_FAIL, source, "No sheet was started");
        // Taken out of the member first, so if finishing throws, the sheet is destroyed on the way
        // out and the printer is free for another job.
        auto sheet = std::move(sheet_);
        sheet->finish();
    }
    // A hook for printers that write to a temporary file of their own; the default has nothing to
    // remove.
    virtual void dropSpool() noexcept {}

    ComPtr<IHostPaper> paper_;
    std::int16_t dpi_ = 300;
    std::string file_;
    std::unique_ptr<PostScriptSheet> sheet_;
};

class HostPostScriptFilePrinter final : public PrinterBase {
public:
    HostPostScriptFilePrinter() {
        // The first entry of paperForms() is the default paper, so the order of that table
        // matters.
        const PaperForm& letter = paperForms().front();
        paper_ = com::makeObject<HostPaper>(letter.name, letter.width, letter.height, false);
    }
    ~HostPostScriptFilePrinter() override { cancelPrinting(); }
    std::string name() const override { return FilePrinterName; }
    std::int32_t startPrinting(const carto::DeviceRect& frame, std::int32_t) override {
        cancelPrinting();
        // The name serves this job only.
        std::string path = std::exchange(file_, {});
        if (path.empty())
            throw host::Error(E_INVALIDARG, "HostPostScriptFilePrinter", "No output file name");
        return startSheet(frame, path, "HostPostScriptFilePrinter");
    }
    void finishPrinting() override { finishSheet("HostPostScriptFilePrinter"); }
};

// Media names of the queue's options ("iso_a4_210x297mm", "na_letter_8.5x11in", "A4").
bool paperOfMedia(const std::string& media, double& width, double& height) {
    for (const PaperForm& f : paperForms()) {
        std::string lower = f.name;
        for (char& c : lower)
            c = char(std::tolower((unsigned char)c));
        std::string m = media;
        for (char& c : m)
            c = char(std::tolower((unsigned char)c));
        // The underscores demand a whole name part: iso_a4_210x297mm contains _a4_ and matches A4,
        // while iso_a4-extra_235.5x322.3mm does not and is measured by its numbers below.
        if (m == lower || m.find("_" + lower + "_") != std::string::npos) {
            width = f.width;
            height = f.height;
            return true;
        }
    }
    // For a name outside the table, the size is read around the last x: om_small-photo_100x150mm
    // gives 100 and 150, since atof stops at the first character that is not part of a number.
    auto x = media.rfind('x');
    auto underscore = media.rfind('_', x);
    if (x == std::string::npos || underscore == std::string::npos)
        return false;
    double w = std::atof(media.c_str() + underscore + 1);
    double h = std::atof(media.c_str() + x + 1);
    bool mm = media.size() > 2 && media.substr(media.size() - 2) == "mm";
    if (w <= 0 || h <= 0)
        return false;
    // Sizes not ending in mm are taken as inches; 100 x 150 mm becomes about 3.94 x 5.91. The
    // outputs are written only on success, so a caller's defaults survive a name that cannot be
    // read.
    width = mm ? w / 25.4 : w;
    height = mm ? h / 25.4 : h;
    return true;
}

class HostCupsPrinter final : public PrinterBase {
public:
    explicit HostCupsPrinter(std::string queue) : queue_(std::move(queue)) {
        // Letter at the base class's 300 dpi stands when the queue is not found or its options say
        // nothing usable.
        double width = 8.5, height = 11;
        cups_dest_t* dests = nullptr;
        int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        if (cups_dest_t* d = cupsGetDest(queue_.c_str(), nullptr, n, dests)) {
            if (const char* media = cupsGetOption("media", d->num_options, d->options))
                paperOfMedia(media, width, height);
            const char* res = cupsGetOption("printer-resolution", d->num_options, d->options);
            if (!res)
                res = cupsGetOption("Resolution", d->num_options, d->options);
            // atoi reads the leading number only, so 600x600dpi gives 600.
            if (res && std::atoi(res) > 0)
                dpi_ = std::int16_t(std::atoi(res));
        }
        // The option strings belong to this list, so they must be read before it is freed.
        cupsFreeDests(n, dests);
        paper_ = com::makeObject<HostPaper>(queue_, width, height, true);
    }
    // Cancelling has to happen here: once the base destructor runs, dropSpool() would resolve to
    // the empty base version and the spool file would stay behind.
    ~HostCupsPrinter() override { cancelPrinting(); }
    std::string name() const override { return "CUPS printer"; }
    std::int32_t startPrinting(const carto::DeviceRect& frame, std::int32_t) override {
        cancelPrinting();
        std::string path = std::exchange(file_, {});
        // With a file name set, the sheet is written there and not sent to the queue; only a job
        // without one gets a spool file.
        if (path.empty()) {
            char pattern[] = "/tmp/plotvane-print-XXXXXX.ps";
            // The 3 is the length of the .ps suffix that mkstemps must keep; it fills in the X
            // characters in place, so pattern then holds the real name.
            int fd = ::mkstemps(pattern, 3);
            if (fd < 0)
                throw host::Error(E_OUTPUT_WRITEFAULT, "HostCupsPrinter",
                                  "Cannot make a spool file");
            ::close(fd);
            // Recorded before the sheet starts, so if that throws, the next cancelPrinting() still
            // removes the file.
            spool_ = pattern;
            path = spool_;
        }
        return startSheet(frame, path, "HostCupsPrinter");
    }
    void finishPrinting() override {
        // The sheet must be complete and closed before CUPS reads the file. An empty spool name
        // afterwards means the output went to the caller's own file, and the job ends here.
        finishSheet("HostCupsPrinter");
        if (spool_.empty())
            return;
        std::string spool = std::exchange(spool_, {});
        // CUPS returns the job number, or 0 on failure. The spool file is removed in either case,
        // before the error is raised.
        int job = cupsPrintFile(queue_.c_str(), spool.c_str(), "Plotvane", 0, nullptr);
        std::remove(spool.c_str());
        if (job == 0)
            throw host::Error(E_FAIL, "HostCupsPrinter",
                              "The print queue " + queue_ + " refused the job: " +
                                  cupsLastErrorString());
    }
    const std::string& queue() const { return queue_; }

private:
    void dropSpool() noexcept override {
        if (!spool_.empty())
            std::remove(spool_.c_str());
        spool_.clear();
    }
    std::string queue_;
    std::string spool_;
};

} // namespace

const std::vector<PaperForm>& paperForms() {
    // Sizes are in inches, portrait; A4 comes to about 8.27 x 11.69. Built once on first use, so
    // returned references stay valid.
    static const std::vector<PaperForm> forms{{"Letter", 8.5, 11},
                                              {"Legal", 8.5, 14},
                                              {"Tabloid", 11, 17},
                                              {"A4", 210 / 25.4, 297 / 25.4},
                                              {"A3", 297 / 25.4, 420 / 25.4}};
    return forms;
}

void setPaperForm(IHostPaper* paper, const PaperForm& form) {
    // Only this implementation of the paper can take a form; a null or foreign paper is left as it
    // is.
    if (auto* own = dynamic_cast<HostPaper*>(paper))
        own->setForm(form);
}

ComPtr<IHostPrinter> createPostScriptFilePrinter() {
    return com::makeObject<HostPostScriptFilePrinter>();
}

ComPtr<IHostPrinter> createCupsPrinter(const std::string& queue) {
    return com::makeObject<HostCupsPrinter>(queue);
}

std::vector<std::string> cupsQueues() {
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> queues;
    for (int i = 0; i < n; ++i) {
        // An instance is a second set of saved options for the same queue, which would list its
        // name twice.
        if (dests[i].instance)
            continue;
        // The default queue goes to the front: lab and office, with office the default, come back
        // as office, lab.
        if (dests[i].is_default)
            queues.insert(queues.begin(), dests[i].name);
        else
            queues.push_back(dests[i].name);
    }
    cupsFreeDests(n, dests);
    return queues;
}

std::vector<std::string> printerChoices() {
    auto choices = cupsQueues();
    choices.push_back(FilePrinterName);
    return choices;
}

ComPtr<IHostPrinter> createPrinter(const std::string& choice) {
    if (choice == FilePrinterName)
        return createPostScriptFilePrinter();
    // Only a queue CUPS lists now is accepted, so a saved choice whose queue is gone yields null
    // and the caller can fall back.
    for (const std::string& q : cupsQueues())
        if (q == choice)
            return createCupsPrinter(q);
    return nullptr;
}

std::string printerChoice(IHostPrinter* printer) {
    // name() is the same text for every CUPS printer, so the queue's name is what tells them apart
    // and what createPrinter() can find again.
    if (auto* cups = dynamic_cast<HostCupsPrinter*>(printer))
        return cups->queue();
    return printer ? printer->name() : std::string();
}

ComPtr<IHostPrinter> currentPrinter() {
    // Tries the remembered choice, then the default CUPS queue, then the PostScript file printer,
    // so a machine without queues still gets a printer.
    if (auto key = registry::Key::open(HKEY_CURRENT_USER, PrintingKey))
        if (auto saved = key->text(PrinterValue))
            if (auto printer = createPrinter(*saved))
                return printer;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests);
    // Copied into a string because the name belongs to the list freed on the next line.
    std::string def = d ? d->name : "";
    cupsFreeDests(n, dests);
    if (!def.empty())
        return createCupsPrinter(def);
    return createPostScriptFilePrinter();
}

void rememberPrinter(IHostPrinter* printer) {
    // A null printer leaves the remembered choice as it was.
    if (!printer)
        return;
    if (auto key = registry::Key::create(HKEY_CURRENT_USER, PrintingKey))
        key->setText(PrinterValue, printerChoice(printer));
}

} // namespace host::output
