// The main window driven by code on the offscreen platform, over the sample document.
#include "LayersTab.h"
#include "MainWindow.h"
#include "StartupSettings.h"
#include "ViewWidget.h"

#include "host/app/sample/SampleBuilder.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/framework/Framework.h"
#include "host/framework/HostApplication.h"
#include "host/framework/ScriptedUi.h"
#include "host/framework/forms/KeyedTree.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Wkb.h"
#include "host/output/Install.h"
#include "host/output/Printers.h"
#include "host/registry/Registry.h"
#include "host/registry/testing/TemporaryStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolBar>

#include <gtest/gtest.h>

using host::ComPtr;
using host::framework::HostApplication;

namespace {

std::vector<std::string>& toolLog() {
    static std::vector<std::string> l;
    return l;
}

// Answers both the command and the tool interface, so the application can look it up as a command
// and then make it the current tool. Only mouse down and mouse up leave a trace; the other calls
// do nothing or return fixed values.
class PointTool final : public host::com::ComObject<host::com::NoModule, ICommand, ITool> {
public:
    bool enabled() override { return true; }
    bool checked() override { return false; }
    std::string name() override { return "Test.PointTool"; }
    std::string caption() override { return "Point"; }
    std::string tooltip() override { return ""; }
    std::string message() override { return ""; }
    std::string helpFile() override { return ""; }
    std::int32_t helpContextId() override { return 0; }
    std::int32_t bitmap() override { return 0; }
    std::string category() override { return "Test"; }
    void onCreate(const ComPtr<IUnknown>&) override {}
    void onClick() override {}
    std::int32_t cursor() override { return 0; }
    // Logs button, x and y and drops the shift argument, so a right press at (40, 30) becomes
    // "down 2 40 30".
    void onMouseDown(int b, int, int x, int y) override {
        toolLog().push_back("down " + std::to_string(b) + " " + std::to_string(x) + " " +
                            std::to_string(y));
    }
    void onMouseMove(int, int, int, int) override {}
    // Logs the button alone, so a test that compares the log says nothing about where the release
    // arrived.
    void onMouseUp(int b, int, int, int) override {
        toolLog().push_back("up " + std::to_string(b));
    }
    void onDblClick() override {}
    void onKeyDown(int, int) override {}
    void onKeyUp(int, int) override {}
    bool onContextMenu(int, int) override { return false; }
    void refresh(std::int32_t) override {}
    bool deactivate() override { return true; }
};

constexpr CLSID CLSID_PointTool = makeGuid("{0B7E5F4A-2C61-4E0B-8D7A-3C5F1E9B2A41}");

// Members are built in the order they are declared and destroyed in reverse. The temporary store
// is therefore in place before the tool's factory is made, and the folder outlives the application
// and window that work on the file inside it.
class WindowTest : public ::testing::Test {
protected:
    // The window is attached only after startup, and documentReplaced must follow openDocument,
    // since the window is told of the new document by that call. Resizing, showing and processing
    // events come last, so that widgets have their real sizes when a test clicks at coordinates.
    void SetUp() override {
        host::output::install();
        toolLog().clear();
        {
            // The sample's book is stored by the registered extension; the window then runs
            // without it.
            host::registry::testing::TemporaryStore registered;
            path = plotvane::sample::buildSample(folder.path());
        }
        app = std::make_unique<HostApplication>();
        window = std::make_unique<plotvane::MainWindow>(*app);
        app->startup();
        window->attach();
        app->openDocument(path);
        window->documentReplaced();
        window->resize(1000, 800);
        window->show();
        QApplication::processEvents();
    }
    // Takes things down in the reverse order of SetUp: the window lets go before the application
    // shuts down, and is destroyed before the application it was built on.
    void TearDown() override {
        window->detach();
        app->shutdown();
        window.reset();
        app.reset();
        EXPECT_TRUE(ui.unanswered().empty());
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    }
    // Sends press and release straight to the widget. sendEvent returns after the widget has
    // handled the event, so callers can check the result on the next line. The release names the
    // button that changed but reports no button as still held, as Qt does for a real click.
    static void click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    // Looks up by object name, not by the visible text. The result is null for an unknown name,
    // and the tests here use it unchecked, so renaming an action in the window breaks them at that
    // call.
    QAction* action(const char* name) { return window->findChild<QAction*>(name); }

    // The window alone: no library the build registered is loaded.
    host::registry::testing::TemporaryStore store{false};
    host::testing::ScriptedUi ui;
    // Makes the tool creatable by its name and lists it among the host commands for the life of
    // the fixture, which is what lets a test ask for app->command("Test.PointTool").
    host::com::ScopedFactory tool{
        CLSID_PointTool,
        "Test.PointTool",
        [] { return ComPtr<IUnknown>(host::com::makeObject<PointTool>().as<IUnknown>()); },
        {host::framework::CATID_HostCommands}};
    host::testing::TemporaryFolder folder;
    std::string path;
    std::unique_ptr<HostApplication> app;
    std::unique_ptr<plotvane::MainWindow> window;
};

} // namespace

TEST_F(WindowTest, LayersTabListsTheFocusMapAndItsCheckBoxesHideLayers) {
    auto* layers = window->layers();
    ASSERT_EQ(layers->topLevelItemCount(), 1);
    auto* top = layers->topLevelItem(0);
    EXPECT_EQ(top->text(0).toStdString(), plotvane::sample::DetailFrameName);
    // Rows stand in the order of the map's layers, so child(3) here and layer(3) below are both
    // Parcels.
    ASSERT_EQ(top->childCount(), 4);
    EXPECT_EQ(top->child(0)->text(0), "Map Grid"); // top of the drawing order first
    EXPECT_EQ(top->child(1)->text(0), "Route");
    auto* parcels = top->child(3);
    EXPECT_EQ(parcels->text(0), "Parcels");
    EXPECT_EQ(parcels->checkState(0), Qt::Checked);
    // Changing the check state in code raises the same item-changed signal as a user's tick, and
    // through it the layer is hidden. Layer 2 is checked as well, to show that the change stays
    // with one row.
    parcels->setCheckState(0, Qt::Unchecked);
    auto frame = app->document()->focusMap();
    EXPECT_FALSE(frame->layer(3)->visible());
    EXPECT_TRUE(frame->layer(2)->visible());

    // A layer a command adds shows once the list follows the map.
    auto added = host::carto::HostFeatureLayer::create();
    // Borrows the data of an existing layer, so the new one needs no file of its own.
    added->setFeatureClass(frame->layer(1).as<IFeatureLayer>()->featureClass());
    added.as<IHostLayer>()->setName("Added");
    frame->addLayer(added.as<IHostLayer>());
    layers->follow();
    ASSERT_EQ(layers->topLevelItem(0)->childCount(), 5);
    EXPECT_EQ(layers->topLevelItem(0)->child(0)->text(0), "Added");
    // The new layer went in at the top and moved Parcels from row 3 to row 4; its box must still
    // be clear after the list was brought up to date.
    EXPECT_EQ(layers->topLevelItem(0)->child(4)->checkState(0), Qt::Unchecked);
}

TEST_F(WindowTest, ViewSwitchShowsTheDataViewAndItsZoomChangesTheExtent) {
    auto doc = app->document();
    EXPECT_TRUE(window->view()->layoutActive());
    action("dataView")->trigger();
    EXPECT_FALSE(window->view()->layoutActive());
    EXPECT_TRUE(host::com::sameObject(doc->activeView().get(),
                                      doc->focusMap().as<IHostActiveView>().get()));
    // extent() hands out a new envelope on each call, so this one keeps the old numbers while the
    // view zooms.
    auto before = doc->focusMap().as<IHostActiveView>()->extent();
    action("zoomIn")->trigger();
    click(window->view(), window->view()->rect().center());
    auto after = doc->focusMap().as<IHostActiveView>()->extent();
    // A click with the zoom tool halves the width. The tolerance is one percent of the old width:
    // from 1000 units, anything between 490 and 510 passes.
    EXPECT_NEAR(after->width(), before->width() / 2, before->width() * 0.01);
    action("fullExtent")->trigger();
    // Only a lower bound is checked: the full extent may be wider than the starting one, but not
    // clearly narrower.
    EXPECT_GE(doc->focusMap().as<IHostActiveView>()->extent()->width(), before->width() * 0.9);
    action("layoutView")->trigger();
    EXPECT_TRUE(window->view()->layoutActive());
}

TEST_F(WindowTest, SelectingOnTheLayoutPicksTheElementUnderThePointer) {
    auto layout = app->document()->pageLayout();
    auto* view = window->view();
    // The middle of the page lies inside the detail frame.
    click(view, view->rect().center());
    // The layout object itself answers the selection interface, so this pointer also sees the
    // result of the second click.
    auto selection = layout.as<IHostGraphicsSelection>();
    ASSERT_EQ(selection->selectedCount(), 1);
    EXPECT_TRUE(selection->selectedElement(0).as<IHostDataFrameElement>());
    // Far outside the page nothing is selected.
    click(view, QPoint(2, 2));
    EXPECT_EQ(selection->selectedCount(), 0);
}

TEST_F(WindowTest, TheCurrentToolGetsTheViewsMouseInsteadOfTheHostTools) {
    app->setCurrentTool(app->command("Test.PointTool"));
    auto* view = window->view();
    // Qt's right button has the value 2, the number expected in the log.
    click(view, QPoint(40, 30), Qt::RightButton);
    EXPECT_EQ(toolLog(), (std::vector<std::string>{"down 2 40 30", "up 2"}));
    // An empty selection shows that the host's own select tool did not act on the same click.
    EXPECT_EQ(app->document()->pageLayout().as<IHostGraphicsSelection>()->selectedCount(), 0);
    // Choosing a host tool hands the view back.
    action("selectElements")->trigger();
    // Triggering a host action must also clear the application's current tool, or clicks would
    // still go to PointTool.
    EXPECT_FALSE(app->currentTool());
}

// The libraries the build registered, as the program starts them.
TEST_F(WindowTest, TheStatusBarShowsTheStepProgressorWhileItIsShown) {
    auto progress = app->application()->statusBar()->progressBar();
    auto* bar = window->findChild<QProgressBar*>("progressBar");
    auto* message = window->findChild<QLabel*>("progressMessage");
    ASSERT_TRUE(bar && message);
    EXPECT_FALSE(bar->isVisible());
    progress->setMessage("Index Creation:");
    // The range is set through a second interface of the same progressor. With a minimum of 0 and
    // a step of 1, two steps give the value 2 out of 4 checked below.
    auto range = progress.as<IHostProgressRange>();
    range->setMinRange(0);
    range->setMaxRange(4);
    range->setStepValue(1);
    progress->show();
    progress->step();
    progress->step();
    // A Qt widget counts as visible only when its parents are shown too, so this relies on SetUp
    // having shown the window.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(message->text().toStdString(), "Index Creation:");
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 2);
    progress->hide();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(message->isVisible());
}

// Uses no temporary store, unlike the fixture, so the extensions registered by the build are
// loaded at startup.
TEST(WindowWithExtensions, RegisteredToolbarsAndContentsTabsJoinTheWindow) {
    host::output::install();
    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    std::string path = plotvane::sample::buildSample(folder.path());
    HostApplication app;
    {
        // The inner block destroys the window while the application still exists, and before the
        // scripted answers are checked.
        plotvane::MainWindow window(app);
        app.startup();
        window.attach();
        app.openDocument(path);
        window.documentReplaced();
        // GTEST_SKIP returns from the test at once, so detaching and shutting down have to happen
        // before it.
        if (!app.application()->findExtensionByName("TARVO_KOLT_MapBook")) {
            window.detach();
            app.shutdown();
            GTEST_SKIP() << "the map book extension is not built";
        }
        auto* tabs = app.contentsTabs();
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), "Layers");
        EXPECT_EQ(tabs->tabText(1), "KOLT Map Book");
        // The cast gives null when the tab holds another kind of widget, and the check after it
        // stops the test before the tree is used.
        auto* tree = dynamic_cast<host::forms::KeyedTree*>(tabs->widget(1));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->node(1).text(), "Map Book");
        ASSERT_EQ(app.toolBars().size(), 1u);
        EXPECT_EQ(app.toolBars()[0]->windowTitle(), "TARVO KOLT Map Series");
        EXPECT_EQ(app.toolBars()[0]->actions().size(), 5);
        EXPECT_TRUE(window.findChild<QToolBar*>("Kolt_Front_End.TARVO_KOLT_MapSeriesBar"));
        window.detach();
        app.shutdown();
    }
    EXPECT_TRUE(ui.unanswered().empty());
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// What a user does on the sample without its book: Create Map Book on the toolbar, the
// wizard's frame, layer and field, clipping and neighbour labels, Finish; then a double
// click on a page shows it on the layout. The wizard comes from the extension's library, so
// it is driven through its controls' names and signals, as a user's clicks reach it.
TEST(WindowWithExtensions, TheWizardMakesTheSamplesBookAndAPageShowsOnTheLayout) {
    host::output::install();
    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    // The false argument leaves the book out of the sample, so the tree holds only its root until
    // the wizard has run.
    std::string path = plotvane::sample::buildSample(folder.path(), false);
    HostApplication app;
    plotvane::MainWindow window(app);
    app.startup();
    window.attach();
    app.openDocument(path);
    window.documentReplaced();
    if (!app.application()->findExtensionByName("TARVO_KOLT_MapBook")) {
        window.detach();
        app.shutdown();
        GTEST_SKIP() << "the map book extension is not built";
    }
    window.resize(1000, 800);
    window.show();
    auto* tree = dynamic_cast<host::forms::KeyedTree*>(app.contentsTabs()->widget(1));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->count(), 1);

    // The answer is queued before the action is triggered, because the wizard is modal and
    // triggering does not return until it has closed. The handler returns a value, so it can use
    // only EXPECT checks directly; ASSERT needs a void function such as choose.
    ui.answerModal([](QWidget* wizard) {
        EXPECT_EQ(wizard->windowTitle(), "Map Sheet Wizard");
        auto combo = [&](const char* name) { return wizard->findChild<QComboBox*>(name); };
        // setCurrentIndex does not raise activated, which Qt keeps for a user's choice, so the
        // signal is emitted by hand for the wizard to react. A missing entry ends only this
        // helper, and the handler goes on.
        auto choose = [&](const char* name, const char* text) {
            QComboBox* c = combo(name);
            int at = c->findText(text);
            ASSERT_GE(at, 0) << text;
            c->setCurrentIndex(at);
            emit c->activated(at);
        };
        auto button = [&](const char* name) { return wizard->findChild<QPushButton*>(name); };
        choose("cmbDetailFrame", plotvane::sample::DetailFrameName);
        choose("cmbIndexLayer", plotvane::sample::GridLayer);
        choose("cmbIndexField", plotvane::sample::IndexField);
        // Two clicks lead to the last page, where the same button reads Finish; the third click,
        // after the options are ticked, closes the wizard.
        button("cmdNext")->click();
        button("cmdNext")->click();
        EXPECT_EQ(button("cmdNext")->text(), "Finish");
        wizard->findChild<QCheckBox*>("chkOptions(1)")->click();
        wizard->findChild<QCheckBox*>("chkOptions(2)")->click();
        EXPECT_TRUE(button("cmdLabelProps")->isEnabled());
        button("cmdNext")->click();
        EXPECT_TRUE(wizard->isHidden());
        return -1;
    });
    // Toolbar actions are searched by their visible text here, so a changed caption shows up as a
    // failed check and not as a crash.
    QAction* create = nullptr;
    for (QAction* a : app.toolBars()[0]->actions())
        if (a->text() == "Create Map Book")
            create = a;
    ASSERT_TRUE(create);
    create->trigger();

    // Two nodes stand above the pages, the book and its series. With 3 columns and 2 rows, for
    // example, the count would be 2 + 6 = 8, and the pages start at node 3.
    ASSERT_EQ(tree->count(), 2 + plotvane::sample::TileColumns * plotvane::sample::TileRows);
    EXPECT_EQ(tree->node(2).text(), "Map Series");
    EXPECT_EQ(tree->node(3).text(), "1 - A1");
    EXPECT_EQ(tree->node(4).text(), "2 - A2");

    // A double click on B2's text: the detail frame shows that tile on the layout.
    app.contentsTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    // Pages are found by key, here the page name B2 with a leading a, and not by the numbered text
    // shown in the tree.
    auto node = tree->node("aB2");
    tree->doubleClick(tree->pointOn(node, 120));
    auto doc = app.document();
    EXPECT_TRUE(host::com::sameObject(doc->activeView().get(),
                                      doc->pageLayout().as<IHostActiveView>().get()));
    auto frame = doc->focusMap();
    ComPtr<IHostLayer> grid;
    for (int i = 0; i < frame->layerCount(); ++i)
        if (frame->layer(i)->name() == plotvane::sample::GridLayer)
            grid = frame->layer(i);
    ASSERT_TRUE(grid);
    auto filter = host::geodatabase::createQueryFilter();
    // Finds the grid feature of the same page, so the expected place comes from the data and not
    // from fixed coordinates.
    filter->setWhereClause("PageName = 'B2'");
    auto tile = grid.as<IFeatureLayer>()->search(filter, false)->nextFeature();
    ASSERT_TRUE(tile);
    auto box = tile->shape()->envelope();
    auto shown = frame.as<IHostActiveView>()->extent();
    // Only the centres are compared: a view widens the extent it is given to fit its own
    // proportions, so the widths may differ from the tile's.
    EXPECT_NEAR((shown->xMin() + shown->xMax()) / 2, (box->xMin() + box->xMax()) / 2, 1e-6);
    EXPECT_NEAR((shown->yMin() + shown->yMax()) / 2, (box->yMin() + box->yMax()) / 2, 1e-6);
    EXPECT_TRUE(frame->clipGeometry());

    window.detach();
    app.shutdown();
    EXPECT_TRUE(ui.unanswered().empty());
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// What the program saves it opens again: a multipoint kept as an element's custom property
// and a data frame shown by a frame element inside a group.
TEST_F(WindowTest, AMultipointAndAFrameInsideAGroupSurviveSaveAndReopen) {
    using namespace host::carto;
    // Builds a frame and a marker, nests both in one group, and gives the marker a multipoint as
    // its custom property, so a single save covers both cases.
    auto inset = HostDataFrame::create();
    inset->setName("Inset");
    auto frameElement = HostDataFrameElement::create(inset);
    frameElement->setGeometry(host::testing::DocumentBuilder::rectangle(0.5, 0.5, 2.5, 2.5));
    auto marker = HostMarkerElement::create();
    marker->setGeometry(host::geometry::newPoint(1, 1));
    auto points = host::geometry::fromWkt("MULTIPOINT (1 2, 3 4, 5 6)");
    marker.as<IHostElementProperties>()->setCustomProperty(
        host::com::Variant(points.as<IUnknown>().get()));
    auto group = HostGroupElement::create();
    group.as<IHostGroupElement>()->addElement(frameElement);
    group.as<IHostGroupElement>()->addElement(marker);
    app->document()->pageLayout().as<IHostGraphicsContainer>()->addElement(group, 0);

    ASSERT_TRUE(window->fileSave());
    // Reopening builds a new document, so everything below is fetched again from app. Only points
    // is kept from before, as the value to compare with.
    app->openDocument(path);
    window->documentReplaced();
    QApplication::processEvents();

    auto back = app->document()->pageLayout().as<IHostGraphicsContainer>()->elements().back();
    auto members = back.as<IHostGroupElement>();
    ASSERT_TRUE(members);
    ASSERT_EQ(members->elementCount(), 2);
    // The group must keep the order in which members were added: the frame at 0, the marker at 1.
    auto frame = members->element(0).as<IHostDataFrameElement>()->dataFrame();
    EXPECT_EQ(frame->name(), "Inset");
    auto maps = app->document()->maps();
    bool listed = false;
    // Compares identity, not names: the frame inside the group must be the very object in the
    // document's list of maps, not a second copy called Inset.
    for (int i = 0; i < maps->count(); ++i)
        listed = listed || host::com::sameObject(maps->item(i).get(), frame.get());
    EXPECT_TRUE(listed);
    auto custom = members->element(1).as<IHostElementProperties>()->customProperty();
    // The loaded multipoint is a different object, so the two are compared by their text form.
    EXPECT_EQ(host::geometry::toWkt(custom.toUnknown().as<IHostGeometry>().get()),
              host::geometry::toWkt(points.get()));
}
TEST_F(WindowTest, PageSetupChoosesThePrinterItsPaperAndOrientation) {
    auto application = app->application();
    auto output = application.as<IHostApplicationOutput>();
    plotvane::installCurrentPrinter(*app);
    ASSERT_TRUE(output->printer());
    // The call returns while the dialog is open, which lets the test find it under the window and
    // work its controls directly.
    application->showDialog(8, host::com::Variant(true));
    ASSERT_TRUE(application->isDialogVisible(8));
    auto* dialog = window->findChild<QDialog*>("pageSetup");
    ASSERT_TRUE(dialog);
    auto* printers = dialog->findChild<QComboBox*>("printer");
    std::vector<std::string> listed;
    for (int i = 0; i < printers->count(); ++i)
        listed.push_back(printers->itemText(i).toStdString());
    EXPECT_EQ(listed, host::output::printerChoices());
    printers->setCurrentText(host::output::FilePrinterName);
    dialog->findChild<QComboBox*>("paper")->setCurrentText("A4");
    // The orientation buttons are told apart by their text, so the loop visits each radio button
    // in the dialog.
    auto radios = dialog->findChildren<QRadioButton*>();
    for (auto* r : radios)
        if (r->text() == "Landscape")
            r->setChecked(true);
    // OK both applies the choices and closes the dialog; the printer is read again afterwards
    // because another one was chosen.
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(application->isDialogVisible(8));
    auto printer = output->printer();
    EXPECT_EQ(printer->name(), host::output::FilePrinterName);
    EXPECT_EQ(printer->paper()->name(), "A4");
    EXPECT_EQ(printer->paper()->orientation(), 2);
    // A4 is 210 by 297 mm. Landscape makes the long side the width, and 297 / 25.4 gives about
    // 11.69 inches.
    EXPECT_NEAR(printer->paper()->querySize().width, 297 / 25.4, 1e-9);
    EXPECT_EQ(app->document()->pageLayout()->page()->orientation(), 2);
    // Kept for the next start.
    EXPECT_EQ(host::output::currentPrinter()->name(), host::output::FilePrinterName);
}

// The second call must leave alone both a changed value and a deleted one. LastExporter stays PNG,
// and WorkingDirectory stays absent instead of being filled in again.
TEST(StartupSettings, TheExportChoicesAreMadeOnceAndNeverOverwritten) {
    host::registry::testing::TemporaryStore store(false);
    const char* key = "Software\\VEXO\\Export\\ExportDlg";
    plotvane::prepareExportSettings();
    // Full access is asked for because the test writes and deletes through this key; the later
    // open only reads.
    auto made = host::registry::Key::open(HKEY_CURRENT_USER, key, KEY_ALL_ACCESS);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->text("LastExporter"), "PDF");
    EXPECT_EQ(made->text("WorkingDirectory"), QDir::homePath().toStdString());
    EXPECT_EQ(made->setText("LastExporter", "PNG"), ERROR_SUCCESS);
    made->deleteValue("WorkingDirectory");
    plotvane::prepareExportSettings();
    auto again = host::registry::Key::open(HKEY_CURRENT_USER, key);
    EXPECT_EQ(again->text("LastExporter"), "PNG");
    EXPECT_FALSE(again->text("WorkingDirectory"));
}

