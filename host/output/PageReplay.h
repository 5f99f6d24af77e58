// Raster pages are drawn into a cairo recording on the calling thread and turned into pixels
// afterwards, on whichever thread writes the file: band by band into one band-sized block,
// or the whole page at once. Either way the pixels are those of the page drawn directly.
//
// Cairo takes a few decisions per drawing operation on the extents of the surface it draws
// into: whether a clip's fractional edge is applied, how a polygon is cut against a clip
// path, where its scan conversion starts. A band replayed on its own keeps the page's pixels
// when each band is drawn with a few rows of the page above and below it (so no edge starts
// or stops at the band's own rows) and the page's clips are whole-pixel rectangles. Painter::
// clip() puts rectangular clips of raster pages on whole pixels and marks a page with any
// other clip, which is then replayed whole.
#pragma once

#include <cairo.h>

#include <cstddef>

namespace host::output {

// A recording of an opaque width x height page whose paper is already white.
cairo_surface_t* createPageRecording(int width, int height);

// The recording's page size in pixels.
void recordingSize(cairo_surface_t* recording, int& width, int& height);

// What the drawing into cr's page added to what the page holds until it is written (its
// recorded operations), as the drawing code estimates it; and the sum for a page.
void noteRecorded(cairo_t* cr, std::size_t bytes);
std::size_t recordedBytes(cairo_surface_t* page);

// Marks the page cr draws into to be replayed whole.
void replayWhole(cairo_t* cr);
// Whether the recording may be replayed band by band (nothing marked it whole).
bool replaysInBands(cairo_surface_t* recording);

// The whole page into an RGB24 image surface of its size.
void replayPage(cairo_surface_t* recording, cairo_surface_t* image);

// Rows of the page above and below a band that are drawn with it.
constexpr int bandMargin = 4;

// Bytes of a band block for rows of a width-pixel page: the rows and their margins.
std::size_t bandBytes(int width, int rows);

// Rows [y0, y0 + rows) of the page, drawn into band (at least bandBytes(width, rows)) with
// their margins: returns the first of the rows; stride receives the step between rows.
const unsigned char* replayRows(cairo_surface_t* recording, unsigned char* band, int y0,
                                int rows, int& stride);

} // namespace host::output
