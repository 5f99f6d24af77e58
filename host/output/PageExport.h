// The one road a whole layout page takes into a file or onto a sheet: prepare the device,
// start it, draw the view into its device context, finish it. Export and print runs, the
// drawing tests and the benchmarks all go through here, so what sits behind it (how a
// page is rendered) can change without touching them.
#pragma once

#include "host/carto/ActiveView.h"
#include "host/output/Output.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace host::output {

class WorkerPool;

// One sheet of a printed page: the printable sheet in device units, the device rectangle
// the view is drawn into, and the part of the page it shows (null = the whole page).
struct PrintedSheet {
    host::carto::DeviceRect deviceFrame;
    double dpi = 0;
    host::carto::DeviceRect deviceRect;
    ComPtr<IHostEnvelope> pageBounds;
};

// Writes the whole page of a layout view through the exporter into path at dpi (the
// exporter's resolution and pixel bounds are set from the page size in inches). Through a
// printer, prints one sheet. A failure after the start drops the job (device context
// closed, unfinished file removed) and passes on.
void exportLayout(IHostActiveView* view, IHostExporter* exporter, const std::string& path,
                  double dpi);
void exportLayout(IHostActiveView* view, IHostPrinter* printer, const PrintedSheet& sheet);

// A run of pages along the same road, for the export and print loops. Where the exporter
// can write its file later, each page is drawn here and written on the export pool while
// the next ones are drawn; other exporters and printers go page by page. Every page's done
// is called here, in the order the pages were given, once its file is complete and in place
// (error null), or with what failed (no file is left then). When a done throws, the run is
// cancelled and the exception passes on from the call that reported the page.
class PageRun {
public:
    using Done = std::function<void(std::exception_ptr error)>;

    // window: pages in flight at most (0: the pipeline's own choice).
    PageRun();
    PageRun(WorkerPool& pool, std::size_t window);
    // Cancels what is not yet reported.
    ~PageRun();
    PageRun(const PageRun&) = delete;
    PageRun& operator=(const PageRun&) = delete;

    // Pages still being written read the exporter's options and resolution: until the run is
    // finished it may be sized and named again, nothing else (a new dpi waits for them).
    void exportLayout(IHostActiveView* view, IHostExporter* exporter, const std::string& path,
                      double dpi, Done done);
    void exportLayout(IHostActiveView* view, IHostPrinter* printer, const PrintedSheet& sheet,
                      Done done);
    // Waits for every page and reports it, then puts the run's files on the disk (a failure
    // to write them there throws).
    void finish();
    // Stops the queue: no more reports; the pages not yet reported leave no file, those
    // reported are put on the disk.
    void cancel();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace host::output
