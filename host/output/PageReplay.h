// Raster pages are drawn into a cairo recording on the calling thread and turned into pixels
// afterwards, on whichever thread writes the file. The whole page is replayed at once: a
// page replayed in bands differs from the page drawn directly in a few pixels along the
// edges of clips, and the pixels must stay those of a direct drawing.
#pragma once

#include <cairo.h>

namespace host::output {

// A recording of an opaque width x height page whose paper is already white.
cairo_surface_t* createPageRecording(int width, int height);

// The recording's page size in pixels.
void recordingSize(cairo_surface_t* recording, int& width, int& height);

// The whole page into an RGB24 image surface of its size.
void replayPage(cairo_surface_t* recording, cairo_surface_t* image);

} // namespace host::output
