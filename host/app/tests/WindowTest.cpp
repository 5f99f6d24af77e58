// The main window driven by code on the offscreen platform, over the sample document.
#include "LayersTab.h"
#include "MainWindow.h"
#include "ViewWidget.h"

#include "host/app/sample/SampleBuilder.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/framework/Framework.h"
#include "host/framework/HostApplication.h"
#include "host/framework/ScriptedUi.h"
#include "host/output/Install.h"
#include "host/registry/testing/TemporaryStore.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QToolBar>

#include <gtest/gtest.h>

using host::ComPtr;
using host::framework::HostApplication;

namespace {

std::vector<std::string>& toolLog() {
    static std::vector<std::string> l;
    return l;
}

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
    void onMouseDown(int b, int, int x, int y) override {
        toolLog().push_back("down " + std::to_string(b) + " " + std::to_string(x) + " " +
                            std::to_string(y));
    }
    void onMouseMove(int, int, int, int) override {}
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

class WindowTest : public ::testing::Test {
protected:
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
    void TearDown() override {
        window->detach();
        app->shutdown();
        window.reset();
        app.reset();
        EXPECT_TRUE(ui.unanswered().empty());
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    }
    static void click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    QAction* action(const char* name) { return window->findChild<QAction*>(name); }

    // The window alone: no library the build registered is loaded.
    host::registry::testing::TemporaryStore store{false};
    host::testing::ScriptedUi ui;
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
    ASSERT_EQ(top->childCount(), 4);
    EXPECT_EQ(top->child(0)->text(0), "Map Grid"); // top of the drawing order first
    EXPECT_EQ(top->child(1)->text(0), "Route");
    auto* parcels = top->child(3);
    EXPECT_EQ(parcels->text(0), "Parcels");
    EXPECT_EQ(parcels->checkState(0), Qt::Checked);
    parcels->setCheckState(0, Qt::Unchecked);
    auto frame = app->document()->focusMap();
    EXPECT_FALSE(frame->layer(3)->visible());
    EXPECT_TRUE(frame->layer(2)->visible());

    // A layer a command adds shows once the list follows the map.
    auto added = host::carto::HostFeatureLayer::create();
    added->setFeatureClass(frame->layer(1).as<IFeatureLayer>()->featureClass());
    added.as<IHostLayer>()->setName("Added");
    frame->addLayer(added.as<IHostLayer>());
    layers->follow();
    ASSERT_EQ(layers->topLevelItem(0)->childCount(), 5);
    EXPECT_EQ(layers->topLevelItem(0)->child(0)->text(0), "Added");
    EXPECT_EQ(layers->topLevelItem(0)->child(4)->checkState(0), Qt::Unchecked);
}

TEST_F(WindowTest, ViewSwitchShowsTheDataViewAndItsZoomChangesTheExtent) {
    auto doc = app->document();
    EXPECT_TRUE(window->view()->layoutActive());
    action("dataView")->trigger();
    EXPECT_FALSE(window->view()->layoutActive());
    EXPECT_TRUE(host::com::sameObject(doc->activeView().get(),
                                      doc->focusMap().as<IHostActiveView>().get()));
    auto before = doc->focusMap().as<IHostActiveView>()->extent();
    action("zoomIn")->trigger();
    click(window->view(), window->view()->rect().center());
    auto after = doc->focusMap().as<IHostActiveView>()->extent();
    EXPECT_NEAR(after->width(), before->width() / 2, before->width() * 0.01);
    action("fullExtent")->trigger();
    EXPECT_GE(doc->focusMap().as<IHostActiveView>()->extent()->width(), before->width() * 0.9);
    action("layoutView")->trigger();
    EXPECT_TRUE(window->view()->layoutActive());
}

TEST_F(WindowTest, SelectingOnTheLayoutPicksTheElementUnderThePointer) {
    auto layout = app->document()->pageLayout();
    auto* view = window->view();
    // The middle of the page lies inside the detail frame.
    click(view, view->rect().center());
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
    click(view, QPoint(40, 30), Qt::RightButton);
    EXPECT_EQ(toolLog(), (std::vector<std::string>{"down 2 40 30", "up 2"}));
    EXPECT_EQ(app->document()->pageLayout().as<IHostGraphicsSelection>()->selectedCount(), 0);
    // Choosing a host tool hands the view back.
    action("selectElements")->trigger();
    EXPECT_FALSE(app->currentTool());
}

// The libraries the build registered, as the program starts them.
TEST(WindowWithExtensions, RegisteredToolbarsAndContentsTabsJoinTheWindow) {
    host::output::install();
    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    std::string path = plotvane::sample::buildSample(folder.path());
    HostApplication app;
    {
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
        auto* tabs = app.contentsTabs();
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), "Layers");
        EXPECT_EQ(tabs->tabText(1), "KOLT Map Book");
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
