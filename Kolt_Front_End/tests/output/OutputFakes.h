// Exporters for the print and export tests: a fake in the exporter category whose answers
// (name, filter, priority, optional end, formats and quality) the test sets, recording every
// call; and the registration of the host's own exporters for a test's lifetime.
#pragma once

#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/com/Runtime.h"
#include "host/output/DeviceContexts.h"
#include "host/output/Output.h"
#include "host/output/codes.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace kolt::testing {

// FakeExporters::add captures a copy of these answers and gives it to each fake it makes, so
// editing the struct after add has no effect. A live fake is changed through its own setup member.
struct FakeExporterSetup {
    std::string name = "Fake";
    std::string filter = "Fake file (*.fke)|*.fke";
    std::int32_t priority = 900;
    // These three decide which optional interfaces QueryInterface admits to; by default a fake
    // offers only IHostExporterEnd.
    bool end = true, formats = false, quality = false;
    int resampleRatio = 3;
    double resolution = 10;
    // startExporting hands out an id drawing cannot resolve.
    bool brokenStart = false;
    // setPixelBounds refuses (the exporter cannot be set up for the page).
    bool refuseBounds = false;
};

// Holds one export job at a time, from startExporting until finishExporting or cleanup. A test
// reads the order of events from calls and can alter the answers between them through setup.
class FakeExporter final
    : public host::com::ComObject<host::com::NoModule, IHostExporter, IHostSettingsStore,
                                  IHostExporterEnd, IHostExporterFormats, IHostOutputQuality> {
public:
    // dpi reads setup, not s, which has been moved from by then; this relies on setup being
    // declared before dpi.
    explicit FakeExporter(FakeExporterSetup s) : setup(std::move(s)), dpi(setup.resolution) {}
    ~FakeExporter() override { cleanup(); }

    FakeExporterSetup setup;
    double dpi;
    int format_ = 0;
    std::vector<std::string> calls;
    std::vector<std::string> finishedFiles;

    // The class implements every optional interface, so those switched off in setup must be
    // refused here before the base can find them. The switches are read at each query.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if ((iid == IHostExporterEnd::iid && !setup.end) ||
            (iid == IHostExporterFormats::iid && !setup.formats) ||
            (iid == IHostOutputQuality::iid && !setup.quality)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(iid, out);
    }

    std::string name() const override { return setup.name; }
    std::string filter() const override {
        // Format 1 is the second entry of formats(); any other index gives the filter from setup.
        return setup.formats && format_ == 1 ? "Other (*.oth)|*.oth" : setup.filter;
    }
    std::int32_t priority() const override { return setup.priority; }
    void setPixelBounds(IHostEnvelope* b) override {
        // Throws before recording, so a refused page leaves no bounds entry in calls.
        if (setup.refuseBounds)
            throw host::Error(E_INVALIDARG, "FakeExporter", "Bad bounds");
        // Only the maxima are recorded, with fractions cut off: 850.9 by 1100.2 becomes "bounds
        // 850x1100".
        calls.push_back("bounds " + std::to_string(int(b->xMax())) + "x" +
                        std::to_string(int(b->yMax())));
    }
    void setPixelBounds(double, double, double xMax, double yMax) override {
        calls.push_back("bounds " + std::to_string(int(xMax)) + "x" + std::to_string(int(yMax)));
    }
    std::string exportFileName() const override { return file_; }
    void setExportFileName(const std::string& path) override { file_ = path; }
    double resolution() const override { return dpi; }
    void setResolution(double value) override { dpi = value; }
    std::int32_t startExporting() override {
        calls.push_back("start " + file_);
        // A null extent makes the recording surface unbounded, so nothing drawn is clipped to the
        // 100 by 100 given below.
        surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_ = cairo_create(surface_);
        host::output::DeviceContext dc;
        dc.cairo = cairo_;
        dc.kind = host::output::SurfaceKind::pdf;
        dc.width = 100;
        dc.height = 100;
        dc.dpi = dpi;
        hdc_ = host::output::openDeviceContext(dc);
        // hdc_ keeps the real handle even when a broken id is returned, so release can still close
        // the context.
        return setup.brokenStart ? 777777 : std::int32_t(hdc_);
    }
    void finishExporting() override {
        calls.push_back("finish");
        finishedFiles.push_back(file_);
        release();
    }
    void cleanup() override {
        // Recorded only while a job is open: after finishExporting hdc_ is 0 and cleanup leaves no
        // trace, so this entry shows that a job was abandoned.
        if (hdc_)
            calls.push_back("cleanup open job");
        release();
    }
    void finishAll() override { calls.push_back("finishAll"); }
    void restoreSettings(const std::string& key) override { calls.push_back("restore " + key); }
    void storeSettings(const std::string& key) override { calls.push_back("store " + key); }
    std::vector<std::string> formats() const override { return {setup.filter, "Other"}; }
    std::int32_t format() const override { return format_; }
    void setFormat(std::int32_t index) override { format_ = index; }
    int resampleRatio() const override { return setup.resampleRatio; }
    void setResampleRatio(int value) override { setup.resampleRatio = value; }

private:
    // Closes the context before the cairo objects it was opened on. Clearing hdc_ makes a second
    // call harmless, as when the destructor follows finishExporting.
    void release() {
        if (!hdc_)
            return;
        host::output::closeDeviceContext(hdc_);
        cairo_destroy(cairo_);
        cairo_surface_destroy(surface_);
        hdc_ = 0;
    }
    std::string file_;
    // Nonzero while a job is open; surface_ and cairo_ are valid only then.
    std::uint32_t hdc_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
};

// Fakes registered in the exporter category; each made instance is kept for the test.
class FakeExporters {
public:
    // The count of earlier calls picks the class id and name, so the first is Test.FakeExporter0
    // with the id ending in 01. There are three ids, so one object takes at most three calls.
    void add(const FakeExporterSetup& setup) {
        static const char* ids[] = {"{2C6B4F2E-1D0A-4F7B-9F0B-1A2B3C4D5E01}",
                                    "{2C6B4F2E-1D0A-4F7B-9F0B-1A2B3C4D5E02}",
                                    "{2C6B4F2E-1D0A-4F7B-9F0B-1A2B3C4D5E03}"};
        std::size_t n = factories_.size();
        CLSID clsid = *host::com::parseGuid(ids[n]);
        // The factory captures this, so the FakeExporters object must stay in place while
        // registered. made fills in order of creation, not of add.
        factories_.push_back(std::make_unique<host::com::ScopedFactory>(
            clsid, "Test.FakeExporter" + std::to_string(n),
            [this, setup] {
                auto e = host::com::makeObject<FakeExporter>(setup);
                made.push_back(e);
                return host::ComPtr<IUnknown>(static_cast<IHostExporter*>(e.get()));
            },
            std::vector<GUID>{host::output::CATID_HostExporters}));
    }
    std::vector<host::ComPtr<FakeExporter>> made;

private:
    // Declared after made so that it is destroyed first, while the vector its factories append to
    // still exists.
    std::vector<std::unique_ptr<host::com::ScopedFactory>> factories_;
};

} // namespace kolt::testing
