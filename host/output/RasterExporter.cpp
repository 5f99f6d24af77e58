#include "host/output/RasterExporter.h"

#include "host/com/Error.h"

#include <cstring>

namespace host::output {

RasterCore::RasterCore(std::string name, std::string className, std::int32_t priority)
    : ExporterCore(std::move(name), std::move(className), priority, 96) {
    addOption(setting::resampleRatio, 1);
}

void RasterCore::checkOption(const std::string& name, std::int32_t value) const {
    if (name == setting::resampleRatio && (value < 1 || value > 100))
        throw host::Error(E_INVALIDARG, source(), "Resample ratio must lie in 1..100");
}

cairo_surface_t* RasterCore::openSurface(FileSink&, const PageSize& size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(size.widthPixels),
                                                    int(size.heightPixels));
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Paper is white even where the drawing leaves a pixel untouched.
        cairo_surface_flush(s);
        std::memset(cairo_image_surface_get_data(s), 0xFF,
                    std::size_t(cairo_image_surface_get_stride(s)) *
                        std::size_t(cairo_image_surface_get_height(s)));
        cairo_surface_mark_dirty(s);
    }
    return s;
}

} // namespace host::output
