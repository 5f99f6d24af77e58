// PNG encoding spread over several cores: the image is cut into horizontal strips, each
// filtered and deflated on its own (a raw deflate stream ended by a full flush), and the
// strips are joined into one zlib stream whose Adler-32 is combined from theirs. The file is
// a plain PNG any decoder reads; its pixels are those of a single-stream encoding.
#pragma once

#include "host/output/FileSink.h"

#include <cairo.h>

#include <functional>

namespace host::output {

class WorkerPool;

// Rows per strip. Fixed, so a page's bytes do not depend on how many cores encoded it.
constexpr int pngStripRows = 64;

// What encoding one strip of a width-pixel page holds beside its rows, at most: the deflate
// state and the strip's bytes.
std::size_t pngStripBytes(int width);

// The pixels of rows [y0, y0 + rows) as RGB24 words: the first row, and the step between rows
// in stride. Called once per strip, on any thread; the rows need live only until the
// thread's next call.
using PngStripRows = std::function<const unsigned char*(int y0, int rows, int& stride)>;

// A width x height page as an 8-bit RGB PNG; level is zlib's (0..9), dpi goes into pHYs.
// Without a pool the strips are asked for in order on the calling thread, each written out
// as soon as it is deflated, so only one strip's rows and bytes are held at a time.
void encodePngStrips(int width, int height, const PngStripRows& rows, FileSink& sink, int level,
                     double dpi, WorkerPool* pool);

// An RGB24 image surface as an 8-bit RGB PNG; level is zlib's (0..9), dpi goes into pHYs.
// Without a pool the strips are encoded one after the other on the calling thread.
void encodePngStrips(cairo_surface_t* image, FileSink& sink, int level, double dpi,
                     WorkerPool* pool);

} // namespace host::output
