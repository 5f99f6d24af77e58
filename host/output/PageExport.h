// The one road a whole layout page takes into a file or onto a sheet: prepare the device,
// start it, draw the view into its device context, finish it. Export and print runs, the
// drawing tests and the benchmarks all go through here, so what sits behind it (how a
// page is rendered) can change without touching them.
#pragma once

#include "host/carto/ActiveView.h"
#include "host/output/Output.h"

#include <string>

namespace host::output {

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

} // namespace host::output
