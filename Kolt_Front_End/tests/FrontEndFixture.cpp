/*
 * Runs the extension inside a host on a generated document and gives tests short ways to reach its
 * objects. SetUp registers the classes, StartHost writes and opens the sample, and StoreAndReopen
 * puts series into the book and loads them back from a file. The accessors look everything up from
 * the current document or extension on each call, so they stay usable after a reopen. TearDown
 * takes the parts down in the reverse order.
 */
#include "Kolt_Front_End/tests/FrontEndFixture.h"

#include "Kolt_Front_End/extension/FrontEndClasses.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "host/com/Bstr.h"
#include "host/geometry/Geometry.h"

namespace kolt::testing {

using host::ComPtr;
namespace geo = host::geometry;

// Each ScopedFactory makes one class available while it exists, so the vector's lifetime is the
// registration's lifetime.
InProcessClasses::InProcessClasses() {
    for (const FrontEndClass& c : FrontEndClasses())
        factories_.push_back(
            std::make_unique<host::com::ScopedFactory>(c.clsid, c.progId(), c.make, c.categories));
}

InProcessClasses::~InProcessClasses() = default;

void MapBookTest::SetUp() {
    // The registrations must be in place before StartHost, which expects the extension to be
    // loaded.
    classes = std::make_unique<InProcessClasses>();
    // These flags are globals and would otherwise carry over from the previous test in the same
    // process.
    g_bClipApplied = g_bRotationApplied = g_bLabelsApplied = false;
}

void MapBookTest::TearDown() {
    // The host goes first, while the factories are still registered; only then can the check below
    // tell whether the panel was released with it. A test that never started the host skips the
    // shutdown.
    if (host)
        host->shutdown();
    host.reset();
    classes.reset();
    EXPECT_FALSE(g_frmMapSeries) << "the panel outlived the host";
    EXPECT_TRUE(ui.unanswered().empty());
}

std::string MapBookTest::WriteDocument() {
    host::testing::DocumentBuilder builder(folder.path());
    builder.setSpatialReference(geo::spatialReferenceFromEpsg(32633));
    auto frame = builder.mainFrame("Detail");
    builder.frameElement(frame)->setGeometry(geo::newEnvelope(1, 3, 7.5, 9.5));
    // Three columns and one row of 100 m tiles cover 300 by 100 m, which is the extent set on the
    // frame next.
    builder.addTileGrid(frame, "tiles", "Tiles", 3, 1, 100);
    frame.as<IHostActiveView>()->setExtent(geo::newEnvelope(0, 0, 300, 100));
    // Called after the standard content exists and before the save, so additions end up in the
    // file the host opens.
    if (extraContent)
        extraContent(builder, frame);
    auto doc = builder.document();
    doc->setActiveView(doc->pageLayout().as<IHostActiveView>());
    std::string path = folder.file("sample.kvd");
    doc.as<IHostDocumentFile>()->saveAs(path);
    return path;
}

void MapBookTest::StartHost() {
    samplePath = WriteDocument();
    host = std::make_unique<host::framework::HostApplication>();
    host->startup(samplePath);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(host->extensions().size(), 1u);
    ASSERT_TRUE(g_frmMapSeries);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    // Later checks on messages then concern only what the test itself triggers.
    ui.clear();
}

// Builds a series through the model's own interfaces without adding it to a book; StoreAndReopen
// does that.
ComPtr<IOruMapSeries> MapBookTest::MakeSeries(const SeriesSetup& setup) {
    auto series = model::NewSeries();
    auto props = model::Query<IOruMapSeriesProps>(series.get());
    auto options = model::Query<IOruMapSeriesOptions>(series.get());
    // The setters take the address of a BSTR, so the Bstr object must keep the text alive until
    // the call returns.
    auto setText = [](auto* object, auto member, const std::string& text) {
        host::com::Bstr b(text);
        BSTR raw = b.get();
        (object->*member)(&raw);
    };
    setText(props.get(), &IOruMapSeriesProps::put_DataFrameName, "Detail");
    setText(props.get(), &IOruMapSeriesProps::put_IndexLayerName, "Tiles");
    setText(props.get(), &IOruMapSeriesProps::put_IndexFieldName, "PageName");
    setText(options.get(), &IOruMapSeriesOptions::put_MarginType, "0");
    LONG start = setup.startNumber;
    props->put_StartNumber(&start);
    LONG clip = setup.clipData;
    model::Query<IOruMapSeriesOptions2>(series.get())->put_ClipData(&clip);
    VARIANT_BOOL rotate = setup.rotateFrame ? VARIANT_TRUE : VARIANT_FALSE;
    options->put_RotateFrame(&rotate);
    VARIANT_BOOL labels = setup.labelNeighbors ? VARIANT_TRUE : VARIANT_FALSE;
    options->put_LabelNeighbors(&labels);
    auto symbol = host::carto::HostTextSymbol::create();
    symbol->setSize(10);
    // Borrowed from symbol, which keeps its reference through the call.
    IHostSymbol* rawSymbol = symbol.get();
    options->putref_LabelSymbol(&rawSymbol);
    model::SetEnableSeries(series.get(), setup.enableSeries);

    for (std::size_t i = 0; i < setup.pages.size(); ++i) {
        const std::string& name = setup.pages[i];
        auto page = model::NewPage();
        model::SetPageName(page.get(), name);
        // Numbers follow the position: with startNumber 5, the pages A1, B1 and C1 get 5, 6 and 7.
        model::SetPageNumber(page.get(), setup.startNumber + std::int32_t(i));
        // An empty list enables every page; otherwise it needs one entry for each page, as it is
        // indexed by page.
        model::SetEnablePage(page.get(), setup.enabled.empty() || setup.enabled[i]);
        double scale = 2000, rotation = setup.rotation;
        page->put_PageScale(&scale);
        page->put_PageRotation(&rotation);
        // The first letter places the tile: A1 spans x 0 to 100 and C1 200 to 300. Names must
        // therefore be non-empty and start with a capital letter. D1 lands at 300 to 400, beyond
        // the sample's own tiles.
        double x0 = 100.0 * (name[0] - 'A');
        IHostPolygon* shape =
            host::testing::DocumentBuilder::rectangle(x0, 0, x0 + 100, 100).detach();
        page->putref_PageShape(&shape);
        // Gives back the reference that detach handed over, once the page has been given the
        // shape.
        shape->Release();
        model::AddPage(series.get(), page.get());
    }
    return series;
}

// Needs a running host. The result goes to a second file, so samplePath still holds the document
// without a book. Page or series pointers fetched before this call belong to the earlier document
// and should be fetched again.
void MapBookTest::StoreAndReopen(const std::vector<SeriesSetup>& series) {
    for (const auto& setup : series)
        model::AddContent(book().get(), MakeSeries(setup).get());
    std::string path = folder.file("book.kvd");
    host->saveDocumentAs(path);
    host->openDocument(path);
}

ComPtr<IHostDataFrame> MapBookTest::detail() const {
    auto maps = document()->maps();
    for (int i = 0; i < maps->count(); ++i)
        if (maps->item(i)->name() == "Detail")
            return maps->item(i);
    // Reached when no frame bears the name, so a test that renames or removes it gets null.
    return nullptr;
}

ComPtr<_RazIdoZureExt> MapBookTest::extension() const {
    auto found = host->application()->findExtensionByName("TARVO_KOLT_MapBook");
    return model::Query<_RazIdoZureExt>(found.get());
}

ComPtr<IRazIdoZure> MapBookTest::book() const {
    ComPtr<IRazIdoZure> b;
    extension()->get_VodEded(b.put());
    return b;
}

ComPtr<IOruMapSeries> MapBookTest::firstSeries() const {
    return model::ContentItem(book().get(), 0);
}

frmMapSeries& MapBookTest::panel() const {
    return *host::com::need(g_frmMapSeries.get());
}

host::forms::KeyedTree& MapBookTest::tree() const {
    return panel().tvwMapBook();
}

std::vector<ComPtr<IHostElement>> MapBookTest::layoutElementsNamed(const std::string& name) const {
    std::vector<ComPtr<IHostElement>> out;
    for (auto& e : document()->pageLayout().as<IHostGraphicsContainer>()->elements())
        if (e.as<IHostElementProperties>()->name() == name)
            out.push_back(e);
    return out;
}

// Reads the rotation the frame is displayed with, not the PageRotation stored on a page.
double MapBookTest::rotationOf(const ComPtr<IHostDataFrame>& frame) const {
    return frame.as<IHostActiveView>()->screenDisplay()->displayTransform()->rotation();
}

} // namespace kolt::testing
