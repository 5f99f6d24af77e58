#include "host/output/PngStripEncoder.h"

#include "host/com/Error.h"
#include "host/output/WorkerPool.h"
#include "host/output/codes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host::output {

namespace {

struct Strip {
    std::vector<unsigned char> deflated;
    std::uint32_t adler = 1;
    std::size_t rawLength = 0;
};

void putBigEndian(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// One PNG row with the Sub filter (the one the single-stream encoder uses: maps are flat
// colours), from cairo's native 0xXXRRGGBB words.
void filterRow(const unsigned char* source, int width, unsigned char* out) {
    *out++ = 1; // Sub
    unsigned pr = 0, pg = 0, pb = 0;
    for (int x = 0; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, source + std::size_t(x) * 4, 4);
        unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        out[0] = static_cast<unsigned char>(r - pr);
        out[1] = static_cast<unsigned char>(g - pg);
        out[2] = static_cast<unsigned char>(b - pb);
        out += 3;
        pr = r;
        pg = g;
        pb = b;
    }
}

// One deflate state per thread, kept between strips: a state is some 270 KiB, and made
// afresh for every strip it would sit in each worker's allocator arena anyway.
class Deflater {
public:
    ~Deflater() {
        if (ready_)
            deflateEnd(&z_);
    }
    z_stream& start(int level) {
        int strategy = level <= 2 ? Z_RLE : Z_DEFAULT_STRATEGY;
        if (ready_ && level == level_) {
            if (deflateReset(&z_) == Z_OK)
                return z_;
        }
        if (ready_)
            deflateEnd(&z_);
        ready_ = false;
        z_ = z_stream{};
        if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
            throw host::Error(E_OUTOFMEMORY, "HostPngExporter", "Cannot start the PNG encoder");
        ready_ = true;
        level_ = level;
        return z_;
    }

private:
    z_stream z_{};
    bool ready_ = false;
    int level_ = -1;
};

// Filters and deflates rows [y0, y1) as raw deflate; the last strip finishes the stream,
// the others end on a byte boundary with a full flush so the next strip can follow.
void encodeStrip(const PngStripRows& rows, int width, int y0, int y1, bool last, int level,
                 Strip& strip) {
    int stride = 0;
    const unsigned char* data = rows(y0, y1 - y0, stride);
    thread_local Deflater deflater;
    z_stream& z = deflater.start(level);
    std::size_t rowBytes = 1 + std::size_t(width) * 3;
    strip.rawLength = rowBytes * std::size_t(y1 - y0);
    // Map strips shrink some tenfold; the buffer grows when one does not.
    strip.deflated.resize(strip.rawLength / 8 + 1024);
    std::vector<unsigned char> row(rowBytes);
    z.next_out = strip.deflated.data();
    z.avail_out = uInt(strip.deflated.size());
    std::uint32_t adler = std::uint32_t(adler32(0, nullptr, 0));
    int status = Z_OK;
    for (int y = y0; y < y1 && status == Z_OK; ++y) {
        filterRow(data + std::size_t(y - y0) * std::size_t(stride), width, row.data());
        adler = std::uint32_t(adler32(adler, row.data(), uInt(rowBytes)));
        z.next_in = row.data();
        z.avail_in = uInt(rowBytes);
        int flush = y + 1 < y1 ? Z_NO_FLUSH : (last ? Z_FINISH : Z_FULL_FLUSH);
        do {
            if (z.avail_out == 0) {
                std::size_t used = strip.deflated.size();
                strip.deflated.resize(used * 2);
                z.next_out = strip.deflated.data() + used;
                z.avail_out = uInt(strip.deflated.size() - used);
            }
            status = deflate(&z, flush);
        } while (status == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
        if (status == Z_BUF_ERROR) // no progress possible yet: more input comes
            status = Z_OK;
    }
    std::size_t produced = strip.deflated.size() - z.avail_out;
    if (status != (last ? Z_STREAM_END : Z_OK))
        throw host::Error(E_OUTPUT_WRITEFAULT, "HostPngExporter", "PNG compression failed");
    strip.deflated.resize(produced);
    strip.adler = adler;
}

class ChunkWriter {
public:
    explicit ChunkWriter(FileSink& sink) : sink_(sink) {}
    void begin(const char* type, std::uint32_t length) {
        unsigned char head[8];
        putBigEndian(head, length);
        std::memcpy(head + 4, type, 4);
        sink_.write(head, 8);
        crc_ = crc32(0, head + 4, 4);
    }
    void data(const void* bytes, std::size_t length) {
        sink_.write(bytes, length);
        crc_ = crc32(crc_, static_cast<const Bytef*>(bytes), uInt(length));
    }
    void end() {
        unsigned char tail[4];
        putBigEndian(tail, std::uint32_t(crc_));
        sink_.write(tail, 4);
    }

private:
    FileSink& sink_;
    uLong crc_ = 0;
};

} // namespace

std::size_t pngStripBytes(int width) {
    // zlib's deflate state at the 32 KiB window and memory level 8 the strips use, and a
    // strip that does not shrink at all.
    constexpr std::size_t deflateState = 268u << 10;
    return deflateState + (1 + std::size_t(std::max(width, 0)) * 3) * pngStripRows + 1024;
}

void encodePngStrips(cairo_surface_t* image, FileSink& sink, int level, double dpi,
                     WorkerPool* pool) {
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    int width = cairo_image_surface_get_width(image);
    int height = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    if (!data)
        throw host::Error(E_UNEXPECTED, "HostPngExporter", "No page to encode");
    encodePngStrips(
        width, height,
        [&](int y0, int, int& rowStride) {
            rowStride = stride;
            return data + std::size_t(y0) * std::size_t(stride);
        },
        sink, level, dpi, pool);
}

void encodePngStrips(int width, int height, const PngStripRows& rows, FileSink& sink, int level,
                     double dpi, WorkerPool* pool) {
    if (width <= 0 || height <= 0)
        throw host::Error(E_UNEXPECTED, "HostPngExporter", "No page to encode");
    level = std::clamp(level, 0, 9);

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    sink.write(signature, 8);
    ChunkWriter chunk(sink);
    unsigned char header[13];
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header + 4, std::uint32_t(height));
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filters
    header[12] = 0; // not interlaced
    chunk.begin("IHDR", 13);
    chunk.data(header, 13);
    chunk.end();
    unsigned char physical[9];
    std::uint32_t perMetre = std::uint32_t(dpi / 0.0254 + 0.5);
    putBigEndian(physical, perMetre);
    putBigEndian(physical + 4, perMetre);
    physical[8] = 1; // metres
    chunk.begin("pHYs", 9);
    chunk.data(physical, 9);
    chunk.end();

    // The zlib header (32 KiB window, the level's hint) opens the first strip's chunk; the
    // combined Adler-32 closes the last one.
    unsigned char zlibHeader[2] = {0x78, 0};
    unsigned levelHint = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    zlibHeader[1] = static_cast<unsigned char>(levelHint << 6);
    zlibHeader[1] = static_cast<unsigned char>(zlibHeader[1] + 31 - (0x7800u + zlibHeader[1]) % 31);
    uLong adler = adler32(0, nullptr, 0);
    std::size_t count = std::size_t((height + pngStripRows - 1) / pngStripRows);
    auto writeStrip = [&](std::size_t i, const Strip& s) {
        adler = adler32_combine(adler, s.adler, z_off_t(s.rawLength));
        bool first = i == 0, last = i + 1 == count;
        std::size_t length = s.deflated.size() + (first ? 2 : 0) + (last ? 4 : 0);
        chunk.begin("IDAT", std::uint32_t(length));
        if (first)
            chunk.data(zlibHeader, 2);
        chunk.data(s.deflated.data(), s.deflated.size());
        if (last) {
            unsigned char trailer[4];
            putBigEndian(trailer, std::uint32_t(adler));
            chunk.data(trailer, 4);
        }
        chunk.end();
    };
    auto encodeOne = [&](std::size_t i, Strip& strip) {
        int y0 = int(i) * pngStripRows;
        int y1 = std::min(height, y0 + pngStripRows);
        encodeStrip(rows, width, y0, y1, i + 1 == count, level, strip);
    };
    if (pool) {
        std::vector<Strip> strips(count);
        pool->parallelFor(count, [&](std::size_t i) { encodeOne(i, strips[i]); });
        for (std::size_t i = 0; i < count; ++i)
            writeStrip(i, strips[i]);
    } else {
        // One strip after the other, each written as soon as it is deflated.
        Strip strip;
        for (std::size_t i = 0; i < count; ++i) {
            encodeOne(i, strip);
            writeStrip(i, strip);
        }
    }
    chunk.begin("IEND", 0);
    chunk.end();
}

} // namespace host::output
