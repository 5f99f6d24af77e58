// Document events: what fires, in which order, to whom; and the document's frame list as
// frame elements come and go.
#include "host/carto/Carto.h"
#include "host/com/ComObject.h"
#include "host/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace host::carto;
using host::ComPtr;
namespace geo = host::geometry;

// Notes each event as "name:event" in a log that several sinks can share, which makes the order
// between sinks visible. The log is not owned and must outlive every call to the sink.
class RecordingSink final : public host::com::ComObject<host::com::NoModule, IHostDocumentEvents> {
public:
    RecordingSink(std::string name, std::vector<std::string>* log) : name_(name), log_(log) {}
    // Optional actions run inside the event, after it is logged; an empty one is skipped.
    std::function<void()> onActiveViewChanged, onCloseDocument;
    bool throws = false;

    void activeViewChanged() override {
        record("activeViewChanged");
        if (onActiveViewChanged)
            onActiveViewChanged();
    }
    void newDocument() override { record("newDocument"); }
    void openDocument() override { record("openDocument"); }
    void closeDocument() override {
        record("closeDocument");
        if (onCloseDocument)
            onCloseDocument();
    }

private:
    // The entry is written before the throw, so a failing sink still shows up in the log. The
    // exception also leaves the event method before its callback can run.
    void record(const std::string& what) {
        log_->push_back(name_ + ":" + what);
        if (throws)
            throw std::runtime_error("sink failed");
    }
    std::string name_;
    std::vector<std::string>* log_;
};

// Two sinks advised in a known order on a new document, both writing to one log. Messages about
// failing sinks are collected separately in failures.
struct EventsFixture : ::testing::Test {
    ComPtr<IHostDocument> document = HostDocument::create();
    std::vector<std::string> log;
    ComPtr<RecordingSink> first = host::com::makeObject<RecordingSink>("first", &log);
    ComPtr<RecordingSink> second = host::com::makeObject<RecordingSink>("second", &log);
    std::vector<std::string> failures;

    void SetUp() override {
        // The handler captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        setSinkFailureHandler([this](const std::string& m) { failures.push_back(m); });
        auto base = document.as<IHostBaseDocument>();
        base->advise(first);
        base->advise(second);
        // If this repeat counted, "first" would appear twice per event in the logs compared below.
        base->advise(first); // once is enough
    }
    void TearDown() override { setSinkFailureHandler(nullptr); }
};

TEST_F(EventsFixture, ActiveViewChangeFiresSynchronouslyOnceAndOnlyOnAChange) {
    auto frame = document->focusMap();
    ComPtr<IHostActiveView> seen;
    // The view is read during the callback, so the later check on seen proves that the document
    // had already switched when the event fired.
    first->onActiveViewChanged = [&] { seen = document->activeView(); };

    document->setActiveView(document->pageLayout().as<IHostActiveView>()); // already active
    EXPECT_TRUE(log.empty());

    document->setActiveView(frame.as<IHostActiveView>());
    EXPECT_EQ(log,
              (std::vector<std::string>{"first:activeViewChanged", "second:activeViewChanged"}));
    EXPECT_TRUE(host::com::sameObject(seen.get(), frame.get()));
    // Activating a frame also makes it the focus map and the layout's focused frame.
    EXPECT_TRUE(host::com::sameObject(document->focusMap().get(), frame.get()));
    EXPECT_TRUE(host::com::sameObject(document->pageLayout()->focusedFrame().get(), frame.get()));
}

// The first sink throws on both events, yet the second hears each of them, and the close comes
// before the new.
TEST_F(EventsFixture, NewDocumentClosesFirstAndAFailingSinkSilencesNoOne) {
    first->throws = true;
    document.as<IHostDocumentFile>()->newDocument();
    EXPECT_EQ(log, (std::vector<std::string>{"first:closeDocument", "second:closeDocument",
                                             "first:newDocument", "second:newDocument"}));
    // One failure for each of the two events, both from the first sink.
    EXPECT_EQ(failures.size(), 2u);
    // The document's own log counts events rather than deliveries: two entries here against four
    // in the sinks' log.
    EXPECT_EQ(
        document.as<IHostDocumentFile>()->eventLog(),
        (std::vector<DocumentEvent>{DocumentEvent::closeDocument, DocumentEvent::newDocument}));

    // One unadvise is enough even though SetUp advised this sink twice. The second sink stays
    // advised across newDocument.
    document.as<IHostBaseDocument>()->unadvise(first);
    log.clear();
    document.as<IHostDocumentFile>()->newDocument();
    EXPECT_EQ(log, (std::vector<std::string>{"second:closeDocument", "second:newDocument"}));
}

TEST_F(EventsFixture, ASinkMayUnadviseOrDropTheDocumentWhileItIsTold) {
    auto frame = document->focusMap();
    // A plain pointer holds no reference, so clearing document in the callback gives up the test's
    // last one while setActiveView is still running.
    IHostDocument* raw = document.get();
    first->onActiveViewChanged = [&] {
        // This has to come before the next line, which empties the pointer it goes through.
        document.as<IHostBaseDocument>()->unadvise(first);
        document = nullptr; // the test's last reference
    };
    raw->setActiveView(frame.as<IHostActiveView>());
    // Everyone advised when the event started still hears it.
    EXPECT_EQ(log,
              (std::vector<std::string>{"first:activeViewChanged", "second:activeViewChanged"}));
    EXPECT_FALSE(document);

    // Dropped while it closes, a document still finishes making itself new.
    document = HostDocument::create();
    raw = document.get();
    // The sinks from SetUp were advised on the earlier document, so this one has a single
    // listener.
    auto dropper = host::com::makeObject<RecordingSink>("dropper", &log);
    document.as<IHostBaseDocument>()->advise(dropper);
    dropper->onCloseDocument = [&] { document = nullptr; };
    // The temporary from as() releases its reference at the end of this statement. From then on
    // document alone keeps the object alive for the test, and the callback clears it in the middle
    // of newDocument.
    IHostDocumentFile* file = document.as<IHostDocumentFile>().get(); // no reference kept
    log.clear();
    file->newDocument();
    // The second entry shows that the object outlived the drop long enough to fire the event that
    // follows the close.
    EXPECT_EQ(log, (std::vector<std::string>{"dropper:closeDocument", "dropper:newDocument"}));
    EXPECT_FALSE(document);
}

// Adding and deleting a frame element on the layout is all the test does to change the document's
// frame list.
TEST_F(EventsFixture, FrameElementsBringTheirFramesAndTakeThemAway) {
    auto layout = document->pageLayout().as<IHostGraphicsContainer>();
    auto detail = HostDataFrame::create();
    detail->setName("Detail");
    auto element = HostDataFrameElement::create(detail);
    element->setGeometry(geo::newEnvelope(1, 1, 3, 3));
    layout->addElement(element, 0);
    ASSERT_EQ(document->maps()->count(), 2);
    EXPECT_EQ(document->maps()->item(1)->name(), "Detail");
    EXPECT_EQ(element.as<IHostElementProperties>()->name(), "Detail"); // follows its frame

    // The frame is made active so that deleting its element has to change the active view too. The
    // log is cleared next, leaving just the events of the deletion.
    document->setActiveView(detail.as<IHostActiveView>());
    log.clear();
    layout->deleteElement(element);
    EXPECT_EQ(document->maps()->count(), 1);
    EXPECT_EQ(document->maps()->item(0)->name(), "Layers");
    // The view it showed is gone: the layout takes over, and sinks hear of it.
    EXPECT_TRUE(host::com::sameObject(document->activeView().get(), document->pageLayout().get()));
    EXPECT_EQ(log,
              (std::vector<std::string>{"first:activeViewChanged", "second:activeViewChanged"}));
    // The local pointer still keeps the frame alive, but it no longer belongs to the document and
    // is refused as a view.
    EXPECT_THROW(document->setActiveView(detail.as<IHostActiveView>()), host::Error);
}

TEST(GraphicsContainer, WalkSurvivesDeletionAndNewElementsGoOnTop) {
    auto document = HostDocument::create();
    auto layout = document->pageLayout().as<IHostGraphicsContainer>();
    // Empties the layout first, so the counts below cover just the elements made here.
    layout->deleteAll();
    std::vector<ComPtr<IHostElement>> made;
    // The two neighbours of equal name test the walk. A plain index would skip the second: once
    // position 1 is deleted it moves down to 1 while the index goes on to 2.
    for (const char* name : {"a", "RAZIDOZURE TEXT", "RAZIDOZURE TEXT", "b"}) {
        auto e = HostTextElement::create();
        e.as<IHostElementProperties>()->setName(name);
        layout->addElement(e, 99); // z-order is ignored: last added is on top
        made.push_back(e);
    }
    std::vector<std::string> seen;
    layout->reset();
    while (auto e = layout->next()) {
        auto name = e.as<IHostElementProperties>()->name();
        seen.push_back(name);
        if (name == "RAZIDOZURE TEXT")
            layout->deleteElement(e);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "RAZIDOZURE TEXT", "RAZIDOZURE TEXT", "b"}));
    // "a" and "b" remain, and the last added, made[3], is at the end of the list, which is the
    // top.
    ASSERT_EQ(layout->elements().size(), 2u);
    EXPECT_TRUE(host::com::sameObject(layout->elements()[1].get(), made[3].get()));
    // made[1] is still a live object, but it has left the layout, so both calls throw.
    EXPECT_THROW(layout->deleteElement(made[1]), host::Error);
    EXPECT_THROW(layout->updateElement(made[1]), host::Error);

    // The layout's selection drops what leaves the layout.
    auto selection = document->pageLayout().as<IHostGraphicsSelection>();
    selection->selectElement(made[0]);
    // Selecting an element again does not count it twice.
    selection->selectElement(made[0]);
    EXPECT_EQ(selection->selectedCount(), 1);
    layout->deleteElement(made[0]);
    EXPECT_EQ(selection->selectedCount(), 0);
}

TEST(AnnotationGroups, AreSubLayersOfTheDefaultGraphicsLayer) {
    auto frame = HostDataFrame::create();
    auto graphics = frame->defaultGraphicsLayer();
    auto groups = graphics.as<IHostAnnotationGroups>();
    auto composite = graphics.as<IHostCompositeLayer>();
    auto a = groups->addGroup("Page A1");
    groups->addGroup("Page A2");
    // Names need not be unique: this makes a third group instead of returning the first "Page A1".
    groups->addGroup("Page A1");
    ASSERT_EQ(composite->count(), 3);
    EXPECT_TRUE(composite->layer(0).as<IHostGraphicsContainer>());
    EXPECT_TRUE(a->visible());

    // Renaming the sub-layer renames the group; deleting takes the first of the name.
    composite->layer(1)->setName("Page B2");
    EXPECT_TRUE(groups->findGroup("Page B2"));
    // The order is now A1, B2, A1. Removing the one at index 0 moves "Page B2" to 0 and leaves the
    // later "Page A1" at 1.
    groups->deleteGroup("Page A1");
    ASSERT_EQ(composite->count(), 2);
    EXPECT_EQ(composite->layer(0)->name(), "Page B2");
    EXPECT_EQ(composite->layer(1)->name(), "Page A1");
    groups->deleteGroup("missing"); // nothing happens

    // The frame's own graphics are the default layer's elements, not the groups'.
    auto text = HostTextElement::create();
    a.as<IHostGraphicsContainer>()->addElement(text, 0);
    EXPECT_TRUE(frame.as<IHostGraphicsContainer>()->elements().empty());
    // Added through the frame and counted through the default graphics layer, which shows that
    // both reach the same elements. The count of 1 leaves out the text put in the group.
    frame.as<IHostGraphicsContainer>()->addElement(HostPolygonElement::create(), 0);
    EXPECT_EQ(graphics.as<IHostGraphicsContainer>()->elements().size(), 1u);
}

} // namespace
