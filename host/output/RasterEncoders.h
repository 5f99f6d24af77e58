// Turning a finished image surface (CAIRO_FORMAT_RGB24) into file bytes.
#pragma once

#include "host/output/FileSink.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace host::output {

// PNG through libpng; level is zlib's (1 favours speed, 9 size). dpi goes into pHYs.
void encodePng(cairo_surface_t* image, FileSink& sink, int level, double dpi);

// Any GDAL raster driver that can CreateCopy (JPEG, GTiff), as three RGB bands.
void encodeWithGdal(cairo_surface_t* image, FileSink& sink, const char* driver,
                    const std::vector<std::string>& options, double dpi, const std::string& source);

} // namespace host::output
