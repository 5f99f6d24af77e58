/*
 * Drives a whole HostApplication against fake extensions, views, commands and tools, and checks
 * what the host does to them. The fakes write into one shared log; a test starts the application,
 * acts, and compares the drained log with an exact sequence, so both missing and extra calls fail.
 * Messages go to a scripted UI, where tests can read them.
 */
#include "Fakes.h"

#include "host/carto/testing/DocumentBuilder.h"
#include "host/framework/HostApplication.h"
#include "host/framework/ErrorReportWindow.h"
#include "host/framework/ScriptedUi.h"
#include "host/framework/testing/ScriptedHostDialogs.h"
#include "host/registry/testing/TemporaryStore.h"

#include <QAction>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

using fwtest::log;
using host::framework::HostApplication;
using Log = std::vector<std::string>;

namespace {

// Members are destroyed in reverse order of declaration, so the application goes before the fakes,
// the scripted UI and the store it relies on, even when a test ends early.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log and the fakes' switches are statics that outlive a test; a value left by one
        // test would change the next.
        log().clear();
        fwtest::commandsEnabled() = true;
        fwtest::FakeExtension::failStartup = false;
        fwtest::FakeExtension::failSave = false;
        fwtest::FakeExtension::state = "fresh";
        fwtest::FakeTool::refuseDeactivate = false;
    }
    void TearDown() override {
        // Ending the application first lets whatever its teardown asks of the scripted UI count in
        // the check below.
        app.reset();
        EXPECT_TRUE(ui.unanswered().empty());
    }
    void start(const std::string& path = {}) {
        app = std::make_unique<HostApplication>();
        // Added before startup, so this tab takes index 0 and the fake view's tab index 1.
        app->addHostTab(new QWidget, "Layers");
        app->startup(path);
    }
    // Hands over the entries gathered so far and leaves the log empty, so the next check sees just
    // what happened since.
    Log drain() { return std::exchange(log(), {}); }

    // Only the fakes are registered: no library the build registered starts here.
    host::registry::testing::TemporaryStore store{false};
    host::testing::ScriptedUi ui;
    fwtest::Registered fakes;
    std::unique_ptr<HostApplication> app;
};

} // namespace

TEST_F(ApplicationTest, StartupCreatesWhatTheCategoriesRegisterInOrder) {
    start();
    // The host tab is shown first, so the view is not activated yet; the loose command is
    // made after the toolbar's. The document notes what the extension would save, to tell
    // a change later.
    EXPECT_EQ(drain(), (Log{"startup", "save fresh", "command onCreate", "tool onCreate",
                            "loose onCreate"}));
    EXPECT_TRUE(ui.messages().empty());

    ASSERT_EQ(app->toolBars().size(), 1u);
    QToolBar* bar = app->toolBars()[0];
    EXPECT_EQ(bar->objectName(), "Fake.Bar");
    EXPECT_EQ(bar->windowTitle(), "Fake Bar");
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->objectName(), "Fake.Command");
    EXPECT_EQ(bar->actions()[0]->text(), "command caption");
    EXPECT_EQ(bar->actions()[0]->toolTip(), "command tip");
    EXPECT_FALSE(bar->actions()[0]->isCheckable());
    // The item whose class is not installed keeps its slot, disabled.
    EXPECT_EQ(bar->actions()[1]->objectName(), "Fake.Missing");
    EXPECT_FALSE(bar->actions()[1]->isEnabled());
    EXPECT_TRUE(bar->actions()[2]->isCheckable()); // a tool
    // commandsEnabled is true here, so a refresh that asked only that switch would turn the
    // placeholder on; it has to stay disabled.
    app->updateCommands();
    EXPECT_FALSE(bar->actions()[1]->isEnabled());

    QTabWidget* tabs = app->contentsTabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Layers");
    EXPECT_EQ(tabs->tabText(1), "Fake Tab");

    auto application = app->application();
    auto ext = application->findExtensionByName("Fake Extension");
    ASSERT_TRUE(ext);
    EXPECT_TRUE(ext.as<IPersistVariant>()); // it answers its own interfaces
    // The lookup by name is case-sensitive.
    EXPECT_FALSE(application->findExtensionByName("fake extension"));
}

TEST_F(ApplicationTest, TabSwitchesActivateAndDeactivateTheView) {
    start();
    drain();
    app->contentsTabs()->setCurrentIndex(1);
    EXPECT_TRUE(app->currentContentsView());
    app->contentsTabs()->setCurrentIndex(0);
    app->contentsTabs()->setCurrentIndex(1);
    // The fake writes a longer text when the parent handle or the document is absent, so a plain
    // "activate" also shows that it received both.
    EXPECT_EQ(drain(), (Log{"activate", "deactivate", "activate"}));
    EXPECT_TRUE(app->document().as<IHostDocument>()->currentContentsView());
}

TEST_F(ApplicationTest, CommandBarsFindCommandsByIdentifierAndExecuteThem) {
    start();
    drain();
    auto bars = app->application()->commandBars();
    // One command sits on the fake toolbar and the other on none, so the lookup has to reach past
    // the toolbars.
    for (const char* id : {"Fake.Command", "Fake.Loose"}) {
        auto item = bars->find(host::com::newUid(id));
        ASSERT_TRUE(item) << id;
        EXPECT_EQ(item->id(), id);
        EXPECT_TRUE(item.as<ICommand>());
        item->execute();
    }
    EXPECT_EQ(drain(), (Log{"command click", "loose click"}));
    // The document lends the same command bars to the model's page drawing.
    auto viaDocument =
        app->document().as<IHostBaseDocument>()->commandBars().as<IHostCommandBars>();
    ASSERT_TRUE(viaDocument);
    // An identifier can hold a class id as well as a programmatic name; a freshly made GUID
    // matches nothing.
    EXPECT_TRUE(viaDocument->find(host::com::newUid(fwtest::CLSID_FakeTool)));
    EXPECT_FALSE(viaDocument->find(host::com::newUid(host::com::newGuid())));

    // Switched off before updateCommands is called: neither executing through the bars nor
    // triggering the action may reach onClick.
    fwtest::commandsEnabled() = false;
    bars->find(host::com::newUid("Fake.Command"))->execute();
    app->commandAction("Fake.Command")->trigger();
    EXPECT_TRUE(drain().empty()); // a disabled command is never clicked
    app->updateCommands();
    EXPECT_FALSE(app->commandAction("Fake.Command")->isEnabled());
}

TEST_F(ApplicationTest, ClickingAToolMakesItCurrentUntilAnotherTakesOver) {
    start();
    drain();
    QAction* action = app->commandAction("Fake.Tool");
    action->trigger();
    EXPECT_TRUE(app->currentTool());
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(app->application()->currentTool()->name(), "tool");

    // A tool can refuse to be replaced. The first attempt leaves it current and the second
    // succeeds, but both ask it, hence two "tool deactivate" entries in the log.
    fwtest::FakeTool::refuseDeactivate = true;
    app->application()->setCurrentTool(nullptr);
    EXPECT_TRUE(app->currentTool()); // it refused
    fwtest::FakeTool::refuseDeactivate = false;
    app->application()->setCurrentTool(nullptr);
    EXPECT_FALSE(app->currentTool());
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(drain(), (Log{"tool click", "tool deactivate", "tool deactivate"}));
    // This command does not implement ITool, so it cannot become the current tool.
    EXPECT_THROW(app->setCurrentTool(app->command("Fake.Command")), host::Error);
}

TEST_F(ApplicationTest, DocumentLifeFiresCloseBeforeStreamsLoad) {
    host::testing::TemporaryFolder folder;
    std::string path = folder.file("book.kvd");
    start();
    drain();

    app->newDocument();
    // The last entry is the extension's state being noted for later comparison, as at startup; the
    // test has not asked for a save.
    EXPECT_EQ(drain(), (Log{"closeDocument", "newDocument", "save fresh"}));

    fwtest::FakeExtension::state = "kept";
    app->saveDocumentAs(path);
    EXPECT_EQ(drain(), (Log{"save kept"}));
    EXPECT_EQ(app->documentPath(), path);
    auto templates = app->application()->templates();
    // A saved document's path is the last entry of the templates.
    EXPECT_EQ(templates->item(templates->count() - 1), path);

    // The state in memory now differs from the file's, so "load kept" shows that the stream was
    // read, and the "save kept" after it that the noted state is the loaded one.
    fwtest::FakeExtension::state = "changed";
    app->openDocument(path);
    EXPECT_EQ(drain(), (Log{"closeDocument", "load kept", "openDocument", "save kept"}));

    // A damaged file leaves the open document as it was and fires nothing.
    std::string bad = folder.file("bad.kvd");
    FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("not a document", f);
    std::fclose(f);
    EXPECT_THROW(app->openDocument(bad), host::Error);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(app->documentPath(), path);
}

TEST_F(ApplicationTest, TheDocumentIsModifiedByItsOwnChangesAndItsExtensionsUntilSaved) {
    host::testing::TemporaryFolder folder;
    std::string path = folder.file("book.kvd");
    start();
    EXPECT_FALSE(app->documentModified()) << "a new document holds nothing to lose";
    fwtest::FakeExtension::state = "kept";
    EXPECT_TRUE(app->documentModified()) << "the extension's state is part of the document";
    app->saveDocumentAs(path);
    EXPECT_FALSE(app->documentModified());

    fwtest::FakeExtension::state = "changed";
    EXPECT_TRUE(app->documentModified());
    fwtest::FakeExtension::state = "kept";
    EXPECT_FALSE(app->documentModified()) << "changed back is as saved";

    // Changes inside the document's own map count as well as those of its extensions.
    app->document()->focusMap()->setName("Renamed");
    EXPECT_TRUE(app->documentModified());
    app->saveDocument();
    EXPECT_FALSE(app->documentModified());
    // Opening drops this unsaved state: Load puts "kept" back, which is what the document then
    // compares against.
    fwtest::FakeExtension::state = "changed";
    app->openDocument(path);
    EXPECT_FALSE(app->documentModified()) << "as opened";

    // Comparing tells the user nothing; a document that cannot be saved is not safe.
    fwtest::FakeExtension::failSave = true;
    // With failSave set the fake calls messageBox before it throws, so the empty lists checked
    // below show that the comparison holds such boxes back.
    EXPECT_TRUE(app->documentModified());
    fwtest::FakeExtension::failSave = false;
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(ApplicationTest, ExitClosesTheDocumentThenReleasesViewsCommandsAndExtensions) {
    start();
    // The fake view must be the active tab, or its "deactivate" would not appear at shutdown.
    app->contentsTabs()->setCurrentIndex(1);
    drain();
    app->shutdown();
    // The document's close comes first, alone, while everything is still alive.
    EXPECT_EQ(drain(), (Log{"closeDocument", "deactivate", "view released", "command released",
                            "tool released", "loose released", "shutdown"}));
    app.reset();
    // The fake page got a handle when its tab was made; once the application is gone none may be
    // left.
    EXPECT_TRUE(host::framework::liveWindowHandles().empty());
}

TEST_F(ApplicationTest, TheErrorReportWindowIsCreatableOnceStartedAndShowsItsReport) {
    start();
    auto window = host::com::create<IErrorReportWindow>(CLSID_ErrorReportWindow);
    ASSERT_TRUE(window);
    window->setText("Record Call Stack Sequence");
    window->show(true);
    // Under the scripted UI the report's text arrives as a message.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Record Call Stack Sequence"});
}

TEST_F(ApplicationTest, AFailingExtensionIsReportedAndTheRestStarts) {
    // Must be set before start, because the fake throws from its startup. The refused extension is
    // then not listed, its error text is shown and the toolbar still appears.
    fwtest::FakeExtension::failStartup = true;
    start();
    EXPECT_FALSE(app->application()->findExtensionByName("Fake Extension"));
    ASSERT_GE(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].find("Startup refused"), std::string::npos);
    EXPECT_EQ(app->toolBars().size(), 1u);
}

TEST_F(ApplicationTest, StatusBarProgressorStepsWithinItsRange) {
    start();
    auto bar = app->application()->statusBar()->progressBar();
    auto range = bar.as<IHostProgressRange>();
    ASSERT_TRUE(range);
    range->setMinRange(0);
    range->setMaxRange(10);
    range->setStepValue(4);
    bar->show();
    // Four steps of 4 make 16, past the maximum, so the position must stop at 10.
    for (int i = 0; i < 4; ++i)
        bar->step();
    EXPECT_EQ(bar->position(), 10);
    EXPECT_TRUE(bar->visible());
}

TEST_F(ApplicationTest, HostDialogsAreModelessAndPolledUntilTheyClose) {
    start();
    auto dialogs = std::make_unique<host::framework::ScriptedHostDialogs>();
    // Kept because ownership moves to the application below; the pointer is good for as long as
    // the application holds these dialogs.
    auto* script = dialogs.get();
    bool closed = false;
    script->script(8, 2, [&] { closed = true; });
    app->setHostDialogs(std::move(dialogs));
    auto application = app->application();
    application->showDialog(8, host::com::Variant());
    application->showDialog(2, host::com::Variant(true));
    int polls = 0;
    // Dialog 8 is scripted for two polls: the first two answer true, the third finds the count at
    // 0, closes it and runs the closing action, so polls ends at 2.
    while (application->isDialogVisible(8))
        ++polls;
    EXPECT_EQ(polls, 2);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(application->isDialogVisible(2)); // dialog 2 never blocks
    ASSERT_EQ(script->shown().size(), 2u);
    EXPECT_EQ(script->shown()[1].dialog, 2);
    EXPECT_FALSE(application.as<IHostApplicationOutput>()->printer()); // none set up
}
