#include "host/output/HostPngExporter.h"

#include "host/com/Error.h"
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

ComPtr<IHostExporter> createPngExporter() {
    return com::makeObject<HostPngExporter>();
}

} // namespace host::output
