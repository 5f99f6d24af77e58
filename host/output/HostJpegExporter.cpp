/*
 * Supplies the JPEG kind of raster page: a stored quality option, its range check, and the
 * encoding through GDAL.
 */
#include "host/output/HostJpegExporter.h"

#include "host/com/Error.h"
#include "host/output/RasterEncoders.h"

namespace host::output {

HostJpegCore::HostJpegCore() : RasterCore("JPEG", "HostJpegExporter", priority::jpeg) {
    addOption(setting::quality, 90);
}

void HostJpegCore::checkOption(const std::string& name, std::int32_t value) const {
    // 0 and 101 are refused, 1 and 100 accepted; other names are left to the base class.
    if (name == setting::quality && (value < 1 || value > 100))
        throw host::Error(E_INVALIDARG, source(), "JPEG quality must lie in 1..100");
    RasterCore::checkOption(name, value);
}

void HostJpegCore::encode(cairo_surface_t* surface, FileSink& sink) {
    // Passes QUALITY=90 unless the option was changed.
    encodeWithGdal(surface, sink, "JPEG", {"QUALITY=" + std::to_string(option(setting::quality))},
                   dpi(), source());
}

ComPtr<IHostExporter> createJpegExporter() {
    return com::makeObject<HostJpegExporter>();
}

} // namespace host::output
