#include "host/output/PageReplay.h"

#include "host/com/Error.h"

namespace host::output {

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

void replayPage(cairo_surface_t* recording, cairo_surface_t* image) {
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    if (status != CAIRO_STATUS_SUCCESS)
        throw host::Error(E_OUTOFMEMORY, "host_output",
                          std::string("Cannot draw the page: ") + cairo_status_to_string(status));
}

} // namespace host::output
