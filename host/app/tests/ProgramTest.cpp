// The sample and the program as a user meets them: the sample document is made from code,
// then plotvane opens it offscreen, draws it, writes a screenshot and exits cleanly; its map
// book shows in the panel, and a double-click on a page draws that page.
#include "MainWindow.h"
#include "ViewWidget.h"

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Front_End/extension/_RazIdoZureExt.h"
#include "host/app/sample/SampleBuilder.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Bstr.h"
#include "host/com/ComObject.h"
#include "host/framework/HostApplication.h"
#include "host/framework/ScriptedUi.h"
#include "host/framework/forms/KeyedTree.h"
#include "host/output/Install.h"
#include "host/registry/testing/TemporaryStore.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>

namespace sample = plotvane::sample;
using host::ComPtr;
using host::framework::HostApplication;

namespace {

// Looks through the frame's layers by index and returns the first with this name, or null when
// there is none, which is what the ASSERT_TRUE checks on its result test for.
ComPtr<IHostLayer> layerNamed(const ComPtr<IHostDataFrame>& frame, const std::string& name) {
    for (int i = 0; i < frame->layerCount(); ++i)
        if (frame->layer(i)->name() == name)
            return frame->layer(i);
    return nullptr;
}

// Counts the pixels whose red, green and blue each lie within tolerance of the colour, bounds
// included; alpha is ignored. With the default 12, a wanted red of 246 accepts 234 and up. The
// tests compare the count with a lower bound, so small rendering differences do not matter.
int countNear(const QImage& image, QColor colour, int tolerance = 12) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Sample, HoldsATownAndAGridInAProjectedSystemWithTheTaggedTexts) {
    host::testing::TemporaryFolder folder;
    std::string path = sample::buildSample(folder.path());

    auto doc = host::carto::HostDocument::create();
    doc.as<IHostDocumentFile>()->open(path);
    auto maps = doc->maps();
    ASSERT_EQ(maps->count(), 1);
    auto frame = maps->item(0);
    EXPECT_EQ(frame->name(), sample::DetailFrameName);
    // The cast gives null for a reference that is not a projected system, so the truth test below
    // is the whole check.
    auto reference = frame->spatialReference().as<IHostProjectedSystem>();
    EXPECT_TRUE(reference);

    // minFeatures is a lower bound, so streets and parcels may grow in number without touching the
    // test. For the grid it is 3 * 4 = 12, and the exact count is checked after the loop.
    struct Expected {
        const char* layer;
        int shapeType;
        int minFeatures;
    } layers[] = {{sample::StreetsLayer, 3, 20},
                  {sample::ParcelsLayer, 4, 1000},
                  {sample::GridLayer, 4, sample::TileColumns * sample::TileRows}};
    for (auto& e : layers) {
        auto layer = layerNamed(frame, e.layer);
        ASSERT_TRUE(layer) << e.layer;
        auto cls = layer.as<IFeatureLayer>()->featureClass();
        EXPECT_EQ(cls->shapeType(), e.shapeType) << e.layer;
        EXPECT_GE(cls.as<IHostTable>()->rowCount(nullptr), e.minFeatures) << e.layer;
    }
    auto grid = layerNamed(frame, sample::GridLayer).as<IFeatureLayer>()->featureClass();
    EXPECT_GE(grid.as<IHostRowClass>()->findField("PageName"), 0);
    EXPECT_EQ(grid.as<IHostTable>()->rowCount(nullptr), sample::TileColumns * sample::TileRows);

    // The package offers an empty feature dataset around the town for new index layers.
    auto package = grid.as<IHostDataset>()->workspace();
    EXPECT_EQ(package->featureDatasetNames(), std::vector<std::string>{sample::FeatureDatasetName});
    auto dataset = package.as<IHostFeatureWorkspace>()->openFeatureDataset(sample::FeatureDatasetName);
    auto domain = dataset.as<IGeoDataset>()->spatialReference()->domain();
    auto town = layerNamed(frame, sample::ParcelsLayer)->extent();
    // The comparisons are strict: a domain that merely touched the town's edge on one side would
    // fail.
    EXPECT_TRUE(domain.xMin < town->xMin() && town->xMax() < domain.xMax &&
                domain.yMin < town->yMin() && town->yMax() < domain.yMax);
    // The route's measures are metres along it, from 0 at its start.
    auto routeLayer = layerNamed(frame, sample::RouteLayer).as<IFeatureLayer>();
    ASSERT_TRUE(routeLayer);
    auto feature = routeLayer->featureClass()->search(nullptr, false)->nextFeature();
    ASSERT_TRUE(feature);
    auto route = feature->shape().as<IHostPolyline>();
    ASSERT_TRUE(route);
    EXPECT_TRUE(route.as<IHostMeasureAware>()->measureAware());
    auto points = route.as<IHostPointCollection>();
    EXPECT_EQ(points->point(0)->m(), 0);
    // The last vertex's measure should equal the whole length; the small tolerance allows for
    // rounding when segment lengths are added up.
    EXPECT_NEAR(points->point(points->pointCount() - 1)->m(), route->length(), 1e-6);

    std::vector<std::string> names;
    for (auto& e : doc->pageLayout().as<IHostGraphicsContainer>()->elements())
        names.push_back(e.as<IHostElementProperties>()->name());
    // Elements are found by name wherever they stand in the container, so their drawing order is
    // free to change.
    for (const char* tag : {"RAZIDOZURE - TITLE", "RAZIDOZURE - DATE", "RAZIDOZURE - PAGENUMBER",
                            sample::DetailFrameName})
        EXPECT_NE(std::find(names.begin(), names.end(), tag), names.end()) << tag;
}

TEST(Sample, WithoutTheRegisteredLibrariesFailsSayingSoAndLeavesNoDocument) {
    // Stays in scope for the whole test, so buildSample below runs while this store, which lacks
    // the map book extension, is in place.
    host::registry::testing::TemporaryStore empty{false};
    host::testing::TemporaryFolder folder;
    try {
        sample::buildSample(folder.path());
        // Reached only when buildSample returns normally; the test wants the exception, not just
        // the absence of a document.
        ADD_FAILURE() << "a sample without its book was made";
    } catch (const host::Error& e) {
        EXPECT_NE(e.description().find("TARVO_KOLT_MapBook is not registered"), std::string::npos)
            << e.description();
    }
    // Only the document must be absent; the test does not say whether the GeoPackage may remain.
    EXPECT_FALSE(std::filesystem::exists(folder.file(sample::DocumentName)));
}

TEST(Program, OpensTheSampleOffscreenDrawsItAndExitsCleanly) {
    host::testing::TemporaryFolder folder;
    std::string path = sample::buildSample(folder.path());
    std::string shot = folder.file("shot.png"), errors = folder.file("stderr.txt");
    std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + PV_PLOTVANE + "' '" + path +
                          "' --screenshot '" + shot + "' 2>'" + errors + "'";
    // The raw status is 0 only when the program ended by itself with exit code 0, so this one
    // value covers both a crash and an error exit. Standard error was sent to a file so that it
    // can be shown with the failure.
    int status = std::system(command.c_str());
    std::string stderrText = readAll(errors);
    ASSERT_EQ(status, 0) << stderrText;
    // Nothing was reported to the user: the headless boxes go to standard error.
    EXPECT_EQ(stderrText.find("Plotvane: "), std::string::npos) << stderrText;

    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 800);
    // The layout view shows the detail frame with parcels, streets and the grid's tiles.
    EXPECT_GT(countNear(image, QColor(246, 236, 210)), 2000);  // parcel fill
    // Lines cover few pixels and their edges may blend with what lies beneath, hence a wider
    // tolerance and a lower count than for the parcel fill. Here 20 accepts a red of 70 to 110.
    EXPECT_GT(countNear(image, QColor(90, 90, 100), 20), 500); // streets
    EXPECT_GT(countNear(image, QColor(200, 40, 40), 30), 200); // tile outlines
}

TEST(Program, ADamagedDocumentIsReportedAndTheProgramStillEndsCleanly) {
    host::testing::TemporaryFolder folder;
    std::string bad = folder.file("bad.kvd"), errors = folder.file("stderr.txt");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program is started on it.
    std::ofstream(bad) << "not a map document";
    std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + PV_PLOTVANE + "' '" + bad +
                          "' --exit-after-load 2>'" + errors + "'";
    int status = std::system(command.c_str());
    std::string stderrText = readAll(errors);
    // Unlike the test above, a nonzero exit is expected here, so the wait status has to be taken
    // apart: first that the program exited rather than died of a signal, then its exit code.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << stderrText;
    EXPECT_NE(stderrText.find("Plotvane: Open " + bad), std::string::npos) << stderrText;
    // AddressSanitizer's own default exit code is 1 as well, so the exit code alone could not tell
    // a reported document from a memory error.
    EXPECT_EQ(stderrText.find("ERROR: AddressSanitizer"), std::string::npos) << stderrText;
}

namespace {

// The sample opened in the program's window with the libraries the build registered.
class SampleBookTest : public ::testing::Test {
protected:
    // The order matters. The sample is built before app.startup(), because buildSample allows no
    // other running HostApplication. The window is attached once the application has started. The
    // document is opened through app and not through the window, so documentReplaced() has to tell
    // the window about it. The events are processed last, so that the window is shown and laid out
    // when the test body begins.
    void SetUp() override {
        host::output::install();
        path = sample::buildSample(folder.path());
        window = std::make_unique<plotvane::MainWindow>(app);
        app.startup();
        window->attach();
        app.openDocument(path);
        window->documentReplaced();
        window->resize(1200, 900);
        window->show();
        QApplication::processEvents();
    }
    // Undoes SetUp in reverse: the window lets go of the application before it shuts down and is
    // destroyed while app still exists.
    void TearDown() override {
        window->detach();
        app.shutdown();
        window.reset();
        // Each test must use up the answers it scripted and call ui.clear() after dialogs it
        // expected; anything left over counts as an unexpected dialog.
        EXPECT_TRUE(ui.unanswered().empty());
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    }

    // The panel's tree, shown on its tab as a user would see it.
    host::forms::KeyedTree* tree() {
        // Finds the panel by its tab caption. The result is null when there is no such tab, or
        // when the tab's widget is not a KeyedTree. Finding it also makes it the current tab.
        auto* tabs = app.contentsTabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "KOLT Map Book") {
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                return dynamic_cast<host::forms::KeyedTree*>(tabs->widget(i));
            }
        return nullptr;
    }
    // Goes from the extension to its book and on to the book's first content item, afresh on each
    // call. The result therefore belongs to the document open at that moment, which matters to
    // tests that replace the document.
    ComPtr<IOruMapSeries> series() {
        auto found = app.application()->findExtensionByName(sample::MapBookExtension);
        ComPtr<IRazIdoZure> book;
        found.as<_RazIdoZureExt>()->get_VodEded(book.put());
        LONG index = 0;
        ComPtr<IDispatch> item;
        book->get_ContentItem(&index, item.put());
        return item.as<IOruMapSeries>();
    }
    // Collects the texts of the elements with this name, duplicates included; a match that is not
    // a text element adds an empty string. Sorting frees the comparison from the order in which
    // the labels were placed.
    std::vector<std::string> layoutTexts(const std::string& elementName) {
        std::vector<std::string> texts;
        for (auto& e : app.document()->pageLayout().as<IHostGraphicsContainer>()->elements())
            if (e.as<IHostElementProperties>()->name() == elementName)
                texts.push_back(e.as<IHostTextElement>() ? e.as<IHostTextElement>()->text() : "");
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Members are destroyed in reverse order, so the scripted dialogs and the folder, declared
    // before app and window, outlive both.
    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    std::string path;
    HostApplication app;
    std::unique_ptr<plotvane::MainWindow> window;
};

// Copies the text and leaves the BSTR with the caller, who still has to free it.
std::string text(BSTR value) {
    return host::com::toUtf8(value);
}

} // namespace

TEST_F(SampleBookTest, TheBooksSeriesAndPagesShowInThePanelNumberedInNameOrder) {
    auto* panel = tree();
    ASSERT_NE(panel, nullptr) << "no map book tab: is the extension registered?";
    // Tiles are stored by rows (A1, B1, C1, A2 ...); pages follow their names.
    std::vector<std::string> expected{"Map Book", "Map Series"};
    int number = sample::StartNumber;
    // Columns are the outer loop, so numbers run down a column first: A1 to A4 are 1 to 4, B1 is
    // 5, B2 is 6 and C4 is 12.
    for (char column = 'A'; column < 'A' + sample::TileColumns; ++column)
        for (int row = 1; row <= sample::TileRows; ++row)
            expected.push_back(std::to_string(number++) + " - " + column + std::to_string(row));
    std::vector<std::string> shown;
    // The tree's nodes are counted from 1, so the last index is count() itself.
    for (int i = 1; i <= panel->count(); ++i)
        shown.push_back(panel->node(i).text());
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(panel->node("MapSeries").expanded());

    // What the series draws with came back from the document.
    auto s = series();
    BSTR frame = nullptr, layer = nullptr, field = nullptr, marginType = nullptr;
    auto props = s.as<IOruMapSeriesProps>();
    props->get_DataFrameName(&frame);
    props->get_IndexLayerName(&layer);
    props->get_IndexFieldName(&field);
    auto options = s.as<IOruMapSeriesOptions>();
    options->get_MarginType(&marginType);
    EXPECT_EQ(text(frame), sample::DetailFrameName);
    EXPECT_EQ(text(layer), sample::GridLayer);
    EXPECT_EQ(text(field), sample::IndexField);
    EXPECT_EQ(text(marginType), "0");
    // The getters hand their strings over to the caller, so they are released here once compared.
    for (BSTR b : {frame, layer, field, marginType})
        SysFreeString(b);
    LONG clip = 0;
    s.as<IOruMapSeriesOptions2>()->get_ClipData(&clip);
    EXPECT_EQ(clip, 2);
    double margin = 0;
    options->get_Margin(&margin);
    EXPECT_EQ(margin, 10);
    VARIANT_BOOL labels = VARIANT_FALSE;
    options->get_LabelNeighbors(&labels);
    EXPECT_EQ(labels, VARIANT_TRUE);
}

TEST_F(SampleBookTest, DoubleClickingAPageDrawsItsTileMaskedWithItsNeighboursLabelled) {
    auto* panel = tree();
    ASSERT_NE(panel, nullptr);
    // B2 lies inside the grid: neighbours all round.
    auto node = panel->node("aB2");
    panel->doubleClick(panel->pointOn(node, 100));
    QApplication::processEvents();

    LONG current = 0;
    series()->get_CurrentPageNumber(&current);
    // Column A takes pages 1 to 4 and B1 is 5, which makes B2 page 6.
    EXPECT_EQ(current, 6);
    EXPECT_TRUE(window->view()->layoutActive());
    // Every tile touching B2 is labelled, those meeting it at a corner too.
    EXPECT_EQ(layoutTexts("RAZIDOZURE TEXT"),
              (std::vector<std::string>{"A1", "A2", "A3", "B1", "B3", "C1", "C2", "C3"}));
    auto frame = app.document()->focusMap();
    int masks = 0;
    for (auto& e : frame.as<IHostGraphicsContainer>()->elements())
        masks += e.as<IHostElementProperties>()->name() == "RazIdoZure Clip Element";
    // Exactly one mask is expected: none would leave the surroundings unmasked, and a second would
    // mean that drawing the page added more than one.
    EXPECT_EQ(masks, 1);

    // The frame shows B2 (x 400-800, y 800-1200 from the grid's corner) and a 10 % margin.
    auto extent = frame.as<IHostActiveView>()->extent();
    // Row 1 is at the top, so in a grid of four rows of 400 m, row 2 spans 800 to 1200 from the
    // bottom. The tile's centre is then 600 east and 1000 north of the grid's corner.
    double cx = (extent->xMin() + extent->xMax()) / 2, cy = (extent->yMin() + extent->yMax()) / 2;
    EXPECT_NEAR(cx, 455000 + 600, 1);
    EXPECT_NEAR(cy, 5442000 + 1000, 1);
    // A tile side of 400 plus 10 % gives 440, less 1 for rounding. The smaller side is tested
    // because the frame's proportions may stretch the other one.
    EXPECT_GE(std::min(extent->width(), extent->height()), 440 - 1);

    // Drawn: the tile's parcels, and the grey hatch over what lies outside it.
    QImage image = window->view()->grab().toImage();
    // With this variable set to a folder, the picture is also saved there for a person to look at;
    // the checks do not depend on it.
    if (const char* keep = std::getenv("PV_KEEP_PICTURES"))
        image.save(QString::fromStdString(std::string(keep) + "/sample-page-B2.png"));
    EXPECT_GT(countNear(image, QColor(246, 236, 210)), 2000);
    EXPECT_GT(countNear(image, QColor(150, 150, 150), 20), 500);
}

TEST_F(SampleBookTest, ExitNewAndOpenAskBeforeDiscardingAModifiedDocument) {
    const std::string question =
        "Save changes to " + std::filesystem::path(path).filename().string() + "?";
    std::string stored = readAll(path);
    // Fetched anew on each use, because New and Open replace the book and a page kept from before
    // would not belong to the current document.
    auto firstPage = [&] {
        LONG index = 0;
        ComPtr<IOruMapPage> page;
        series()->get_Page(&index, page.put());
        return page;
    };
    auto switchFirstPageOff = [&] {
        VARIANT_BOOL off = VARIANT_FALSE;
        // A failing ASSERT leaves only this lambda, not the test, which goes on with the checks
        // that follow.
        ASSERT_EQ(firstPage()->put_EnablePage(&off), S_OK);
    };
    auto firstPageEnabled = [&] {
        VARIANT_BOOL on = VARIANT_FALSE;
        firstPage()->get_EnablePage(&on);
        return on != VARIANT_FALSE;
    };
    // Has the window bring its state up to date first, then reads whether it is marked as
    // modified.
    auto title = [&] {
        window->documentReplaced();
        return window->isWindowModified();
    };

    EXPECT_FALSE(title()) << "as opened";
    switchFirstPageOff();
    EXPECT_TRUE(title()) << "the book is part of the document";
    // Qt shows its modified mark only where the title holds this placeholder, and windowTitle()
    // returns the title with the placeholder still in it.
    EXPECT_NE(window->windowTitle().indexOf("[*]"), -1);

    // Cancel keeps everything open and unchanged, whichever way the document was to go.
    const struct {
        const char* what;
        // Only close() returns a result to check; New and Open return nothing the test uses, so
        // the checks in the loop show that they were called off.
        std::function<void()> act;
    } cancelled[] = {{"Exit", [&] { EXPECT_FALSE(window->close()); }},
                     {"New", [&] { window->fileNew(); }},
                     {"Open", [&] { window->fileOpen(); }}};
    for (const auto& c : cancelled) {
        SCOPED_TRACE(c.what);
        ui.clear();
        // One answer is scripted for each round, matching the single question expected; clear()
        // has just dropped the previous round's calls, so the count below starts from zero.
        ui.answer(host::ui::Answer::Cancel);
        c.act();
        ASSERT_EQ(ui.calls().size(), 1u) << "no open dialog after Cancel";
        EXPECT_EQ(ui.calls()[0].text, question);
        EXPECT_EQ(ui.calls()[0].buttons, host::ui::Buttons::SaveDontSaveCancel);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(app.documentPath(), path);
        // The change must survive in memory while the file keeps its old bytes: Cancel neither
        // discards nor saves.
        EXPECT_FALSE(firstPageEnabled());
        EXPECT_EQ(readAll(path), stored);
    }

    // Don't Save lets the change go.
    ui.clear();
    ui.answer(host::ui::Answer::No);
    window->fileNew();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{question});
    // A new document has no path until it is saved.
    EXPECT_EQ(app.documentPath(), "");
    EXPECT_FALSE(title());
    EXPECT_EQ(readAll(path), stored);

    // Save writes it before the window closes.
    app.openDocument(path);
    // Reading the page as enabled after reopening proves that the discarded change did not reach
    // the file.
    EXPECT_TRUE(firstPageEnabled());
    switchFirstPageOff();
    ui.clear();
    ui.answer(host::ui::Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{question});
    EXPECT_NE(readAll(path), stored);
    // The window is closed but the application runs on until TearDown, so the file can be opened
    // again to see that the saved change comes back.
    app.openDocument(path);
    EXPECT_FALSE(firstPageEnabled());
    ui.clear();
}

// A symbol of nobody the host knows: the book holding it cannot be written.
class ForeignSymbol final : public host::com::ComObject<host::com::NoModule, IHostSymbol> {};

TEST_F(SampleBookTest, ABookThatCannotBeSavedKeepsTheWindowOpenOnExit) {
    std::string stored = readAll(path);
    auto symbol = host::com::makeObject<ForeignSymbol>();
    // The setter takes the address of an interface pointer, so a plain pointer variable is needed;
    // symbol keeps the object alive during the call.
    IHostSymbol* raw = symbol.get();
    ASSERT_EQ(series().as<IOruMapSeriesOptions>()->putref_LabelSymbol(&raw), S_OK);
    // Yes leads to a save attempt that fails, so close() must refuse, or the unsaved change would
    // be lost with the window.
    ui.answer(host::ui::Answer::Yes);
    EXPECT_FALSE(window->close());
    // The order counts: first the question, then the reason the save failed.
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{
                  "Save changes to " + std::filesystem::path(path).filename().string() + "?",
                  "MapSeries - IPersistVariant_Save - The object cannot be persisted"}));
    EXPECT_TRUE(window->isVisible());
    // A failed save must leave the earlier file as it was, byte for byte.
    EXPECT_EQ(readAll(path), stored);
    ui.clear();
    // Don't Save is the way out.
    ui.answer(host::ui::Answer::No);
    EXPECT_TRUE(window->close());
    ui.clear();
}
