/*
 * Records a page as cairo operations and turns the recording into RGB24 pixels, whole or in bands.
 * Notes about a page travel as user data on its surface: the drawing side adds estimated bytes or
 * a mark for whole replay through its cairo_t, and they are read back from the surface. replayPage
 * and replayRows share replayInto. replayRows does not look at the mark, so replaysInBands has to
 * be asked first.
 */
#include "host/output/PageReplay.h"

#include "host/com/Error.h"

#include <algorithm>

namespace host::output {

namespace {

// Cairo identifies user data by the key's address, so what the keys contain does not matter.
const cairo_user_data_key_t wholeKey{};
const cairo_user_data_key_t recordedKey{};

// Replays the recording onto image, whose pixel (0, 0) is the page's pixel (0, y0).
void replayInto(cairo_surface_t* recording, cairo_surface_t* image, int y0) {
    cairo_t* cr = cairo_create(image);
    // A whole-pixel shift of the source: every edge keeps its place within its pixel.
    cairo_set_source_surface(cr, recording, 0, -y0);
    cairo_paint(cr);
    // The context keeps its first error, so this one check covers creating it, setting the source
    // and painting, even for an image that could not be made.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    if (status != CAIRO_STATUS_SUCCESS)
        throw host::Error(E_OUTOFMEMORY, "host_output",
                          std::string("Cannot draw the page: ") + cairo_status_to_string(status));
}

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

void noteRecorded(cairo_t* cr, std::size_t bytes) {
    cairo_surface_t* target = cairo_get_target(cr);
    auto* sum = static_cast<std::size_t*>(cairo_surface_get_user_data(target, &recordedKey));
    if (!sum) {
        // Cairo deletes the counter with the surface; if it refuses to take it, the counter is
        // freed here and these bytes go uncounted.
        sum = new std::size_t(0);
        if (cairo_surface_set_user_data(target, &recordedKey, sum,
                                        [](void* p) { delete static_cast<std::size_t*>(p); }) !=
            CAIRO_STATUS_SUCCESS) {
            delete sum;
            return;
        }
    }
    *sum += bytes;
}

std::size_t recordedBytes(cairo_surface_t* page) {
    auto* sum = static_cast<std::size_t*>(cairo_surface_get_user_data(page, &recordedKey));
    return sum ? *sum : 0;
}

void replayWhole(cairo_t* cr) {
    cairo_surface_t* target = cairo_get_target(cr);
    // Only the presence of a value counts; the key's own address serves as one that needs no
    // freeing.
    if (!cairo_surface_get_user_data(target, &wholeKey))
        cairo_surface_set_user_data(target, &wholeKey, const_cast<cairo_user_data_key_t*>(&wholeKey),
                                    nullptr);
}

bool replaysInBands(cairo_surface_t* recording) {
    return cairo_surface_get_user_data(recording, &wholeKey) == nullptr;
}

void replayPage(cairo_surface_t* recording, cairo_surface_t* image) {
    replayInto(recording, image, 0);
}

std::size_t bandBytes(int width, int rows) {
    // For 1000 pixels and 64 rows: 4000 bytes a row times 72 rows, 288000 bytes.
    return std::size_t(cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width)) *
           std::size_t(rows + 2 * bandMargin);
}

const unsigned char* replayRows(cairo_surface_t* recording, unsigned char* band, int y0,
                                int rows, int& stride) {
    int width = 0, height = 0;
    recordingSize(recording, width, height);
    stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    // The margins stop at the page's edges, as the page's own drawing does.
    int top = std::max(0, y0 - bandMargin);
    // For y0 = 64 and rows = 64 on a page of 1000 rows, rows 60 to 131 are drawn and the result
    // starts 4 strides into band; for y0 = 0 there is no upper margin and it starts at band
    // itself.
    int bottom = std::min(height, y0 + rows + bandMargin);
    cairo_surface_t* image = cairo_image_surface_create_for_data(band, CAIRO_FORMAT_RGB24, width,
                                                                 bottom - top, stride);
    try {
        replayInto(recording, image, top);
    } catch (...) {
        cairo_surface_destroy(image);
        throw;
    }
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
    return band + std::size_t(y0 - top) * std::size_t(stride);
}

} // namespace host::output
