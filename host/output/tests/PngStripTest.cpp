/*
 * Draws repeatable map-like pages, encodes them as PNG in one stream and in strips, and compares
 * the decoded pixels with the surface they came from. The expected side runs from mapPage to
 * pixelsOf; the other side runs from an encoder through a FileSink, which has to be closed before
 * a decoder opens the file. Strip output is read back by two separate readers, so agreement does
 * not rest on one of them being lenient. The closing tests drive WorkerPool without any image,
 * checking completion, exceptions and nesting.
 */
#include "host/output/testing/TestImages.h"
#include "host/registry/testing/TemporaryFolder.h"

#include "host/carto/Symbols.h"
#include "host/output/FileSink.h"
#include "host/output/Painter.h"
#include "host/output/PngStripEncoder.h"
#include "host/output/RasterEncoders.h"
#include "host/output/SymbolStyles.h"
#include "host/output/WorkerPool.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

using namespace host::output;
using namespace host::output::testing;

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A map-like page: flat fills, antialiased strokes and a text, over white.
Surface mapPage(int width, int height, unsigned seed) {
    // RGB24 keeps each pixel in a 32-bit word with an unused top byte, the layout that pixelsOf
    // unpacks.
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    cairo_t* cr = cairo_create(s.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    Painter painter(cr, 150);
    // A given seed draws the same page again in the same build. The exact picture does not matter,
    // because the expected pixels are read from the very surface that gets encoded.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0, width), y(0, height), c(0, 255);
    for (int i = 0; i < 60; ++i) {
        Point a{x(random), y(random)};
        painter.fillPolygon({{a, {a.x + 40, a.y + 5}, {a.x + 30, a.y + 35}, {a.x - 4, a.y + 28}}},
                            {Color::rgb(int(c(random)), int(c(random)), int(c(random))),
                             {Color::rgb(90, 90, 90), 0.5}});
        painter.strokeLine(
            {{{x(random), y(random)}, {x(random), y(random)}, {x(random), y(random)}}},
            {Color::rgb(60, 60, 60), 1.2});
    }
    drawTextWithSymbol(painter, {width / 3.0, height / 2.0}, "Cedar Lane 17",
                       host::carto::HostTextSymbol::create().get());
    cairo_destroy(cr);
    // Pending drawing has to reach the pixel memory before pixelsOf reads that memory directly.
    cairo_surface_flush(s.get());
    return s;
}

// The surface's own pixels as rows of RGB.
std::vector<unsigned char> pixelsOf(cairo_surface_t* s) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Rows are found by the stride, since cairo decides the row spacing, not the width.
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<unsigned char> rgb;
    rgb.reserve(std::size_t(w) * h * 3);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            std::uint32_t p;
            // Copying into a native 32-bit integer makes the shifts independent of byte order:
            // 0x00FF8040 gives 255, 128, 64. It also avoids reading the bytes through a pointer of
            // another type.
            std::memcpy(&p, data + std::size_t(row) * stride + std::size_t(col) * 4, 4);
            rgb.push_back((p >> 16) & 0xFF);
            rgb.push_back((p >> 8) & 0xFF);
            rgb.push_back(p & 0xFF);
        }
    return rgb;
}

// Decoded by libpng (which checks every chunk's CRC and the stream's Adler-32).
std::vector<unsigned char> decodeWithLibpng(const std::string& path, int& width, int& height) {
    png_image image{};
    // The rest of the structure must be zero and the version set before libpng accepts it. On
    // failure the result is empty, which cannot equal the pixels of a real page, so the comparison
    // fails by itself.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // The format is chosen between the two read calls and before the size is computed, because
    // PNG_IMAGE_SIZE depends on it. At three bytes a pixel, a 7 pixel wide row takes 21 bytes; the
    // zero stride below means rows are packed without gaps.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    width = int(image.width);
    height = int(image.height);
    png_image_free(&image);
    return ok ? rgb : std::vector<unsigned char>{};
}

std::vector<unsigned char> decodeWithGdal(const std::string& path) {
    RasterFile file(path);
    std::vector<unsigned char> rgb;
    // Rows from the top and pixels from the left, the order pixelsOf uses, so the two vectors
    // compare directly.
    for (int y = 0; y < file.height(); ++y)
        for (int x = 0; x < file.width(); ++x) {
            Rgb p = file.pixel(x, y);
            rgb.insert(rgb.end(), {(unsigned char)p.r, (unsigned char)p.g, (unsigned char)p.b});
        }
    return rgb;
}

struct Case {
    int width, height, level;
};

TEST(PngStrips, DecodeToThePixelsOfASingleStream) {
    host::testing::TemporaryFolder folder;
    WorkerPool pool(3);
    // Whole pages, one strip or a strip and one row, a single pixel; stored, fast and best.
    const Case cases[] = {{1753, 1240, 1}, {300, pngStripRows, 6}, {7, pngStripRows + 1, 9},
                          {1, 1, 1},       {257, 300, 0},          {640, 3 * pngStripRows - 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " level " +
                     std::to_string(c.level));
        // The seed comes from the size, 1753 + 1240 = 2993 for the first case, so a failing case
        // redraws its own page.
        Surface page = mapPage(c.width, c.height, unsigned(c.width + c.height));
        std::vector<unsigned char> expected = pixelsOf(page.get());
        std::string single = folder.file("single.png"), strips = folder.file("strips.png"),
                    alone = folder.file("alone.png");
        {
            FileSink sink(single, "test");
            encodePng(page.get(), sink, c.level, 150);
            sink.close();
        }
        {
            FileSink sink(strips, "test");
            encodePngStrips(page.get(), sink, c.level, 150, &pool);
            sink.close();
        }
        {
            FileSink sink(alone, "test");
            // Without a pool the same strips are encoded, giving a reference for the threaded
            // output.
            encodePngStrips(page.get(), sink, c.level, 150, nullptr);
            sink.close();
        }
        int w = 0, h = 0;
        EXPECT_EQ(decodeWithLibpng(single, w, h), expected);
        std::vector<unsigned char> fromStrips = decodeWithLibpng(strips, w, h);
        // The sizes are checked after the strip file is decoded, since each decode overwrites w
        // and h.
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(fromStrips, expected);
        EXPECT_EQ(decodeWithGdal(strips), expected);
        // The bytes depend on the strips, not on how many threads encoded them.
        EXPECT_EQ(fileSize(alone), fileSize(strips));
        // Equal file sizes say nothing about content, so the pixels are compared too.
        EXPECT_EQ(decodeWithLibpng(alone, w, h), expected);
    }
}

TEST(PngStrips, KeepTheResolution) {
    host::testing::TemporaryFolder folder;
    Surface page = mapPage(20, 10, 1);
    std::string path = folder.file("dpi.png");
    FileSink sink(path, "test");
    encodePngStrips(page.get(), sink, 1, 300, nullptr);
    // The file is read back below, so the sink has to be finished first.
    sink.close();
    // 300 dpi = 11811 pixels per metre, as the single-stream encoder writes it.
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes(fileSize(path));
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    // The chunk type, then the horizontal and vertical density as big-endian 32-bit numbers, then
    // unit 1 for the metre. 0x2E23 is 46 * 256 + 35 = 11811, from 300 / 0.0254 rounded.
    const unsigned char pHYs[] = {'p', 'H', 'Y', 's', 0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(pHYs), std::end(pHYs)),
              bytes.end());
}

TEST(WorkerPool, ParallelForRunsEveryItemOnceAndRethrows) {
    for (unsigned threads : {0u, 1u, 4u}) {
        WorkerPool pool(threads);
        std::vector<std::atomic<int>> seen(1000);
        // Each index has its own counter, so a skipped item shows as 0 and a repeated one as 2.
        pool.parallelFor(seen.size(), [&](std::size_t i) { ++seen[i]; });
        for (auto& s : seen)
            EXPECT_EQ(s.load(), 1);
        std::atomic<int> ran{0};
        EXPECT_THROW(pool.parallelFor(50,
                                      [&](std::size_t i) {
                                          // Counted before the throw, so item 7 is included. A
                                          // total of 50 means that an exception does not cancel
                                          // the other items and reaches the caller only once they
                                          // have run.
                                          ++ran;
                                          if (i == 7)
                                              throw std::runtime_error("strip");
                                      }),
                     std::runtime_error);
        EXPECT_EQ(ran.load(), 50);
    }
}

TEST(WorkerPool, NestedParallelForInsideATaskFinishes) {
    WorkerPool pool(2);
    std::atomic<int> total{0};
    // Six outer items of ten inner ones make 60. Outer items can occupy both threads while they
    // wait for their inner loops, so a pool whose waiting threads merely blocked would hang here.
    pool.parallelFor(6, [&](std::size_t) { pool.parallelFor(10, [&](std::size_t) { ++total; }); });
    EXPECT_EQ(total.load(), 60);
}

} // namespace
