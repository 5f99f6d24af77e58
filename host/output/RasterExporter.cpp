#include "host/output/RasterExporter.h"

#include "host/com/Error.h"

#include <cstring>

namespace host::output {

RasterCore::RasterCore(std::string name, std::string className, std::int32_t priority)
    : ExporterCore(std::move(name), std::move(className), priority, 96) {
    addOption(setting::resampleRatio, 1);
}

RasterCore::~RasterCore() {
    // A page still open borrows the pixels: it goes first.
    drop();
}

void RasterCore::checkOption(const std::string& name, std::int32_t value) const {
    if (name == setting::resampleRatio && (value < 1 || value > 100))
        throw host::Error(E_INVALIDARG, source(), "Resample ratio must lie in 1..100");
}

cairo_surface_t* RasterCore::openSurface(FileSink&, const PageSize& size) {
    int width = int(size.widthPixels), height = int(size.heightPixels);
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride <= 0)
        return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height); // its error
    std::size_t bytes = std::size_t(stride) * std::size_t(height);
    if (bytes > pixelBytes_ || bytes < pixelBytes_ / 2) {
        pixels_.reset();
        pixelBytes_ = 0;
        pixels_.reset(static_cast<unsigned char*>(std::malloc(bytes)));
        if (!pixels_)
            return cairo_image_surface_create(CAIRO_FORMAT_RGB24, -1, -1); // an error surface
        pixelBytes_ = bytes;
    }
    // Paper is white even where the drawing leaves a pixel untouched.
    std::memset(pixels_.get(), 0xFF, bytes);
    // The surface only borrows the block: the page's surface is gone before the next start.
    return cairo_image_surface_create_for_data(pixels_.get(), CAIRO_FORMAT_RGB24, width, height,
                                               stride);
}

} // namespace host::output
