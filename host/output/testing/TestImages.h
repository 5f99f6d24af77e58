// Reading back what the exporters wrote, for every area's tests: raster pixels (the one PNG
// reader) and the verdict of standard tools.
#pragma once

#include <cstdint>
#include <string>

namespace host::output::testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A raster file read through GDAL (PNG, JPEG, TIFF): its size and pixels.
class RasterFile {
public:
    explicit RasterFile(const std::string& path);
    ~RasterFile();
    RasterFile(const RasterFile&) = delete;
    RasterFile& operator=(const RasterFile&) = delete;

    bool ok() const { return width_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixel at column x, row y (row 0 at the top).
    Rgb pixel(int x, int y) const;
    // Pixel under the page point (x, y) in inches, y up, of a page pageHeight inches high
    // drawn at dpi.
    Rgb at(double x, double y, double pageHeight, double dpi) const {
        return pixel(int(x * dpi), int((pageHeight - y) * dpi));
    }

private:
    int width_ = 0, height_ = 0;
    unsigned char* data_ = nullptr; // rows of RGB
};

// True when every channel is within tolerance.
bool near(const Rgb& a, const Rgb& b, int tolerance = 8);

// Runs a shell command; returns its exit status and keeps its standard output.
int run(const std::string& command, std::string* output = nullptr);

// A raster image of the written file, for reading pixels: raster files themselves; PDF,
// EPS, PostScript and SVG rendered at 72 dpi (1 px per point) by pdftoppm, Ghostscript or
// librsvg into the folder. Empty when the tool failed.
std::string rasterized(const std::string& file, const std::string& folder);

// True when the command-line tool is on the path; otherwise a test failure that names the
// Debian package it comes from.
bool requireTool(const std::string& tool, const std::string& package);

std::uintmax_t fileSize(const std::string& path);
bool fileExists(const std::string& path);

} // namespace host::output::testing
