/*
 * Supports export tests by turning an output file into pixels that can be compared. rasterized()
 * has an external renderer, started through run(), draw vector formats to a PNG in a given folder,
 * and RasterFile then loads an image through GDAL for pixel() and near(). TempFolder provides such
 * a folder and removes it with its contents when it goes out of scope.
 */
#include "TestImages.h"

#include <gdal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace host::output::testing {

RasterFile::RasterFile(const std::string& path) {
    // GDAL has no drivers to open a file with until they are registered, so this precedes the
    // first GDALOpen().
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds)
        return;
    int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    int bands = GDALGetRasterCount(ds);
    if (bands >= 3) {
        data_ = static_cast<unsigned char*>(std::malloc(std::size_t(w) * std::size_t(h) * 3));
        int map[3] = {1, 2, 3};
        // Steps of 3 between pixels, 3 * w between rows and 1 between bands interleave the result
        // as RGB: in an image 10 wide, pixel (2, 1) starts at byte 36.
        if (GDALDatasetRasterIO(ds, GF_Read, 0, 0, w, h, data_, w, h, GDT_Byte, 3, map, 3, 3 * w,
                                1) == CE_None) {
            width_ = w;
            height_ = h;
        }
    }
    GDALClose(ds);
}

RasterFile::~RasterFile() {
    std::free(data_);
}

Rgb RasterFile::pixel(int x, int y) const {
    const unsigned char* p = data_ + (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

int run(const std::string& command, std::string* output) {
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    // Drains the pipe even when no output is wanted, so a full pipe cannot hold up the command.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output)
            output->append(buffer, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pv_output_XXXXXX").string();
    // mkdtemp() fills in the X's in place, so pattern holds the real name only after success;
    // otherwise path_ stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

std::string rasterized(const std::string& file, const std::string& folder) {
    std::string ext = std::filesystem::path(file).extension().string();
    std::string out = folder + "/rasterized.png";
    // A PNG left by an earlier call would otherwise pass for the result of a command that drew
    // nothing.
    std::filesystem::remove(out);
    std::string command;
    if (ext == ".pdf")
        command = "pdftoppm -r 72 -png -singlefile '" + file + "' '" + folder + "/rasterized'";
    else if (ext == ".eps" || ext == ".ps")
        command = "gs -q -dSAFER -dNOPAUSE -dBATCH " +
                  std::string(ext == ".eps" ? "-dEPSCrop " : "") +
                  "-sDEVICE=png16m -r72 -sOutputFile='" + out + "' '" + file + "'";
    else if (ext == ".svg" && run("command -v rsvg-convert > /dev/null 2>&1") == 0)
        // One point to one pixel; ImageMagick hands SVG to this renderer too when it has it.
        command = "rsvg-convert -d 72 -p 72 -b white -f png -o '" + out + "' '" + file + "'";
    else if (ext == ".svg")
        // ImageMagick's own renderer maps one point to one pixel at 96.
        command = "convert -density 96 'svg:" + file + "' 'PNG24:" + out + "'";
    else
        return file;
    return run(command) == 0 && fileExists(out) ? out : std::string();
}

std::uintmax_t fileSize(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace host::output::testing
