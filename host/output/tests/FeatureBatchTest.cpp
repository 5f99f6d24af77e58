/*
 * Compares pages drawn through a FeatureBatch with the same pages drawn feature by feature, first
 * as PDF and then as raster images. Both page functions follow one pattern: offer each shape to
 * the batch, draw the shapes it refuses one at a time, and flush before the cairo context goes
 * away. The unbatched page takes the same path with a null symbol, so the two differ only in the
 * batching. PDF pages are compared after rendering, with some tolerance for strokes, while raster
 * pages must match bit for bit.
 */
#include "host/output/testing/TestImages.h"
#include "host/registry/testing/TemporaryFolder.h"

#include "host/carto/Carto.h"
#include "host/output/FeatureBatch.h"
#include "host/output/FileSink.h"
#include "host/output/SymbolStyles.h"

#include <gtest/gtest.h>

#include <cairo-pdf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

using namespace host::output;
using namespace host::output::testing;
using host::ComPtr;

namespace {

constexpr double side = 400; // points, and pixels at 72 dpi

// A page of shapes drawn with one symbol, feature by feature or through a batch.
std::string pdfPage(const std::string& path, IHostSymbol* symbol,
                    const std::vector<ShapeParts>& shapes, bool batched) {
    // The sink is declared first because the surface writes to it through a raw pointer until it
    // is finished.
    FileSink sink(path, "test");
    cairo_surface_t* s =
        cairo_pdf_surface_create_for_stream(&FileSink::cairoWrite, &sink, side, side);
    cairo_t* cr = cairo_create(s);
    Painter painter(cr, 72);
    {
        FeatureBatch batch(painter, cr, batched ? symbol : nullptr);
        // Taken by copy, so the caller's shapes are unchanged when the second page is drawn from
        // them.
        for (ShapeParts shape : shapes)
            if (!batch.add(shape))
                drawWithSymbol(painter, shape, symbol);
        // Shapes the batch still holds are drawn here, while cr is valid.
        batch.flush();
    }
    cairo_destroy(cr);
    // Finishing the surface writes the rest of the PDF through the sink, so the sink may be closed
    // only after it.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    sink.close();
    return path;
}

ComPtr<IHostLineSymbol> line(int r, int g, int b, double width, int style) {
    auto l = host::carto::HostSimpleLineSymbol::create();
    l->setColor(host::carto::HostRgbColor::create(r, g, b));
    l->setWidth(width);
    l->setStyle(style);
    return l;
}

// One symbol to compare. dimension picks areas (2) or lines (1); filled asks for a smaller batched
// file and for no differing pixels.
struct Case {
    const char* name;
    std::function<ComPtr<IHostSymbol>()> symbol;
    int dimension;
    bool filled;
};

TEST(FeatureBatch, VectorPagesLookAsWhenDrawnFeatureByFeature) {
    host::testing::TemporaryFolder folder;
    // Overlapping turned quads like parcels (the batch must not merge those), some with a
    // hole, and crossing paths. Not upright rectangles: viewers draw those specially.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(10, side - 60), size(8, 50), turn(0.2, 1.3);
    std::vector<ShapeParts> areas, lines;
    for (int i = 0; i < 300; ++i) {
        double x = at(random), y = at(random), d = size(random), t = turn(random);
        // (c, s) is one side of length d turned by t and (-s, c) the side at a right angle to it.
        // With c = 8 and s = 6 the corners lie at (0, 0), (8, 6), (2, 14) and (-6, 8) from (x, y).
        double c = std::cos(t) * d, s = std::sin(t) * d;
        ShapeParts a;
        a.dimension = 2;
        a.parts = {{{x, y}, {x + c, y + s}, {x + c - s, y + s + c}, {x - s, y + c}}};
        // This holds for i = 0, 7, ... 294, so 43 of the 300 areas get a second ring.
        if (i % 7 == 0) // a hole
            a.parts.push_back({{x + c / 4, y + c / 2}, {x + c / 3, y + c / 2}, {x + c / 3, y + c}});
        areas.push_back(a);
        ShapeParts l;
        l.dimension = 1;
        l.parts = {{{x, y}, {x + 2 * d, y + d}, {x + d, y + 3 * d}}};
        lines.push_back(l);
    }
    const Case cases[] = {
        {"filled with outline",
         [] {
             auto f = host::carto::HostSimpleFillSymbol::create();
             f->setColor(host::carto::HostRgbColor::create(222, 196, 150));
             f->setOutline(line(90, 90, 90, 1.5, host::carto::lineSolid));
             return ComPtr<IHostSymbol>(f);
         },
         2, true},
        {"hollow, dashed outline",
         [] {
             auto f = host::carto::HostSimpleFillSymbol::create();
             f->setStyle(host::carto::fillHollow);
             f->setOutline(line(220, 30, 30, 1.4, host::carto::lineDash));
             return ComPtr<IHostSymbol>(f);
         },
         2, false},
        {"lines", [] { return ComPtr<IHostSymbol>(line(60, 60, 60, 1.1, host::carto::lineSolid)); },
         1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto symbol = c.symbol();
        const auto& shapes = c.dimension == 2 ? areas : lines;
        // Both pages use the same symbol object, so a difference can't come from the symbol's
        // settings.
        std::string each = pdfPage(folder.file("each.pdf"), symbol.get(), shapes, false);
        std::string one = pdfPage(folder.file("batched.pdf"), symbol.get(), shapes, true);
        if (c.filled) {
            EXPECT_LT(fileSize(one), fileSize(each));
        }
        std::string eachPixels = folder.file("each.png"), onePixels = folder.file("one.png");
        // Each image is moved to a name of its own as soon as it is rendered, so the second
        // rendering can't overwrite the first.
        std::filesystem::rename(rasterized(each, folder.path()), eachPixels);
        std::filesystem::rename(rasterized(one, folder.path()), onePixels);
        RasterFile a(eachPixels), b(onePixels);
        ASSERT_TRUE(a.ok());
        // Equal sizes are required before the loop, which reads both images at the same
        // coordinates.
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        // Areas come out the same; where strokes cross, one path is shaded once and separate
        // ones twice, so their antialiased edges may differ a little, never a whole line.
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing +=
                    !near(a.pixel(x, y), b.pixel(x, y), c.dimension == 2 && c.filled ? 8 : 80);
        if (c.filled)
            EXPECT_EQ(differing, 0);
        else
            EXPECT_LT(differing, a.width() * a.height() / 1000);
    }
}

// The same shapes onto a raster page, feature by feature or through a batch: the page's
// RGB words.
std::vector<std::uint32_t> rasterPage(IHostSymbol* symbol, const std::vector<ShapeParts>& shapes,
                                      bool batched, int& joined) {
    const int size = int(side);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
    cairo_t* cr = cairo_create(s);
    // A new RGB24 image is black, so the page is painted white before drawing.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    Painter painter(cr, 72);
    // Counts the shapes the batch accepted, so the caller can tell that joining took place.
    joined = 0;
    {
        FeatureBatch batch(painter, cr, batched ? symbol : nullptr);
        for (ShapeParts shape : shapes)
            if (batch.add(shape))
                ++joined;
            else
                drawWithSymbol(painter, shape, symbol);
        batch.flush();
    }
    cairo_destroy(cr);
    // Cairo may hold back drawing; it must be flushed before the pixel memory is read directly.
    cairo_surface_flush(s);
    std::vector<std::uint32_t> words(std::size_t(size) * size);
    // Copied row by row because the stride may be longer than the 1600 bytes that 400 pixels take.
    for (int y = 0; y < size; ++y)
        std::memcpy(&words[std::size_t(y) * size],
                    cairo_image_surface_get_data(s) + std::size_t(y) * cairo_image_surface_get_stride(s),
                    std::size_t(size) * 4);
    cairo_surface_destroy(s);
    // Cairo leaves the top byte of an RGB24 word undefined, so it is cleared before words are
    // compared.
    for (auto& w : words)
        w &= 0xFFFFFF;
    return words;
}

TEST(FeatureBatch, RasterPagesLookAsWhenDrawnFeatureByFeature) {
    // Crossing and overlapping shapes among ones far apart.
    std::mt19937 random(5);
    // A line reaches at most x + 2 * 30, and 340 + 60 = 400, so all shapes stay on the page.
    std::uniform_real_distribution<double> at(10, side - 60), size(3, 30);
    std::vector<ShapeParts> areas, lines;
    for (int i = 0; i < 200; ++i) {
        double x = at(random), y = at(random), d = size(random);
        ShapeParts a;
        a.dimension = 2;
        a.parts = {{{x, y}, {x + d, y + d / 3}, {x + d / 2, y + d}}};
        areas.push_back(a);
        ShapeParts l;
        l.dimension = 1;
        l.parts = {{{x, y + d}, {x + 2 * d, y + d / 2}, {x + d, y + 2 * d}}};
        lines.push_back(l);
    }
    auto fill = host::carto::HostSimpleFillSymbol::create();
    fill->setColor(host::carto::HostRgbColor::create(222, 196, 150));
    fill->setOutline(line(90, 90, 90, 0.7, host::carto::lineSolid));
    auto street = line(60, 60, 60, 1.1, host::carto::lineSolid);
    const struct {
        const char* name;
        IHostSymbol* symbol;
        const std::vector<ShapeParts>& shapes;
    } cases[] = {{"areas", fill.get(), areas}, {"lines", street.get(), lines}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int joined = 0, none = 0;
        std::vector<std::uint32_t> each = rasterPage(c.symbol, c.shapes, false, none);
        std::vector<std::uint32_t> one = rasterPage(c.symbol, c.shapes, true, joined);
        // If the batch refused everything, both pages would be drawn alike and the comparison
        // would prove nothing.
        EXPECT_GT(joined, 0);
        // Joined only where cairo draws each row as it would for the feature alone: the
        // same pixels.
        int most = 0;
        // Shifts of 0, 8 and 16 pick the three colour bytes in turn, and the largest difference
        // over the page is kept: 0xC8 against 0xC4 gives 4.
        for (std::size_t i = 0; i < each.size(); ++i)
            for (int k = 0; k < 24; k += 8)
                most = std::max(most, std::abs(int((each[i] >> k) & 0xFF) -
                                               int((one[i] >> k) & 0xFF)));
        EXPECT_EQ(most, 0);
    }
}

} // namespace
