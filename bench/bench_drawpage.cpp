// The cost of drawing a page of the map book against exporting that page, and of listing
// street names under every page.
//
// Workload: 3,000 streets and 5,000 parcels in a GeoPackage over a 10 km square, with an
// index layer of 100 tiles (10 x 10) and then of about 1,000 tiles (32 x 32). DrawPage runs
// with a 10 percent margin, the mask, neighbour labels, tagged elements (title, page
// number, date, an index-layer value) and both identifier frames; each sampled page is then
// exported to PNG at 150 dpi. Printed: milliseconds per DrawPage and per export and their
// ratio for both books, and IndexPage over every page of the larger book with the number
// of streets found, so its time can be read per street found.
//
//   bench_drawpage [--pages N]     (pages sampled per book, default 20)
// The model library is opened from PV_BUILD_LIB_DIR (default: the build's library folder).
#include "BenchBook.h"

#include <cstdio>

using namespace bench;

namespace {

// Pages spread over the book, away from its edges where possible.
std::vector<int> samplePages(int perSide, int count) {
    std::vector<int> picked;
    Random rnd;
    for (int i = 0; i < count; ++i) {
        int r = 1 + int(rnd.next() * (perSide - 2)), c = 1 + int(rnd.next() * (perSide - 2));
        picked.push_back(r * perSide + c);
    }
    return picked;
}

void drawVersusExport(Model& model, int perSide, int samples) {
    auto start = Clock::now();
    BookDocument book(model, perSide);
    double build = seconds(start);
    auto picked = samplePages(perSide, samples);
    book.draw(book.pages[picked[0]].get()); // warm the caches once
    double drawing = 0, exporting = 0;
    int failures = 0;
    for (int index : picked) {
        auto t = Clock::now();
        failures += FAILED(book.draw(book.pages[index].get()));
        drawing += seconds(t);
        t = Clock::now();
        book.exportPng(book.folder.file("page.png"));
        exporting += seconds(t);
    }
    double drawMs = 1000 * drawing / samples, exportMs = 1000 * exporting / samples;
    std::printf("%5d tiles: build %.1f s; DrawPage %.2f ms, PNG export %.2f ms per page; "
                "DrawPage / export = %.1f %%%s\n",
                perSide * perSide, build, drawMs, exportMs, 100 * drawMs / exportMs,
                failures ? " (some pages failed)" : "");
}

void indexAllPages(Model& model, int perSide) {
    BookDocument book(model, perSide);
    Bstr field("Name");
    long found = 0;
    auto start = Clock::now();
    for (auto& page : book.pages) {
        IFeatureLayer* layer = book.streets.get();
        BSTR f = field.get();
        ComPtr<IAutomationCollection> names;
        if (SUCCEEDED(page->IndexPage(&layer, &f, names.put())) && names)
            found += host::com::collectionCount(names.get());
    }
    double total = seconds(start);
    std::printf("IndexPage over %zu pages: %.2f s, %ld names found, %.1f us per name found\n",
                book.pages.size(), total, found, found ? 1e6 * total / found : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    int samples = 20;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--pages")
            samples = std::max(1, std::atoi(argv[i + 1]));
    try {
        host::output::install();
        Model model;
        drawVersusExport(model, 10, samples);
        drawVersusExport(model, 32, samples);
        indexAllPages(model, 32);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_drawpage: %s\n", e.what());
        return 1;
    }
    return 0;
}
