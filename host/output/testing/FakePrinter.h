// A printer for tests: its name, paper, resolution and kinds (file printer, zero-origin) are
// the test's; every sheet is drawn into a recording surface and what passes is recorded
// (starts, finishes, device frames, the file name each sheet was meant for).
#pragma once

#include "host/carto/Printer.h"
#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/output/DeviceContexts.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace host::output::testing {

// Keeps the portrait size and the orientation apart: querySize swaps the sides only for
// orientation 2, so a Letter sheet turned that way reads 11 x 8.5 and its printable bounds run
// from 0.25 to 10.75 across.
class FakePaper final : public host::com::ComObject<host::com::NoModule, IHostPaper> {
public:
    std::string paperName = "Letter";
    int paperOrientation = 1;
    double width = 8.5, height = 11; // portrait, inches
    double margin = 0.25;

    std::string name() const override { return paperName; }
    void setName(const std::string& value) override { paperName = value; }
    int orientation() const override { return paperOrientation; }
    void setOrientation(int value) override { paperOrientation = value; }
    host::carto::Size querySize() const override {
        return paperOrientation == 2 ? host::carto::Size{height, width}
                                     : host::carto::Size{width, height};
    }
    host::carto::Box printableBounds() const override {
        auto s = querySize();
        return {margin, margin, s.width - margin, s.height - margin};
    }
};

struct FakePrinterKinds {
    bool file = false;
    bool zeroOrigin = false;
};

// At most one sheet is open at a time, marked by a nonzero hdc_. startPrinting opens it, and
// finishPrinting or cancelPrinting closes it through release; sheets keeps a record of each start,
// also of cancelled ones, whose finished stays false.
class FakePrinter final
    : public host::com::ComObject<host::com::NoModule, IHostPrinter, IHostFilePrinter,
                                  IHostZeroOriginPrinter> {
public:
    struct Sheet {
        host::carto::DeviceRect deviceFrame;
        std::string file; // the output file name set for it ("" when none)
        bool finished = false;
    };

    std::string printerName = "Fake printer";
    std::int16_t dpi = 300;
    FakePrinterKinds kinds;
    // startPrinting hands out an id drawing cannot resolve.
    bool badContext = false;
    host::ComPtr<FakePaper> fakePaper = host::com::makeObject<FakePaper>();
    std::vector<Sheet> sheets;
    int starts = 0, finishes = 0, cancels = 0;

    // A sheet still open is closed here, so its device context doesn't outlive the cairo objects
    // it points to.
    ~FakePrinter() override { cancelPrinting(); }

    // The class implements both optional interfaces, so they are hidden here unless kinds turns
    // them on. kinds is read at each query, so a test may set it after creating the printer.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if ((iid == IHostFilePrinter::iid && !kinds.file) ||
            (iid == IHostZeroOriginPrinter::iid && !kinds.zeroOrigin)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(iid, out);
    }

    std::string name() const override { return printerName; }
    host::ComPtr<IHostPaper> paper() const override { return paper_; }
    void setPaper(const host::ComPtr<IHostPaper>& p) override { paper_ = p; }
    std::int16_t resolution() const override { return dpi; }
    std::int32_t startPrinting(const host::carto::DeviceRect& frame, std::int32_t) override {
        // A sheet left open by an earlier start is dropped and counted as a cancel.
        cancelPrinting();
        ++starts;
        sheets.push_back({frame, file_, false});
        // A file name serves one sheet; the next one records "" unless a name is set again.
        file_.clear();
        surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_ = cairo_create(surface_);
        host::output::DeviceContext dc;
        dc.cairo = cairo_;
        dc.kind = host::output::SurfaceKind::postScript;
        // Device pixels: a frame from 0 to 2550 at 300 dpi is 8.5 inches wide.
        dc.width = frame.right - frame.left;
        dc.height = frame.bottom - frame.top;
        dc.dpi = dpi;
        hdc_ = host::output::openDeviceContext(dc);
        // hdc_ keeps the real id even when a bad one is handed out, so finishing or cancelling
        // still closes the context.
        return badContext ? 777777 : std::int32_t(hdc_);
    }
    void finishPrinting() override {
        // Also reached by a second finish, because release has set hdc_ to 0.
        if (!hdc_)
            throw host::Error(E_FAIL, "FakePrinter", "No sheet started");
        release();
        ++finishes;
        sheets.back().finished = true;
    }
    void cancelPrinting() override {
        if (!hdc_)
            return;
        release();
        ++cancels;
    }
    void setOutputFileName(const std::string& path) override { file_ = path; }
    std::string outputFileName() const override { return file_; }

private:
    void release() {
        // The context goes first, since it holds the cairo_ pointer destroyed below.
        host::output::closeDeviceContext(hdc_);
        hdc_ = 0;
        cairo_destroy(cairo_);
        cairo_surface_destroy(surface_);
        cairo_ = nullptr;
        surface_ = nullptr;
    }

    // Starts as fakePaper, which is declared earlier and so already built. setPaper replaces this
    // pointer and leaves fakePaper alone.
    host::ComPtr<IHostPaper> paper_ = fakePaper;
    std::string file_;
    std::uint32_t hdc_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
};

} // namespace host::output::testing
