/*
 * Carries a raster page from drawing to encoded bytes. openSurface gives the page a recording to
 * draw into; encodeRecording later replays that into a block of pixels and passes the image to the
 * virtual encode(). Pixel blocks return to a small free list guarded by a mutex, so pages written
 * at the same time each work in their own block.
 */
#include "host/output/RasterExporter.h"

#include "host/com/Error.h"
#include "host/output/PageReplay.h"

namespace host::output {

RasterCore::RasterCore(std::string name, std::string className, std::int32_t priority)
    : ExporterCore(std::move(name), std::move(className), priority, 96) {
    addOption(setting::resampleRatio, 1);
}

// After this body the free list and its mutex are destroyed, and virtual calls no longer reach
// this class.
RasterCore::~RasterCore() {
    // A page still open goes before the exporter's parts it uses.
    drop();
}

// Options with other names pass unchecked.
void RasterCore::checkOption(const std::string& name, std::int32_t value) const {
    if (name == setting::resampleRatio && (value < 1 || value > 100))
        throw host::Error(E_INVALIDARG, source(), "Resample ratio must lie in 1..100");
}

// A page of 1000 by 500 pixels counts 4000 bytes a row, so 2,000,000 bytes, plus the recording's
// own size.
std::size_t RasterCore::heldBytes(cairo_surface_t* recording) const {
    int width = 0, height = 0;
    recordingSize(recording, width, height);
    return std::size_t(cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width)) *
               std::size_t(height) +
           recordedBytes(recording);
}

cairo_surface_t* RasterCore::openSurface(FileSink&, const PageSize& size) {
    return createPageRecording(int(size.widthPixels), int(size.heightPixels));
}

// Only a block of exactly this size is reused. The bytes are not cleared: they may still hold an
// earlier page.
RasterCore::Pixels RasterCore::takePixels(std::size_t bytes) {
    {
        std::lock_guard lock(pixelsMutex_);
        for (auto it = freePixels_.begin(); it != freePixels_.end(); ++it)
            if (it->second == bytes) {
                Pixels pixels = std::move(it->first);
                freePixels_.erase(it);
                return pixels;
            }
    }
    Pixels pixels(static_cast<unsigned char*>(std::malloc(bytes)));
    if (!pixels)
        throw host::Error(E_OUTOFMEMORY, source(), "No memory for the page's pixels");
    return pixels;
}

// Because of the test below all kept blocks share one size, so looking at the first is enough.
void RasterCore::keepPixels(Pixels pixels, std::size_t bytes) {
    std::lock_guard lock(pixelsMutex_);
    // Only one size is worth keeping: a different one replaces the old blocks.
    if (!freePixels_.empty() && freePixels_.front().second != bytes)
        freePixels_.clear();
    freePixels_.emplace_back(std::move(pixels), bytes);
}

void RasterCore::encodeRecording(cairo_surface_t* recording, FileSink& sink) {
    int width = 0, height = 0;
    recordingSize(recording, width, height);
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    std::size_t bytes = std::size_t(stride) * std::size_t(height);
    Pixels pixels = takePixels(bytes);
    // The image only borrows the block, so the pixels must outlive it. If replay or encoding
    // throws, the surface goes first and the block is then freed, not kept.
    cairo_surface_t* image = cairo_image_surface_create_for_data(pixels.get(), CAIRO_FORMAT_RGB24,
                                                                 width, height, stride);
    try {
        replayPage(recording, image);
        encode(image, sink);
    } catch (...) {
        cairo_surface_destroy(image);
        throw;
    }
    // Finishing makes cairo let go of the block before another page can take it.
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
    keepPixels(std::move(pixels), bytes);
}

} // namespace host::output
