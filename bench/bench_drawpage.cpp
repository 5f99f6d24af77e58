// The cost of drawing a page of the map book against exporting that page, and of listing
// street names under every page.
//
// Workload: 3,000 streets and 5,000 parcels in a GeoPackage over a 10 km square, with an
// index layer of 100 tiles (10 x 10) and then of about 1,000 tiles (32 x 32). DrawPage runs
// with a 10 percent margin, the mask, neighbour labels, tagged elements (title, page
// number, date, an index-layer value) and both identifier frames; each sampled page is then
// exported to PNG at 150 dpi. Printed: milliseconds per DrawPage and per export and their
// ratio for both books, and IndexPage over every page of the larger book with the number
// of streets found, so its time can be read per street found. Last, how long the program's
// modified test takes (the document and the book saved into scratch streams and compared
// with the file) against a save, for the larger book: the window runs it on idle.
//
//   bench_drawpage [--pages N]     (pages sampled per book, default 20)
// The model library is opened from PV_BUILD_LIB_DIR (default: the build's library folder).
#include "BookDocument.h"

#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/registry/testing/TemporaryStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace bench;

namespace {

// Pages spread over the book, away from its edges where possible.
std::vector<int> samplePages(int perSide, int count) {
    std::vector<int> picked;
    bench::Random rnd;
    for (int i = 0; i < count; ++i) {
        int r = 1 + int(rnd.next() * (perSide - 2)), c = 1 + int(rnd.next() * (perSide - 2));
        picked.push_back(r * perSide + c);
    }
    return picked;
}

void drawVersusExport(BookModel& model, int perSide, int samples) {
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

void indexAllPages(BookModel& model, int perSide) {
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

// Holds the book in the document's streams, as the extension does.
class BookKeeper final : public host::com::ComObject<host::com::NoModule, IPersistVariant> {
public:
    explicit BookKeeper(ComPtr<IRazIdoZure> book) : book_(std::move(book)) {}
    HRESULT get_ID(IHostUid** out) override {
        return host::com::guard("BookKeeper", [&] {
            *out = host::com::newUid("{5B0C7E1D-3A94-4F62-8E1B-2D7C9A6F4E30}").detach();
        });
    }
    HRESULT Load(IHostVariantStream*) override { return S_OK; }
    HRESULT Save(IHostVariantStream* stream) override {
        return host::com::guard("BookKeeper", [&] {
            stream->write(host::com::Variant(static_cast<IDispatch*>(book_.get())));
        });
    }

private:
    ComPtr<IRazIdoZure> book_;
};

void modifiedTest(BookModel& model, int perSide, int runs) {
    host::registry::testing::TemporaryStore store(false);
    model.registerServer();
    BookDocument book(model, perSide);
    auto mapBook = model.create<IRazIdoZure>(CLSID_RazIdoZure);
    mapBook->AddContent(book.series.get());
    auto file = book.doc.as<IHostDocumentFile>();
    file->addPersistentExtension(host::com::makeObject<BookKeeper>(mapBook));
    std::string path = book.folder.file("book.kvd");
    auto t = Clock::now();
    file->saveAs(path);
    double save = seconds(t);
    int changed = 0;
    t = Clock::now();
    for (int i = 0; i < runs; ++i)
        changed += file->modified();
    double test = seconds(t) / runs;
    std::printf("modified test of %zu pages: %.2f ms (a save: %.2f ms)%s\n", book.pages.size(),
                1000 * test, 1000 * save, changed ? " (reported a change)" : "");
}

} // namespace

int main(int argc, char** argv) {
    int samples = 20;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--pages")
            samples = std::max(1, std::atoi(argv[i + 1]));
    try {
        host::output::install();
        BookModel model;
        drawVersusExport(model, 10, samples);
        drawVersusExport(model, 32, samples);
        indexAllPages(model, 32);
        modifiedTest(model, 32, samples);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_drawpage: %s\n", e.what());
        return 1;
    }
    return 0;
}
