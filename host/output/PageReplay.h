// Raster pages are drawn into a cairo recording and turned into pixels afterwards, band by
// band, so a band-sized block of memory serves the whole page while the bands already made
// are encoded on other threads. A band replayed this way has the pixels the page drawn
// directly has. Cairo does not promise that one recording can be replayed by two threads at
// once, so the replays of one recording take turns (see ReplayTurn).
#pragma once

#include <cairo.h>

#include <mutex>

namespace host::output {

// A recording of an opaque width x height page whose paper is already white.
cairo_surface_t* createPageRecording(int width, int height);

// The recording's page size in pixels.
void recordingSize(cairo_surface_t* recording, int& width, int& height);

// The lock a recording's replays share.
using ReplayTurn = std::mutex;

// Pixels of rows [y0, y0 + rows) of the page into RGB24 rows at data (stride bytes apart).
void replayRows(cairo_surface_t* recording, unsigned char* data, int stride, int y0, int rows);

// The rows of a band of this thread's own (one block per thread, kept and reused): returns
// the first row, valid until this thread's next call; stride receives the row step.
const unsigned char* replayBand(cairo_surface_t* recording, ReplayTurn& turn, int y0, int rows,
                                int& stride);

// The whole page into an RGB24 image surface of its size.
void replayPage(cairo_surface_t* recording, cairo_surface_t* image);

} // namespace host::output
