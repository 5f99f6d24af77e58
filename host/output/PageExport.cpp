#include "host/output/PageExport.h"

#include "host/carto/codes.h"
#include "host/com/Error.h"
#include "host/output/FileSink.h"
#include "host/output/PagePipeline.h"

#include <cmath>
#include <deque>

namespace host::output {
namespace {

// Starts the device, draws, finishes; drops the job when anything on the way fails.
template <class Start, class Draw, class Finish, class Drop>
void runPage(Start start, Draw draw, Finish finish, Drop drop) {
    // Outside the try: a start that throws is passed on without drop, while a failing draw or
    // finish gets it.
    std::int32_t hdc = start();
    try {
        draw(hdc);
        finish();
    } catch (...) {
        drop();
        throw;
    }
}

} // namespace

namespace {

// Sizes the exporter's page to the layout's at dpi and names its file; the device rectangle
// the view is drawn into.
carto::DeviceRect prepareExport(IHostActiveView* view, IHostExporter* exporter,
                                const std::string& path, double dpi) {
    com::need(view);
    com::need(exporter);
    auto layout = ComPtr<IHostActiveView>(view).as<IHostPageLayout>();
    com::need(layout.get());
    auto page = layout->page();
    // Metres per page unit over metres per inch: a page in centimetres gives 0.01 / 0.0254 =
    // 0.3937, so 21 units at 300 dpi come to about 2480.3 pixels. The exporter gets that fraction,
    // the returned rectangle the rounded 2480.
    double inches = carto::scaleMetersPerUnit(page->units()) / 0.0254;
    auto size = page->querySize();
    double width = size.width * inches * dpi, height = size.height * inches * dpi;
    // Pages still being written read the resolution: it is left alone when it stands.
    if (exporter->resolution() != dpi)
        exporter->setResolution(dpi);
    exporter->setPixelBounds(0, 0, width, height);
    exporter->setExportFileName(path);
    return {0, 0, std::int32_t(std::nearbyint(width)), std::int32_t(std::nearbyint(height))};
}

} // namespace

void exportLayout(IHostActiveView* view, IHostExporter* exporter, const std::string& path,
                  double dpi) {
    carto::DeviceRect rect = prepareExport(view, exporter, path, dpi);
    runPage([&] { return exporter->startExporting(); },
            [&](std::int32_t hdc) { view->output(hdc, dpi, rect, nullptr, nullptr); },
            [&] {
                exporter->finishExporting();
                exporter->cleanup();
            },
            [&] { exporter->cleanup(); });
}

void exportLayout(IHostActiveView* view, IHostPrinter* printer, const PrintedSheet& sheet) {
    com::need(view);
    com::need(printer);
    runPage([&] { return printer->startPrinting(sheet.deviceFrame, 0); },
            [&](std::int32_t hdc) {
                view->output(hdc, sheet.dpi, sheet.deviceRect, sheet.pageBounds, nullptr);
            },
            [&] { printer->finishPrinting(); }, [&] { printer->cancelPrinting(); });
}

struct PageRun::State {
    State(WorkerPool& pool, std::size_t window)
        : pipeline(
              [this](const PagePipeline::Done& done) {
                  // Taken out of the queue before it runs: a callback may cancel the run, which
                  // clears dones, and must not be destroyed while it executes.
                  Done next = std::move(dones.front());
                  dones.pop_front();
                  next(done.error);
              },
              pool, window) {}

    // Pages that do not go through the pipeline wait for those before them. path: the file
    // the page is written to (none for a sheet sent to a printer).
    template <class Write> void inTurn(Write write, const Done& done, const std::string& path) {
        pipeline.reportAll();
        if (!path.empty()) {
            pipeline.sweep(path);
            direct.watch(path);
        }
        std::exception_ptr error;
        try {
            write();
            if (!path.empty())
                direct.add(path);
        } catch (...) {
            error = std::current_exception();
        }
        done(error);
    }

    std::deque<Done> dones; // of the pages in the pipeline, in order
    PagePipeline pipeline;
    DiskSync direct; // the files written in turn
    bool cancelled = false;
};

PageRun::PageRun() : PageRun(WorkerPool::shared(), 0) {}

PageRun::PageRun(WorkerPool& pool, std::size_t window)
    : state_(std::make_unique<State>(pool, window)) {}

PageRun::~PageRun() {
    cancel();
}

void PageRun::exportLayout(IHostActiveView* view, IHostExporter* exporter,
                           const std::string& path, double dpi, Done done) {
    com::need(view);
    com::need(exporter);
    State& s = *state_;
    if (s.cancelled)
        throw host::Error(E_UNEXPECTED, "host_output", "The export was cancelled");
    try {
        auto deferred = ComPtr<IHostExporter>(exporter).as<IHostDeferredExport>();
        if (!deferred) {
            s.inTurn([&] { output::exportLayout(view, exporter, path, dpi); }, done, path);
            return;
        }
        // A new resolution waits for the pages written at the old one.
        if (exporter->resolution() != dpi)
            s.pipeline.reportAll();
        carto::DeviceRect rect;
        try {
            rect = prepareExport(view, exporter, path, dpi);
        } catch (...) {
            auto error = std::current_exception();
            s.inTurn([&] { std::rethrow_exception(error); }, done, {});
            return;
        }
        s.dones.push_back(std::move(done));
        s.pipeline.exportPage(exporter, path, [&](std::int32_t hdc) {
            view->output(hdc, dpi, rect, nullptr, nullptr);
        });
    } catch (...) {
        cancel();
        throw;
    }
}

void PageRun::exportLayout(IHostActiveView* view, IHostPrinter* printer,
                           const PrintedSheet& sheet, Done done) {
    State& s = *state_;
    if (s.cancelled)
        throw host::Error(E_UNEXPECTED, "host_output", "The print was cancelled");
    try {
        // Printing to a file: the name serves this sheet.
        std::string file;
        if (auto toFile = ComPtr<IHostPrinter>(printer).as<IHostFilePrinter>())
            file = toFile->outputFileName();
        s.inTurn([&] { output::exportLayout(view, printer, sheet); }, done, file);
    } catch (...) {
        cancel();
        throw;
    }
}

void PageRun::finish() {
    if (state_->cancelled)
        return;
    try {
        state_->pipeline.finish();
        state_->direct.sync("host_output");
    } catch (...) {
        cancel();
        throw;
    }
}

void PageRun::cancel() {
    State& s = *state_;
    if (s.cancelled)
        return;
    s.cancelled = true;
    s.pipeline.cancel();
    s.dones.clear();
    s.direct.syncQuietly(); // the pages reported stay
}

} // namespace host::output
