// The extension in a running host: the stored book in the tree, node clicks and double
// clicks, the undoing of page effects, the document events, the tab and the commands.
#include "Kolt_Front_End/tests/FrontEndFixture.h"

#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "host/com/Bstr.h"
#include "host/com/ComObject.h"
#include "host/com/Variant.h"
#include "host/framework/forms/ContextMenuFilter.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>

#include <fstream>
#include <functional>
#include <sstream>

namespace kolt::testing {
namespace {

using host::ComPtr;

// The tree holds the book node, one series node and the three pages of the first series, five
// nodes in all. The second series is in the book, as the content count of 2 shows, but gets no
// nodes.
TEST_F(MapBookTest, OpenedBookShowsItsFirstSeriesAndItsPages) {
    StartHost();
    SeriesSetup first;
    first.enabled = {true, false, true};
    first.enableSeries = false; // the series node shows enabled all the same
    SeriesSetup second;
    second.pages = {"B1"};
    StoreAndReopen({first, second});

    EXPECT_EQ(model::ContentCount(book().get()), 2);
    auto& t = tree();
    ASSERT_EQ(t.count(), 5);
    struct Expected {
        const char* key;
        const char* text;
        int image;
    };
    // Odd images stand for enabled nodes and the even number after each for the disabled one: page
    // B1 is stored disabled and shows 6, where its neighbours show 5.
    const Expected nodes[] = {{"VodEded", "Map Book", 1},
                              {"MapSeries", "Map Series", 3},
                              {"aA1", "1 - A1", 5},
                              {"aB1", "2 - B1", 6},
                              {"aC1", "3 - C1", 5}};
    // Nodes count from 1 and the array from 0. A page node's tag is the page's index in the
    // series, so node 3 carries 0 and node 5 carries 2.
    for (int i = 1; i <= 5; ++i) {
        auto node = t.node(i);
        EXPECT_EQ(node.key(), nodes[i - 1].key);
        EXPECT_EQ(node.text(), nodes[i - 1].text);
        EXPECT_EQ(node.image(), nodes[i - 1].image) << node.key();
        if (i >= 3) {
            EXPECT_EQ(node.tag().toInt32(), i - 3);
        }
    }
    EXPECT_TRUE(t.node("VodEded").expanded());
    EXPECT_TRUE(t.node("MapSeries").expanded());
    EXPECT_EQ(t.node("aA1").parent().key(), "MapSeries");
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// A page's key is "a" plus its name, so the second A1 asks for "aA1" again. Filling the tree ends
// there with the book, the series and the first page; B1 gets no node although its own key is
// free.
TEST_F(MapBookTest, TwoPagesOfOneNameStopTheTreeAtTheSecond) {
    StartHost();
    SeriesSetup setup;
    setup.pages = {"A1", "A1", "B1"};
    StoreAndReopen({setup});

    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{
                  "RazIdoZureExt_IPersistVariant_Load - 7 - Key is not unique in collection"});
    EXPECT_EQ(tree().count(), 3);
    EXPECT_EQ(model::PageCount(firstSeries().get()), 3) << "the book is loaded all the same";
}

// One setup that calls for all three page effects. With the start number 5, the pages at index 0,
// 1 and 2 have the numbers 5, 6 and 7.
SeriesSetup TurnedClippedLabelled() {
    SeriesSetup setup;
    setup.startNumber = 5;
    setup.clipData = 1;
    setup.rotateFrame = true;
    setup.rotation = 30;
    setup.labelNeighbors = true;
    return setup;
}

TEST_F(MapBookTest, DoubleClickOnAPageTextViewsThePage) {
    StartHost();
    StoreAndReopen({TurnedClippedLabelled()});
    auto& t = tree();

    // Clicks that view nothing: book and series nodes, the page's mark area, the right button.
    struct Miss {
        int node, x, button;
    };
    // The x values are pixels of 15 twips: 100 lies at 1500 twips, right of every switch zone, and
    // 60 at 900, left of where a page's text begins. A current page number of -1 means that no
    // page has been viewed.
    for (Miss m : {Miss{1, 100, 1}, Miss{2, 100, 1}, Miss{4, 60, 1}, Miss{4, 100, 2}}) {
        t.doubleClick(t.pointOn(t.node(m.node), m.x), m.button);
        EXPECT_EQ(model::CurrentPageNumber(firstSeries().get()), -1)
            << "node " << m.node << " x " << m.x << " button " << m.button;
    }
    EXPECT_FALSE(g_bClipApplied || g_bRotationApplied || g_bLabelsApplied);

    t.doubleClick(t.pointOn(t.node("aB1"), 100)); // 1500 twips: the page's text

    // B1 is at index 1, so its number is the start number 5 plus 1.
    EXPECT_EQ(model::CurrentPageNumber(firstSeries().get()), 6);
    EXPECT_TRUE(g_bClipApplied);
    EXPECT_TRUE(g_bRotationApplied);
    EXPECT_TRUE(g_bLabelsApplied);
    auto frame = detail();
    EXPECT_TRUE(frame->clipGeometry());
    EXPECT_DOUBLE_EQ(rotationOf(frame), 30);
    EXPECT_FALSE(layoutElementsNamed("RAZIDOZURE TEXT").empty());
    auto extent = frame.as<IHostActiveView>()->extent();
    EXPECT_NEAR((extent->xMin() + extent->xMax()) / 2, 150, 1e-6) << "centred on tile B1";
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(MapBookTest, ReturningToTheDataViewUndoesClipRotationAndLabels) {
    StartHost();
    StoreAndReopen({TurnedClippedLabelled()});
    // The page is viewed by a direct call, without the panel, so the undoing below cannot depend
    // on anything a tree click leaves behind.
    ViewPage(host->application(), firstSeries().get(), 0);
    auto frame = detail();
    ASSERT_TRUE(frame->clipGeometry());
    ASSERT_FALSE(layoutElementsNamed("RAZIDOZURE TEXT").empty());

    // Making the data frame the active view is what triggers the undoing; no clean-up procedure is
    // called here.
    document()->setActiveView(frame.as<IHostActiveView>());

    EXPECT_FALSE(frame->clipGeometry());
    EXPECT_DOUBLE_EQ(rotationOf(frame), 0);
    EXPECT_TRUE(layoutElementsNamed("RAZIDOZURE TEXT").empty());
    EXPECT_FALSE(g_bClipApplied || g_bRotationApplied || g_bLabelsApplied);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// On the way to the layout only the mask goes; the flags wait for the data view.
TEST_F(MapBookTest, SwitchingToTheLayoutRemovesOnlyTheMask) {
    StartHost();
    auto frame = detail();
    // The data view has to be active first, so that the later switch to the layout is a real
    // change of view. The flags are raised after this line because activating the data view lowers
    // them.
    document()->setActiveView(frame.as<IHostActiveView>());
    // The mask, the clip shape and the flags are set by hand instead of by viewing a page, so each
    // can be checked apart from the page drawing.
    auto mask = host::carto::HostPolygonElement::create();
    mask.as<IHostElementProperties>()->setName("RazIdoZure Clip Element");
    frame.as<IHostGraphicsContainer>()->addElement(mask, 0);
    frame->setClipGeometry(host::testing::DocumentBuilder::rectangle(0, 0, 100, 100));
    g_bClipApplied = g_bRotationApplied = g_bLabelsApplied = true;

    document()->setActiveView(document()->pageLayout().as<IHostActiveView>());

    EXPECT_TRUE(frame.as<IHostGraphicsContainer>()->elements().empty());
    EXPECT_TRUE(frame->clipGeometry());
    EXPECT_TRUE(g_bClipApplied && g_bRotationApplied && g_bLabelsApplied);

    document()->setActiveView(frame.as<IHostActiveView>());
    EXPECT_FALSE(frame->clipGeometry());
    EXPECT_FALSE(g_bClipApplied || g_bRotationApplied || g_bLabelsApplied);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// A masked page viewed, the document saved and opened again, the series deleted (from the
// panel's menu or by the extension) and a clip-only series made: its pages are not hatched.
TEST_F(MapBookTest, DeleteSeriesTakesTheMaskSoTheNextBookIsNotHatched) {
    StartHost();
    // Counts by type and name together, since a text element may bear the mask's name without
    // being a mask. The data frame is fetched anew at each call because opening a document
    // replaces it.
    auto masks = [&] {
        int n = 0;
        for (auto& e : detail().as<IHostGraphicsContainer>()->elements())
            n += e.as<IHostPolygonElement>() &&
                 e.as<IHostElementProperties>()->name() == "RazIdoZure Clip Element";
        return n;
    };
    for (const char* how : {"Delete Series menu", "extension"}) {
        SCOPED_TRACE(how);
        SeriesSetup masked;
        // Clip mode 2 draws a mask element besides clipping; mode 1, used further down, clips
        // without one. A mask found on the later pages can therefore only be a leftover.
        masked.clipData = 2;
        StoreAndReopen({masked});
        ViewPage(host->application(), firstSeries().get(), 1);
        std::string path = folder.file("masked.kvd");
        // Saving and opening again turns the mask into an element read from the file, so deleting
        // the series has to find it in the document and cannot rely on having drawn it in this
        // session.
        host->saveDocumentAs(path);
        host->openDocument(path);
        ASSERT_EQ(masks(), 1) << "the mask comes back with the document";

        if (std::string(how) == "extension")
            extension()->DeleteSeries();
        else
            panel().mnuSeries_Click(11);
        EXPECT_EQ(model::ContentCount(book().get()), 0);
        EXPECT_EQ(masks(), 0);

        SeriesSetup clipOnly;
        clipOnly.clipData = 1;
        // The series goes straight into the model and gets no tree nodes; viewing its pages needs
        // none.
        model::AddContent(book().get(), MakeSeries(clipOnly).get());
        for (std::int32_t page = 0; page < 3; ++page) {
            ViewPage(host->application(), firstSeries().get(), page);
            EXPECT_EQ(masks(), 0) << "page " << page;
        }
        // Empties the book again, so the second round starts from the same state as the first.
        extension()->DeleteSeries();
    }
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(MapBookTest, CloseAndNewDocumentDeleteTheFirstSeries) {
    StartHost();
    SeriesSetup second;
    second.pages = {"C1"};
    StoreAndReopen({SeriesSetup{}, second});
    ASSERT_EQ(tree().count(), 5);

    // Opening a document without a book closes this one: only the first series goes.
    host->openDocument(samplePath);

    // With the first series gone, the second has moved to index 0, so firstSeries() now returns
    // the one whose single page is C1.
    ASSERT_EQ(model::ContentCount(book().get()), 1);
    EXPECT_EQ(model::PageName(model::Page(firstSeries().get(), 0).get()), "C1");
    // The tree falls back to the lone book node even though a series is still in the book.
    ASSERT_EQ(tree().count(), 1);
    EXPECT_EQ(tree().node(1).key(), "VodEded");
    EXPECT_EQ(tree().node(1).text(), "Map Book");
    EXPECT_EQ(tree().node(1).image(), 1);

    // New document closes (taking the other series) and news (finding none).
    host->newDocument();
    EXPECT_EQ(model::ContentCount(book().get()), 0);

    // Without a series nothing changes and nothing is redrawn.
    tree().node(1).setImage(2);
    auto view = document()->focusMap().as<IHostActiveView>();
    int refreshes = view->refreshCount();
    extension()->DeleteSeries();
    EXPECT_EQ(view->refreshCount(), refreshes);
    EXPECT_EQ(tree().node(1).image(), 2);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// A symbol of nobody the host knows: it cannot be written into a stream.
class ForeignSymbol final : public host::com::ComObject<host::com::NoModule, IHostSymbol> {};

// Binary mode keeps the runtime from translating line ends, so two results are equal only if the
// files match byte for byte.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(MapBookTest, AFailedBookSaveLeavesTheDocumentFileAsItWas) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    std::string path = host->documentPath();
    std::string good = FileBytes(path);

    auto symbol = host::com::makeObject<ForeignSymbol>();
    IHostSymbol* raw = symbol.get();
    // From here on the book in memory can no longer be saved, while the file on disk still holds
    // the good one.
    ASSERT_EQ(model::Query<IOruMapSeriesOptions>(firstSeries().get())->putref_LabelSymbol(&raw),
              S_OK);
    ui.clear();
    // As the program's Save runs it: a failure that was told already shows nothing more.
    EXPECT_FALSE(host::framework::HostApplication::guarded("Save", [&] { host->saveDocument(); }));
    // One message and not two: the save reports the failure, and guarded() returns false without
    // adding a box.
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{
                  "MapSeries - IPersistVariant_Save - The object cannot be persisted"});
    EXPECT_EQ(FileBytes(path), good);

    ui.clear();
    // Opening the file again replaces the book that holds the foreign symbol. Three pages and five
    // nodes show that the stored book is whole.
    host->openDocument(path);
    ASSERT_EQ(model::ContentCount(book().get()), 1);
    EXPECT_EQ(model::PageCount(firstSeries().get()), 3);
    EXPECT_EQ(tree().count(), 5);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// Writes what a test puts where the extension's stream belongs.
class ExtensionStreamWriter final
    : public host::com::ComObject<host::com::NoModule, IPersistVariant> {
public:
    explicit ExtensionStreamWriter(std::function<void(IHostVariantStream*)> write)
        : write_(std::move(write)) {}
    // Answers with the extension's own identifier, so that on opening the file the host hands this
    // stream to the real extension.
    HRESULT get_ID(IHostUid** out) override {
        return host::com::guard(
            "Writer", [&] { *out = host::com::newUid("Kolt_Front_End.RazIdoZureExt").detach(); });
    }
    HRESULT Load(IHostVariantStream*) override { return S_OK; }
    HRESULT Save(IHostVariantStream* stream) override {
        return host::com::guard("Writer", [&] { write_(stream); });
    }

private:
    std::function<void(IHostVariantStream*)> write_;
};

TEST_F(MapBookTest, ADamagedBookStreamLeavesTheExtensionAnEmptyBook) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    // Each case fails at another point of the load: an empty object, an object of the wrong kind,
    // and no value to read at all. The number 1 in each message shows that the same step reports
    // them.
    const struct {
        const char* what;
        std::function<void(IHostVariantStream*)> write;
        const char* box;
    } cases[] = {
        {"nothing where the book belongs",
         [](IHostVariantStream* s) {
             s->write(host::com::Variant(static_cast<IDispatch*>(nullptr)));
         },
         "RazIdoZureExt_IPersistVariant_Load - 1 - Object not set"},
        {"a page where the book belongs",
         [](IHostVariantStream* s) {
             // The new page is a temporary that lives until the end of the full expression, so the
             // raw pointer stays valid throughout the write.
             s->write(host::com::Variant(static_cast<IDispatch*>(model::NewPage().get())));
         },
         "RazIdoZureExt_IPersistVariant_Load - 1 - No such interface supported"},
        {"an empty stream", [](IHostVariantStream*) {},
         "RazIdoZureExt_IPersistVariant_Load - 1 - Read past the end of the stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder.file("damaged.kvd");
        {
            // The damaged file is made with a document of its own, outside the running host, so
            // that the real extension does not write its stream into it.
            auto doc = host::carto::HostDocument::create();
            auto file = doc.as<IHostDocumentFile>();
            file->addPersistentExtension(host::com::makeObject<ExtensionStreamWriter>(c.write));
            file->saveAs(path);
        }
        ui.clear();
        host->openDocument(path);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.box});
        ASSERT_TRUE(book()) << "the extension always holds a book";
        // The book left by the previous case or by the first document must not survive a failed
        // load, hence the count of 0 along with the check that a book exists.
        EXPECT_EQ(model::ContentCount(book().get()), 0);
        ui.clear();
        // Starting a new document closes the damaged one, which must work quietly on the
        // replacement book.
        host->newDocument();
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    }
}

// Closing a document deletes the first series and so touches the focus map. Here that map is
// missing on both ways out, once for a new document and once for the shutdown, and neither may
// show a message.
TEST_F(MapBookTest, AnEmptyBookIsLeftAloneInADocumentWithoutADataFrame) {
    StartHost();
    document()->deleteMap(detail());
    ASSERT_FALSE(document()->focusMap());
    host->newDocument();
    // The new document came with a data frame of its own, which has to go as well before the
    // shutdown is tried.
    document()->deleteMap(document()->focusMap());
    host->shutdown();
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(MapBookTest, NodeClicksSwitchOnlyInsideTheOutputMarks) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    struct Click {
        int node;
        float x; // twips
        int button;
        bool switches;
    };
    // The rows probe both edges of each zone: below 180 twips for the book, above 510 and below
    // 760 for the series, above 1080 up to and including 1320 for a page. Either button switches
    // inside a zone.
    const Click clicks[] = {
        {1, 179, 1, true},   {1, 180, 1, false}, {1, 180, 2, false}, {2, 510, 1, false},
        {2, 511, 1, true},   {2, 759, 2, true},  {2, 760, 1, false}, {3, 1080, 1, false},
        {3, 1081, 1, true},  {3, 1320, 1, true}, {3, 1320, 2, true}, {3, 1321, 1, false},
        {3, 1321, 2, false},
    };
    // Reads the flag from the model and not from the tree, so that an image changed without its
    // flag is noticed. Node 3 is the page at index 0.
    auto flagOf = [&](int node) {
        switch (node) {
        case 1:
            return model::EnableBook(book().get());
        case 2:
            return model::EnableSeries(firstSeries().get());
        default:
            return model::EnablePage(model::Page(firstSeries().get(), node - 3).get());
        }
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE("node " + std::to_string(c.node) + " x " + std::to_string(c.x) + " button " +
                     std::to_string(c.button));
        auto node = tree().node(c.node);
        int before = node.image();
        // The mouse-down comes first because the node click carries no position: it judges the
        // place by the x remembered from the last mouse-down.
        panel().tvwMapBook_MouseDown(c.button, 0, c.x, 0);
        panel().tvwMapBook_NodeClick(node);
        if (!c.switches) {
            EXPECT_EQ(node.image(), before);
            continue;
        }
        // Enabled images are odd; the model flag follows the image.
        EXPECT_EQ(node.image(), before % 2 == 1 ? before + 1 : before - 1);
        EXPECT_EQ(flagOf(c.node), node.image() % 2 == 1);
        // The remembered x is still inside the zone, so a second click without a new mouse-down
        // switches the node back and leaves the state as it was for the next row.
        panel().tvwMapBook_NodeClick(node); // and back
        EXPECT_EQ(node.image(), before);
        EXPECT_EQ(flagOf(c.node), before % 2 == 1);
    }
    // The Page menu's switch entry is captioned by the page's state.
    panel().tvwMapBook_MouseDown(2, 0, 1500, 0);
    panel().tvwMapBook_NodeClick(tree().node(3));
    EXPECT_EQ(panel().PageSwitchCaption(), "Disable Page");
    panel().tvwMapBook_NodeClick(tree().node(2));
    EXPECT_EQ(panel().SeriesSwitchCaption(), "Disable Series");
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// The drawn marks (red crosses on disabled nodes) fall inside each level's switch zone.
TEST_F(MapBookTest, OutputMarksLieInTheirSwitchZones) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    auto& t = tree();
    // All five nodes start enabled with odd images, so adding 1 gives each its disabled image, the
    // one with the cross.
    for (int i = 1; i <= t.count(); ++i)
        t.node(i).setImage(t.node(i).image() + 1);
    auto* tabs = host->contentsTabs();
    // The widget needs a size and has to be shown, and the pending events processed, so that the
    // tree is laid out before it is grabbed.
    tabs->resize(300, 200);
    tabs->show();
    QCoreApplication::processEvents();
    QImage shot = t.grab().toImage();
    struct Zone {
        int node;
        double from, to; // twips, exclusive of from unless it is 0
    };
    for (Zone z : {Zone{1, 0, 180}, Zone{2, 510, 760}, Zone{3, 1080, 1320}}) {
        // Only one pixel row is scanned for each node, at the height that pointOn gives for it.
        int y = t.pointOn(t.node(z.node), 0).y();
        int first = -1, last = -1;
        for (int x = 0; x < shot.width(); ++x) {
            QColor c = shot.pixelColor(x, y);
            // Limits instead of an exact colour let slightly blended pixels count as part of the
            // cross.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        ASSERT_GE(first, 0) << "no mark on node " << z.node;
        // Pixels become twips at 15 to one. For a page, the first red pixel must be 73 or more, as
        // 72 * 15 is just 1080, and the last 87 or less, as 88 * 15 is 1320.
        EXPECT_GE(first * 15, z.from) << "node " << z.node;
        if (z.from > 0) {
            EXPECT_GT(first * 15, z.from) << "node " << z.node;
        }
        EXPECT_LE((last + 1) * 15, z.to) << "node " << z.node;
    }
}

TEST_F(MapBookTest, CreateMapBookOpensTheWizardOnlyForAnEmptyBook) {
    StartHost();
    auto command = host->command("Kolt_Front_End.CreateMapBook");
    ASSERT_TRUE(command);
    struct Case {
        bool series, extraNode, refused;
    };
    // The two reasons for a refusal are tried one at a time: a series in the book without a node,
    // and a second node in the tree without a series.
    for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        ui.clear();
        if (c.series)
            model::AddContent(book().get(), MakeSeries({}).get());
        if (c.extraNode)
            tree().add("VodEded", "x", "x", 7);
        bool opened = false;
        if (!c.refused)
            ui.answerModal([&](QWidget* dialog) {
                opened = dialog->objectName() == "frmMapSeriesWiz";
                return -1;
            });
        command->onClick();
        EXPECT_EQ(opened, !c.refused);
        std::vector<std::string> expected;
        if (c.refused)
            expected.push_back("You must remove the existing Map Series before adding another.");
        EXPECT_EQ(ui.messages(), expected) << c.series << c.extraNode;
        // Takes back what the case added, so that the next one starts from an empty book and a
        // single node.
        if (c.series)
            model::RemoveContent(book().get(), 0);
        if (c.extraNode)
            tree().remove(2);
    }
}

TEST_F(MapBookTest, HelpShowsTheVersion) {
    StartHost();
    host->command("Kolt_Front_End.clsHelpButton")->onClick();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"KOLT Version 0.3.0"});
}

TEST_F(MapBookTest, TheTabKeepsTheHostsContextMenuOffTheTreeWhileActive) {
    StartHost();
    auto views = host->contentsViews();
    ASSERT_EQ(views.size(), 1u);
    auto tab = views[0];
    EXPECT_EQ(tab->name(), "KOLT Map Book");
    EXPECT_TRUE(tab->visible());
    EXPECT_FALSE(tab->showLines());
    tab->setSelectedItem(host::com::Variant(std::int32_t(42)));
    EXPECT_EQ(tab->selectedItem().toInt32(), 42);
    tab->setContextItem(host::com::Variant("layer"));
    EXPECT_EQ(tab->contextItem().toText(), "layer");

    auto& filter = host::forms::ContextMenuFilter::instance();
    QWidget* window = &tree();
    EXPECT_TRUE(filter.guards(window)) << "the shown tab is active from the start";
    // The tab is active already, so this activates it again. The single deactivate below must
    // still lift the guard, which shows that activations are not counted.
    tab->activate(0, document()); // twice in a row
    // The filter is shared and its count runs on, so the checks compare with this starting value.
    int stopped = filter.stopped();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            window->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(window, &event);
    EXPECT_EQ(filter.stopped(), stopped + 1);

    tab->deactivate();
    EXPECT_FALSE(filter.guards(window));
    // The same event now passes the filter, and the count stays where the first one left it.
    QCoreApplication::sendEvent(window, &event);
    EXPECT_EQ(filter.stopped(), stopped + 1);
}

TEST_F(MapBookTest, CleanUpProceduresRemoveOnlyTheirOwnElements) {
    StartHost();
    auto doc = document();
    auto layout = doc->pageLayout().as<IHostGraphicsContainer>();
    auto named = [](ComPtr<IHostElement> e, const std::string& name) {
        e.as<IHostElementProperties>()->setName(name);
        return e;
    };
    // Indicator frames and page labels are matched by exact case: "local indicator" and
    // "Razidozure Text" have to survive.
    for (const char* frameName : {"Local Indicator", "local indicator", "Global Indicator"}) {
        auto frame = host::carto::HostDataFrame::create();
        frame->setName(frameName);
        layout->addElement(host::carto::HostDataFrameElement::create(frame), 0);
    }
    for (const char* label : {"RAZIDOZURE TEXT", "Razidozure Text", "RAZIDOZURE TEXT"})
        layout->addElement(named(host::carto::HostTextElement::create(), label), 0);
    auto graphics = doc->focusMap().as<IHostGraphicsContainer>();
    graphics->addElement(named(host::carto::HostTextElement::create(), "RazIdoZure Clip Element"),
                         0);
    // The mask is matched differently: case is ignored, the element must be a polygon, and one is
    // removed per call. This polygon goes first, while the text of the same name is passed over.
    graphics->addElement(
        named(host::carto::HostPolygonElement::create(), "razidozure CLIP element"), 0);
    graphics->addElement(
        named(host::carto::HostPolygonElement::create(), "RazIdoZure Clip Element"), 0);
    // Adding the elements may have logged refreshes; clearing the log leaves those of the three
    // calls below.
    doc->activeView()->clearRefreshLog();

    RemoveIndicators(host->application());
    RemoveLabels(doc);
    RemoveClipElement(doc);

    std::vector<std::string> frames, layoutNames, frameGraphics;
    for (auto& e : layout->elements()) {
        if (auto f = e.as<IHostDataFrameElement>())
            frames.push_back(f->dataFrame()->name());
        else
            layoutNames.push_back(e.as<IHostElementProperties>()->name());
    }
    for (auto& e : graphics->elements())
        frameGraphics.push_back(e.as<IHostElementProperties>()->name());
    EXPECT_EQ(frames, (std::vector<std::string>{"Detail", "local indicator"}));
    EXPECT_EQ(layoutNames, std::vector<std::string>{"Razidozure Text"});
    EXPECT_EQ(frameGraphics,
              (std::vector<std::string>{"RazIdoZure Clip Element", "RazIdoZure Clip Element"}))
        << "the text and the second mask stay";
    auto refreshes = doc->activeView()->partialRefreshes();
    // The three calls together ask for one partial refresh, and it names no area.
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].phase, 8);
    EXPECT_FALSE(refreshes[0].area);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(MapBookTest, LookupsFindFramesExactlyAndLayersIgnoringCaseAtAnyDepth) {
    StartHost();
    auto doc = document();
    EXPECT_TRUE(FindDataFrame(doc, "Detail"));
    EXPECT_FALSE(FindDataFrame(doc, "detail"));

    auto frame = detail();
    // The pointer keeps the layer alive while it belongs to no map, between deleteLayer and its
    // return inside the inner group.
    auto tiles = frame->layer(0);
    frame->deleteLayer(tiles);
    auto outer = host::carto::HostGroupLayer::create();
    outer->setName("TILES"); // a group named like the layer is searched, never returned
    auto inner = host::carto::HostGroupLayer::create();
    inner->setName("Grid");
    inner.as<IHostGroupLayer>()->add(tiles);
    outer.as<IHostGroupLayer>()->add(inner);
    frame->addLayer(outer);

    auto found = FindLayer("tiles", frame);
    ASSERT_TRUE(found);
    // The result bears the layer's own spelling, "Tiles", which tells it from the outer group
    // "TILES" that the search met first.
    EXPECT_EQ(found.as<IHostLayer>()->name(), "Tiles");
    EXPECT_FALSE(FindLayer("Grid", frame));
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(MapBookTest, ViewPageRaisesOnlyTheFlagsTheSeriesCallsFor) {
    StartHost();
    struct Case {
        std::int32_t clipData;
        bool rotate, labels;
        std::int32_t index;
        bool clipFlag, rotationFlag, labelsFlag; // afterwards, flags lowered before each case
        std::int32_t current;                    // CurrentPageNumber afterwards
        const char* box;                         // start of the error box, or ""
        const char* frame = "Detail";
    };
    // Page numbers follow from the start number 5: index 0 gives 5, index 2 gives 7. Index 3 is
    // past the three pages, so although its series calls for everything, no flag is raised and the
    // number stays -1. In the last row the frame is not found, yet the flags and the number are
    // set, since the drawing reports its failure without passing it on.
    const Case cases[] = {
        {2, false, false, 0, true, false, false, 5, ""}, // a mask counts as clipping
        {0, true, false, 2, false, true, false, 7, ""},
        {0, false, true, 1, false, false, true, 6, ""},
        {1, true, true, 3, false, false, false, -1, "ViewPage - 3 - "}, // no such page
        // The drawing's own box is the only one, and the page counts as viewed.
        {1, true, true, 1, true, true, true, 6, "Could not find map in DrawPage routine!!!",
         "Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " in " + c.frame);
        SeriesSetup setup;
        setup.startNumber = 5;
        setup.clipData = c.clipData;
        setup.rotateFrame = c.rotate;
        setup.labelNeighbors = c.labels;
        auto series = MakeSeries(setup);
        host::com::Bstr frame(c.frame);
        // The setter takes the address of a BSTR, so a plain variable is needed; the Bstr object
        // keeps ownership and must outlive the call.
        BSTR rawFrame = frame.get();
        model::Query<IOruMapSeriesProps>(series.get())->put_DataFrameName(&rawFrame);
        // ViewPage raises flags and does not lower them, so without this line a case would inherit
        // those of the one before.
        g_bClipApplied = g_bRotationApplied = g_bLabelsApplied = false;
        ui.clear();
        ViewPage(host->application(), series.get(), c.index);
        EXPECT_EQ(g_bClipApplied, c.clipFlag);
        EXPECT_EQ(g_bRotationApplied, c.rotationFlag);
        EXPECT_EQ(g_bLabelsApplied, c.labelsFlag);
        EXPECT_EQ(model::CurrentPageNumber(series.get()), c.current);
        auto shown = ui.messages();
        if (*c.box) {
            ASSERT_EQ(shown.size(), 1u);
            // rfind with position 0 can match only at the start, which makes this a prefix test;
            // the rest of the message is left open.
            EXPECT_EQ(shown[0].rfind(c.box, 0), 0u) << shown[0];
        } else {
            EXPECT_TRUE(shown.empty()) << shown.front();
        }
    }
    // A raised flag stays raised by a page that does not call for it.
    g_bRotationApplied = true;
    // Lowering is the task of the activated data view: a rotation from an earlier page still has
    // to be undone even if the latest page did not turn the frame.
    ViewPage(host->application(), MakeSeries({}).get(), 0);
    EXPECT_TRUE(g_bRotationApplied);
}

TEST_F(MapBookTest, APageThatFailsAtItsLabelsIsUndoneByTheDataView) {
    StartHost();
    SeriesSetup setup;
    setup.rotateFrame = true;
    setup.rotation = 30;
    setup.labelNeighbors = true;
    auto series = MakeSeries(setup);
    // A symbol that cannot be copied fails the drawing at its labels, after the turn.
    auto symbol = host::com::makeObject<ForeignSymbol>();
    IHostSymbol* raw = symbol.get();
    model::Query<IOruMapSeriesOptions>(series.get())->putref_LabelSymbol(&raw);
    // The drawing turns the frame first and sets the labels later, so the failure leaves a
    // half-drawn page: turned by 30 degrees and already counted as the current one.
    ViewPage(host->application(), series.get(), 1);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("IOruMapPage_DrawPage - 0 - ", 0), 0u) << ui.messages()[0];
    EXPECT_DOUBLE_EQ(rotationOf(detail()), 30);
    EXPECT_EQ(model::CurrentPageNumber(series.get()), 2);

    // The undoing must work from what the flags say, although the drawing never finished, and must
    // not add a second message.
    document()->setActiveView(detail().as<IHostActiveView>());
    EXPECT_DOUBLE_EQ(rotationOf(detail()), 0);
    EXPECT_FALSE(g_bRotationApplied || g_bLabelsApplied);
    EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(MapBookTest, RenumberPagesFollowsThePagesPositions) {
    StartHost();
    SeriesSetup setup;
    setup.startNumber = 3;
    StoreAndReopen({setup});
    auto series = firstSeries();
    // The page "B1" goes, as the Page menu deletes it.
    LONG index = 1;
    // Model and tree are changed separately: the page at index 1 is node 4, after the book, the
    // series and A1. Both must go before renumbering, or the nodes would no longer match the
    // pages.
    series->RemovePage(&index);
    tree().remove(4);

    panel().RenumberPages(series.get());

    ASSERT_EQ(tree().count(), 4);
    auto node = tree().node(4);
    EXPECT_EQ(node.key(), "aC1");
    // C1 moves from index 2 to 1, so its number falls from 5 to 4 and its tag from 2 to 1. The key
    // depends on the name alone and stays.
    EXPECT_EQ(node.text(), "4 - C1");
    EXPECT_EQ(node.tag().toInt32(), 1);
    EXPECT_EQ(model::PageNumber(model::Page(series.get(), 1).get()), 4);
    EXPECT_EQ(tree().node(3).text(), "3 - A1");
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// A start number at the top of the range: page numbers past it overflow with a message
// instead of wrapping round.
TEST_F(MapBookTest, PageNumbersPastTheLargestStartNumberOverflow) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    auto series = firstSeries();
    // The largest value of a signed 32-bit LONG. The page at index 0 can still have it as its
    // number; adding index 1 already goes past it.
    LONG start = 2147483647;
    model::Query<IOruMapSeriesProps>(series.get())->put_StartNumber(&start);

    // A double click on the text of the page "B1", at index 1.
    panel().tvwMapBook_MouseDown(1, 0, 1500, 0);
    panel().tvwMapBook_NodeClick(tree().node("aB1"));
    panel().tvwMapBook_DblClick();
    auto shown = ui.messages();
    // Two messages from one double click: ViewPage reports its own overflow and returns normally,
    // then the handler works out the same number and overflows in turn.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "ViewPage - 7 - Overflow");
    EXPECT_EQ(shown[1], "tvwMapBook_DblClick - 3 - Overflow");

    panel().RenumberPages(series.get());
    ASSERT_EQ(ui.messages().size(), 3u);
    EXPECT_EQ(ui.messages()[2], "RenumberPages - 3 - Overflow");
    // Renumbering goes page by page, so the first page has its number before the second one
    // overflows and ends the run.
    EXPECT_EQ(model::PageNumber(model::Page(series.get(), 0).get()), 2147483647);
}

TEST_F(MapBookTest, OnlyTheViewedPagesAnnotationGroupsShow) {
    StartHost();
    auto graphics = document()->focusMap()->defaultGraphicsLayer();
    auto groups = graphics.as<IHostAnnotationGroups>();
    // Page_1 is the beginning of Page_10, so a match by prefix would show the wrong group. The
    // last two names carry no page number and must keep the visibility they are given, one shown
    // and one hidden.
    const char* names[] = {"Roads_Anno_Page_1", "Roads_Anno_Page_2", "Roads_Anno_Page_10", "Roads",
                           "Roads_Anno"};
    for (const char* name : names)
        groups->addGroup(name)->setVisible(std::string(name) != "Roads_Anno");
    auto visibility = [&] {
        std::vector<bool> out;
        for (const char* name : names)
            out.push_back(groups->findGroup(name)->visible());
        return out;
    };
    ShowPageSpecificAnnotation(host->application(), 10);
    EXPECT_EQ(visibility(), (std::vector<bool>{false, false, true, true, false}));
    ShowPageSpecificAnnotation(host->application(), 1);
    EXPECT_EQ(visibility(), (std::vector<bool>{true, false, false, true, false}));
    // No group belongs to page 4, so all three page groups are hidden, including the one that was
    // showing.
    ShowPageSpecificAnnotation(host->application(), 4);
    EXPECT_EQ(visibility(), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

} // namespace
} // namespace kolt::testing
