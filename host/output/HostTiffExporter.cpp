/*
 * Encodes a drawn page as an RGB TIFF through GDAL, with the compression picked by a stored
 * option.
 */
#include "host/output/HostTiffExporter.h"

#include "host/com/Error.h"
#include "host/output/RasterEncoders.h"

namespace host::output {

namespace {
// Indexed by the compression option, so reordering would change what stored values mean, and the
// limit in checkOption must follow the length.
constexpr const char* compressions[] = {"NONE", "LZW", "DEFLATE"};
}

HostTiffCore::HostTiffCore() : RasterCore("TIFF", "HostTiffExporter", priority::tiff) {
    // Index 1, so LZW unless the option is changed.
    addOption(setting::compression, 1);
}

void HostTiffCore::checkOption(const std::string& name, std::int32_t value) const {
    if (name == setting::compression && (value < 0 || value > 2))
        throw host::Error(E_INVALIDARG, source(), "TIFF compression must be 0, 1 or 2");
    RasterCore::checkOption(name, value);
}

void HostTiffCore::encode(cairo_surface_t* surface, FileSink& sink) {
    encodeWithGdal(
        surface, sink, "GTiff",
        {std::string("COMPRESS=") + compressions[option(setting::compression)], "PHOTOMETRIC=RGB"},
        dpi(), source());
}

ComPtr<IHostExporter> createTiffExporter() {
    return com::makeObject<HostTiffExporter>();
}

} // namespace host::output
