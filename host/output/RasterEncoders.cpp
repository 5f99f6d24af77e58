/*
 * Turns a finished 32-bit RGB24 image into encoded file bytes and hands them to a FileSink, by one
 * of two routes. The PNG route streams: libpng calls back into the sink as rows are compressed.
 * The GDAL route copies the pixels into a three-band in-memory dataset, lets a driver write a
 * whole file under /vsimem, and passes that file to the sink in one write. Both routes flush the
 * surface before touching its pixels and report their own encoding failures as host::Error.
 */
#include "host/output/RasterEncoders.h"

#include "host/com/Error.h"
#include "host/output/codes.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <png.h>

#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <mutex>

namespace host::output {

namespace {

// The sink travels as libpng's io pointer, set by png_set_write_fn in encodePng. The result of the
// write is not passed to libpng, so encodePng looks at sink.failed() afterwards.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<FileSink*>(png_get_io_ptr(png))->write(data, length);
}
void pngFlush(png_structp) {}

// libpng reports errors by longjmp; this frame holds only plain data so nothing is skipped.
bool writePngRows(png_structp png, png_infop info, unsigned char* data, int width, int height,
                  int stride, int level, double dpi) {
    // An error in any libpng call below jumps back here with a nonzero value, so the function
    // returns false instead of running on with a broken encoder.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // pHYs counts whole pixels per metre and an inch is 0.0254 m, so 96 dpi gives 3779.5 + 0.5,
    // cut to 3780.
    png_uint_32 perMetre = png_uint_32(dpi / 0.0254 + 0.5);
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    png_set_compression_level(png, level);
    // Maps are flat colours: the Sub filter with run-length matching compresses them nearly
    // as well as the slow settings at a fraction of the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    // Levels 1 and 2 take the run-length strategy, higher ones zlib's default strategy 0. The
    // value is written as a number because zlib's header is not included here.
    png_set_compression_strategy(png, level <= 2 ? 3 /* Z_RLE */ : 0);
    // The header goes out before the pixel transforms are set: it declares plain 8-bit RGB, while
    // the rows handed over have four bytes a pixel.
    png_write_info(png, info);
    // Cairo's RGB24 pixel is a native 32-bit 0xXXRRGGBB word.
    if constexpr (std::endian::native == std::endian::little) {
        // In memory the little-endian word lies as B, G, R, X, so the colours are swapped and the
        // last byte is dropped; a big-endian word lies as X, R, G, B and only loses its first
        // byte.
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < height; ++y)
        png_write_row(png, data + std::size_t(y) * std::size_t(stride));
    png_write_end(png, info);
    return true;
}

// Replaces libpng's default handler, which would print warnings to stderr.
void pngWarning(png_structp, png_const_charp) {}

// Concurrent first calls register the drivers once, and the others wait until that is done.
std::once_flag gdalRegistered;

} // namespace

// Surface and sink stay the caller's. When the sink has already failed this returns normally, so
// the caller must ask the sink whether the file is complete.
void encodePng(cairo_surface_t* image, FileSink& sink, int level, double dpi) {
    cairo_surface_flush(image);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngWarning);
    if (!png)
        throw host::Error(E_OUTOFMEMORY, "HostPngExporter", "Cannot start the PNG encoder");
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &sink, pngWrite, pngFlush);
    // A null info skips the writing and counts as a failure, so the write struct is still
    // destroyed below.
    bool ok = info && writePngRows(png, info, cairo_image_surface_get_data(image),
                                   cairo_image_surface_get_width(image),
                                   cairo_image_surface_get_height(image),
                                   cairo_image_surface_get_stride(image), level, dpi);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok && !sink.failed())
        throw host::Error(E_OUTPUT_WRITEFAULT, "HostPngExporter",
                          "Cannot encode \"" + sink.path() + "\"");
}

// The options are the driver's creation options, passed on unchanged; source only names the
// exporter in errors. dpi is used for GTiff alone.
void encodeWithGdal(cairo_surface_t* image, FileSink& sink, const char* driverName,
                    const std::vector<std::string>& options, double dpi,
                    const std::string& source) {
    // The raster drivers come in with the first page that needs one.
    std::call_once(gdalRegistered, [] {
        GDALRegister_MEM();
        GDALRegister_JPEG();
        GDALRegister_GTiff();
    });
    cairo_surface_flush(image);
    int width = cairo_image_surface_get_width(image);
    int height = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);

    // CreateCopy needs a dataset to read from, so the page is first copied into one of the MEM
    // driver.
    GDALDriverH mem = GDALGetDriverByName("MEM");
    GDALDriverH driver = GDALGetDriverByName(driverName);
    if (!mem || !driver)
        throw host::Error(E_FAIL, source, std::string("GDAL has no ") + driverName + " driver");
    GDALDatasetH pixels = GDALCreate(mem, "", width, height, 3, GDT_Byte, nullptr);
    if (!pixels)
        throw host::Error(E_OUTOFMEMORY, source, "Cannot hold the page for encoding");
    // Bytes of R, G and B inside the native 0xXXRRGGBB word.
    const int offsets[3] = {std::endian::native == std::endian::little ? 2 : 1, //
                            std::endian::native == std::endian::little ? 1 : 2,
                            std::endian::native == std::endian::little ? 0 : 3};
    CPLErr err = CE_None;
    // Each pass copies one colour: the source advances 4 bytes a pixel and stride bytes a row,
    // starting at that colour's byte. On a little-endian host band 1 (red) starts at byte 2. The
    // first failure ends the loop and also skips the copy below.
    for (int b = 0; b < 3 && err == CE_None; ++b)
        err = GDALRasterIO(GDALGetRasterBand(pixels, b + 1), GF_Write, 0, 0, width, height,
                           data + offsets[b], width, height, GDT_Byte, 4, stride);
    // The GTiff driver takes the resolution from the source dataset's metadata, so it must be set
    // before GDALCreateCopy.
    if (std::strcmp(driverName, "GTiff") == 0) {
        char** meta = nullptr;
        meta = CSLSetNameValue(meta, "TIFFTAG_XRESOLUTION", CPLSPrintf("%g", dpi));
        meta = CSLSetNameValue(meta, "TIFFTAG_YRESOLUTION", CPLSPrintf("%g", dpi));
        meta = CSLSetNameValue(meta, "TIFFTAG_RESOLUTIONUNIT", "2"); // inches
        GDALSetMetadata(pixels, meta, nullptr);
        CSLDestroy(meta);
    }

    // The serial keeps pages encoded at the same time apart; the first JPEG page gets
    // /vsimem/pv_output_1.JPEG.
    static std::atomic<unsigned> serial{0};
    std::string memPath = "/vsimem/pv_output_" + std::to_string(++serial) + "." + driverName;
    char** createOptions = nullptr;
    for (auto& o : options)
        createOptions = CSLAddString(createOptions, o.c_str());
    GDALDatasetH out = nullptr;
    if (err == CE_None) {
        // The quiet handler stops GDAL from printing, but the message is still recorded for the
        // exception below.
        CPLPushErrorHandler(CPLQuietErrorHandler);
        out =
            GDALCreateCopy(driver, memPath.c_str(), pixels, FALSE, createOptions, nullptr, nullptr);
        CPLPopErrorHandler();
    }
    // Copied before the datasets are closed, since later GDAL calls may replace the last message.
    std::string gdalMessage = CPLGetLastErrorMsg();
    CSLDestroy(createOptions);
    // Closing makes the driver finish the file, so it must come before the buffer is fetched.
    if (out)
        GDALClose(out);
    GDALClose(pixels);

    vsi_l_offset length = 0;
    // FALSE leaves the buffer owned by the memory file, so it may be unlinked only after the sink
    // has taken the bytes.
    GByte* bytes = VSIGetMemFileBuffer(memPath.c_str(), &length, FALSE);
    if (!out || !bytes || length == 0) {
        VSIUnlink(memPath.c_str());
        throw host::Error(E_OUTPUT_WRITEFAULT, source,
                          "Cannot encode \"" + sink.path() + "\": " + gdalMessage);
    }
    sink.write(bytes, std::size_t(length));
    VSIUnlink(memPath.c_str());
    // Side files (.aux.xml) must not linger in memory.
    VSIUnlink((memPath + ".aux.xml").c_str());
}

} // namespace host::output
