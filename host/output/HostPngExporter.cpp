#include "host/output/HostPngExporter.h"

#include "host/com/Error.h"
#include "host/output/PageReplay.h"
#include "host/output/PngStripEncoder.h"
#include "host/output/WorkerPool.h"

namespace host::output {

namespace {
// An export is not an archive: the fastest level still shrinks flat map colours well.
constexpr std::int32_t defaultLevel = 1;
} // namespace

HostPngCore::HostPngCore() : RasterCore("PNG", "HostPngExporter", priority::png) {
    addOption(setting::compression, defaultLevel);
}

void HostPngCore::checkOption(const std::string& name, std::int32_t value) const {
    if (name == setting::compression && (value < 0 || value > 9))
        throw host::Error(E_INVALIDARG, source(), "PNG compression must lie in 0..9");
    RasterCore::checkOption(name, value);
}

void HostPngCore::encode(cairo_surface_t* surface, FileSink& sink) {
    encodePngStrips(surface, sink, option(setting::compression), dpi(), &WorkerPool::shared());
}

std::size_t HostPngCore::heldBytes(cairo_surface_t* recording) const {
    int width = 0, height = 0;
    recordingSize(recording, width, height);
    if (!replaysInBands(recording))
        return RasterCore::heldBytes(recording) + pngStripBytes(width);
    return recordedBytes(recording) + bandBytes(width, pngStripRows) + pngStripBytes(width);
}

void HostPngCore::encodeRecording(cairo_surface_t* recording, FileSink& sink) {
    if (!replaysInBands(recording)) {
        RasterCore::encodeRecording(recording, sink);
        return;
    }
    int width = 0, height = 0;
    recordingSize(recording, width, height);
    std::size_t bytes = bandBytes(width, pngStripRows);
    Pixels band = takePixels(bytes);
    // The strips in order on this thread: a band's rows are drawn, then deflated and written,
    // before the next band is drawn into the same block.
    encodePngStrips(
        width, height,
        [&](int y0, int rows, int& stride) {
            return replayRows(recording, band.get(), y0, rows, stride);
        },
        sink, option(setting::compression), dpi(), nullptr);
    keepPixels(std::move(band), bytes);
}

ComPtr<IHostExporter> createPngExporter() {
    return com::makeObject<HostPngExporter>();
}

} // namespace host::output
