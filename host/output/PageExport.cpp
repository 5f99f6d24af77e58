#include "host/output/PageExport.h"

#include "host/carto/codes.h"
#include "host/com/Error.h"

#include <cmath>

namespace host::output {
namespace {

// Starts the device, draws, finishes; drops the job when anything on the way fails.
template <class Start, class Draw, class Finish, class Drop>
void runPage(Start start, Draw draw, Finish finish, Drop drop) {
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

void exportLayout(IHostActiveView* view, IHostExporter* exporter, const std::string& path,
                  double dpi) {
    com::need(view);
    com::need(exporter);
    auto layout = ComPtr<IHostActiveView>(view).as<IHostPageLayout>();
    com::need(layout.get());
    auto page = layout->page();
    double inches = carto::scaleMetersPerUnit(page->units()) / 0.0254;
    auto size = page->querySize();
    double width = size.width * inches * dpi, height = size.height * inches * dpi;
    exporter->setResolution(dpi);
    exporter->setPixelBounds(0, 0, width, height);
    exporter->setExportFileName(path);
    carto::DeviceRect rect{0, 0, std::int32_t(std::nearbyint(width)),
                           std::int32_t(std::nearbyint(height))};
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

} // namespace host::output
