#include "host/output/PageReplay.h"

#include "host/com/Error.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace host::output {

namespace {
constexpr int bandRows = 128;
} // namespace

cairo_surface_t* createPageRecording(int width, int height) {
    cairo_rectangle_t extents{0, 0, double(width), double(height)};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
    if (cairo_surface_status(recording) != CAIRO_STATUS_SUCCESS)
        return recording;
    // Paper is white even where the drawing leaves a pixel untouched.
    cairo_t* cr = cairo_create(recording);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return recording;
}

void recordingSize(cairo_surface_t* recording, int& width, int& height) {
    cairo_rectangle_t extents{};
    cairo_recording_surface_get_extents(recording, &extents);
    width = int(extents.width);
    height = int(extents.height);
}

void replayRows(cairo_surface_t* recording, unsigned char* data, int stride, int y0, int rows) {
    int width = 0, height = 0;
    recordingSize(recording, width, height);
    cairo_surface_t* band =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, rows, stride);
    cairo_surface_set_device_offset(band, 0, -y0);
    cairo_t* cr = cairo_create(band);
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(band);
    cairo_surface_destroy(band);
    if (status != CAIRO_STATUS_SUCCESS)
        throw host::Error(E_OUTOFMEMORY, "host_output",
                          std::string("Cannot draw the page: ") + cairo_status_to_string(status));
}

const unsigned char* replayBand(cairo_surface_t* recording, ReplayTurn& turn, int y0, int rows,
                                int& stride) {
    struct Band {
        std::unique_ptr<unsigned char, decltype(&std::free)> data{nullptr, &std::free};
        std::size_t bytes = 0;
    };
    thread_local Band band;
    int width = 0, height = 0;
    recordingSize(recording, width, height);
    stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    std::size_t bytes = std::size_t(stride) * std::size_t(rows);
    if (bytes > band.bytes) {
        band.data.reset(static_cast<unsigned char*>(std::malloc(bytes)));
        band.bytes = band.data ? bytes : 0;
        if (!band.data)
            throw host::Error(E_OUTOFMEMORY, "host_output", "No memory for a band of the page");
    }
    std::lock_guard lock(turn);
    replayRows(recording, band.data.get(), stride, y0, rows);
    return band.data.get();
}

void replayPage(cairo_surface_t* recording, cairo_surface_t* image) {
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    int height = cairo_image_surface_get_height(image);
    // Band by band: the band's pixels stay in the cache while they are drawn.
    for (int y0 = 0; y0 < height; y0 += bandRows)
        replayRows(recording, data + std::size_t(y0) * std::size_t(stride), stride, y0,
                   std::min(bandRows, height - y0));
    cairo_surface_mark_dirty(image);
}

} // namespace host::output
