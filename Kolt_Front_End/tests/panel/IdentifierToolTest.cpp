// The identifier frame tool: picked from the toolbar, it asks for the kind of frame and
// builds an overview frame of the index layer in the rectangle dragged on the layout.
#include "Kolt_Front_End/tests/FrontEndFixture.h"

#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/panel/frmPageIdentifier.h"
#include "host/framework/QtUiService.h"
#include "host/framework/ShapeTracker.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

namespace kolt::testing {
namespace {

using host::ComPtr;

// Both ways of picking leave the host's current tool in tool_. The tests then press it directly
// through Tool(), and the scripted tracker supplies the rectangle that a user would drag.
class IdentifierToolTest : public MapBookTest {
protected:
    // A click on the tool's button, answering its dialog: Local, Global, or the close box.
    void Pick(const std::string& choice) {
        // The answer is queued before the button is triggered, since the dialog runs inside that
        // call. Returning -1 stands for the close box and 0 for a dialog that OK has finished;
        // index 0 is Local and index 1 is Global.
        ui.answerModal([choice](QWidget* w) {
            auto* dialog = dynamic_cast<frmPageIdentifier*>(w);
            EXPECT_TRUE(dialog);
            EXPECT_TRUE(dialog->optIdentifier[0]->isChecked()) << "the load chooses Local";
            if (choice == "close")
                return -1;
            dialog->optIdentifier[choice == "Global" ? 1 : 0]->setChecked(true);
            dialog->cmdOK->click();
            return 0;
        });
        host->commandAction("Kolt_Front_End.PageIdentifier")->trigger();
        auto current = host->application()->currentTool();
        EXPECT_TRUE(current) << "the picked tool is current";
        if (current)
            tool_ = current.as<ITool>();
    }
    // The same click with the program's own dialog service: the user answers the real,
    // modal dialog once the service shows it, with OK or with the window's close box.
    void PickInRealDialog(const std::string& option, bool closeBox) {
        host::framework::QtUiService real;
        bool answered = false;
        // The trigger below doesn't return while the modal dialog is open, so the answer has to
        // come from inside the dialog's event loop. The timer looks for the dialog every 10 ms and
        // stops once it has answered.
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = dynamic_cast<frmPageIdentifier*>(w);
                // The form can already be a top-level widget before it is shown. Answering it then
                // would miss the modal phase, and its window handle might not exist yet.
                if (!dialog || !dialog->isVisible())
                    continue;
                // The option is set in the close-box case as well, so a test can show that closing
                // discards a choice already made.
                dialog->optIdentifier[option == "Global" ? 1 : 0]->setChecked(true);
                if (closeBox)
                    dialog->windowHandle()->close(); // what the window system's close sends
                else
                    dialog->cmdOK->click();
                answered = true;
                user.stop();
            }
        });
        user.start();
        host->commandAction("Kolt_Front_End.PageIdentifier")->trigger();
        EXPECT_TRUE(answered) << "the dialog was shown";
        auto current = host->application()->currentTool();
        ASSERT_TRUE(current) << "the picked tool is current";
        tool_ = current.as<ITool>();
    }
    // The tool the host made, as its last pick found it.
    ComPtr<ITool> Tool() const { return tool_; }
    // Identifier frames are known by their first layer's name and not by their own, so Local and
    // Global ones are both found. The layer count is checked first because an empty frame has no
    // layer 0.
    std::vector<ComPtr<IHostElement>> FrameElements() const {
        std::vector<ComPtr<IHostElement>> out;
        for (auto& e : document()->pageLayout().as<IHostGraphicsContainer>()->elements())
            if (auto f = e.as<IHostDataFrameElement>()) {
                auto frame = f->dataFrame();
                if (frame->layerCount() > 0 && frame->layer(0)->name() == "Identifier Layer")
                    out.push_back(e);
            }
        return out;
    }
    host::framework::ScriptedTracker tracker;
    ComPtr<ITool> tool_;
};

TEST_F(IdentifierToolTest, DraggingPlacesAFrameOfTheIndexLayerThatDrawingHighlights) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    ui.clear();
    Pick("Global");
    ASSERT_TRUE(Tool());
    // Page inches, handed to the tool at its next press in place of a real drag. The element
    // placed must have just these bounds, whatever mouse position is passed.
    tracker.answer(host::carto::Box{6, 0.5, 8, 2.5});
    Tool()->onMouseDown(2, 0, 10, 10); // any button

    auto placed = FrameElements();
    ASSERT_EQ(placed.size(), 1u);
    auto env = placed[0]->geometry()->envelope();
    EXPECT_DOUBLE_EQ(env->xMin(), 6);
    EXPECT_DOUBLE_EQ(env->yMax(), 2.5);
    auto frame = placed[0].as<IHostDataFrameElement>()->dataFrame();
    EXPECT_EQ(frame->name(), "Global Indicator");
    ASSERT_EQ(frame->layerCount(), 1);
    auto layer = frame->layer(0);
    EXPECT_EQ(layer->name(), "Identifier Layer");
    auto index = detail()->layer(0).as<IFeatureLayer>();
    // Compares object identity: the new layer must share the feature class of the index layer, not
    // hold another that merely looks the same.
    EXPECT_TRUE(host::com::sameObject(layer.as<IFeatureLayer>()->featureClass().get(),
                                      index->featureClass().get()))
        << "the index layer's own class";
    auto renderer = layer.as<IHostFeatureLayerDisplay>()->renderer().as<IHostSimpleRenderer>();
    auto fill = renderer->symbol().as<IHostFillSymbol>();
    // Tiles have an outline but no fill, so only the selected tile, drawn with the grey selection
    // symbol, stands out in the overview.
    EXPECT_TRUE(fill->color()->nullColor());
    EXPECT_DOUBLE_EQ(fill->outline()->width(), 1.0);
    auto selection = layer.as<IHostFeatureSelection>();
    EXPECT_TRUE(selection->useSelectionSymbol());
    auto grey = selection->selectionSymbol().as<IHostFillSymbol>()->color().as<IHostRgbColor>();
    EXPECT_EQ(grey->red(), 180);
    EXPECT_FALSE(host->application()->currentTool()) << "one frame, then the tool is off";

    // Drawing a page is what selects its tile in the identifier layer; before that the frame has
    // just been placed.
    ViewPage(host->application(), firstSeries().get(), 1);
    EXPECT_EQ(selection->selectedIds().size(), 1u) << "the page's tile is highlighted";
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(IdentifierToolTest, TheCloseBoxOrNoClickGivesALocalFrame) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    ui.clear();
    Pick("close");
    ASSERT_TRUE(Tool());
    tracker.answer(host::carto::Box{6, 0.5, 8, 2.5});
    Tool()->onMouseDown(1, 0, 10, 10);
    // A fresh tool object (made by class) asks first when pressed without a click.
    auto fresh = host::com::createByProgId<ICommand>("Kolt_Front_End.PageIdentifier");
    // The new object needs the application before it is pressed. It was never clicked, so the
    // press itself opens the dialog, and the answer must be queued before that.
    fresh->onCreate(host->application());
    ui.answerModal([](QWidget* w) {
        dynamic_cast<frmPageIdentifier*>(w)->cmdOK->click();
        return 0;
    });
    tracker.answer(host::carto::Box{1, 0.5, 2, 1.5});
    fresh.as<ITool>()->onMouseDown(1, 0, 10, 10);
    auto placed = FrameElements();
    ASSERT_EQ(placed.size(), 2u);
    for (auto& e : placed)
        EXPECT_EQ(e.as<IHostDataFrameElement>()->dataFrame()->name(), "Local Indicator");
    // Drawing a page refreshes both: each highlights the page's tile.
    ViewPage(host->application(), firstSeries().get(), 2);
    // Two frames are now on the layout, and one drawing has to update both, with a single tile
    // selected in each.
    for (auto& e : placed) {
        auto frame = e.as<IHostDataFrameElement>()->dataFrame();
        EXPECT_EQ(frame->layer(0).as<IHostFeatureSelection>()->selectedIds().size(), 1u);
    }
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(IdentifierToolTest, TheRealDialogGivesTheChoiceOnOkAndLocalOnTheCloseBox) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    ui.clear();
    // The middle row is the telling one: Global is selected, but the close box gives a Local
    // frame, so only OK passes the choice on.
    struct Case {
        const char* option;
        bool closeBox;
        const char* frame;
    } cases[] = {
        {"Global", false, "Global Indicator"},
        {"Global", true, "Local Indicator"},
        {"Local", false, "Local Indicator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.closeBox ? " + close box" : " + OK"));
        PickInRealDialog(c.option, c.closeBox);
        ASSERT_TRUE(Tool());
        tracker.answer(host::carto::Box{6, 0.5, 8, 2.5});
        Tool()->onMouseDown(1, 0, 10, 10);
        auto placed = FrameElements();
        ASSERT_FALSE(placed.empty());
        // Frames from earlier rounds stay on the layout, so the last element is the one this round
        // placed.
        EXPECT_EQ(placed.back().as<IHostDataFrameElement>()->dataFrame()->name(), c.frame);
    }
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(IdentifierToolTest, AGlobalFrameShowsTheWholeIndexLayerWhateverItsShape) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    ui.clear();
    auto tiles = detail()->layer(0)->extent(); // 300 x 100 m
    // Page inches: square, wide, tall.
    const host::carto::Box rectangles[] = {{6, 0.5, 8, 2.5}, {1, 0.5, 7, 1.5}, {7, 0.5, 7.5, 3}};
    for (const auto& r : rectangles) {
        SCOPED_TRACE(std::to_string(r.width()) + " x " + std::to_string(r.height()));
        Pick("Global");
        ASSERT_TRUE(Tool());
        tracker.answer(r);
        Tool()->onMouseDown(1, 0, 10, 10);
        auto frame = FrameElements().back().as<IHostDataFrameElement>()->dataFrame();
        ViewPage(host->application(), firstSeries().get(), 0);
        auto shown = frame.as<IHostActiveView>()->extent();
        // The shown extent may be larger than the layer but not smaller; the small tolerance only
        // absorbs rounding.
        EXPECT_LE(shown->xMin(), tiles->xMin() + 1e-6);
        EXPECT_LE(shown->yMin(), tiles->yMin() + 1e-6);
        EXPECT_GE(shown->xMax(), tiles->xMax() - 1e-6);
        EXPECT_GE(shown->yMax(), tiles->yMax() - 1e-6);
    }
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(IdentifierToolTest, WithoutASeriesOrARectangleNothingIsPlaced) {
    StartHost();
    Pick("Local");
    ASSERT_TRUE(Tool());
    tracker.answer(host::carto::Box{6, 0.5, 8, 2.5});
    Tool()->onMouseDown(1, 0, 10, 10);
    // The tool tracks the rectangle before it looks for a series, so the message comes after one
    // completed drag.
    EXPECT_EQ(tracker.calls(), 1) << "the drag comes first";
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"You need to create a Map Series before adding a Page "
                                       "Identifier!!!"});
    StoreAndReopen({SeriesSetup{}});
    ui.clear();
    // Both x values are 6, so the rectangle has no width and the user is asked to drag again. The
    // Escape that follows adds no message, which is why only two are expected for the three
    // presses.
    tracker.answer(host::carto::Box{6, 0.5, 6, 2.5});
    Tool()->onMouseDown(1, 0, 10, 10);
    tracker.answer(std::nullopt); // Escape
    Tool()->onMouseDown(1, 0, 10, 10);
    // The series still looks for its data frame under the old name, so a good rectangle now ends
    // in the message about the missing map and places nothing.
    detail()->setName("Renamed");
    tracker.answer(host::carto::Box{6, 0.5, 8, 2.5});
    Tool()->onMouseDown(1, 0, 10, 10);
    EXPECT_TRUE(FrameElements().empty());
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{
                  "Drag a rectangle on the page layout to place the identifier frame.",
                  "Could not find map in PageIdentifier_OnMouseDown routine!!!"}));
    EXPECT_NE(Tool()->cursor(), 0);
    // Asking twice must give the same cursor, so repeated queries by the host don't produce a new
    // one each time.
    EXPECT_EQ(Tool()->cursor(), Tool()->cursor());
}

} // namespace
} // namespace kolt::testing
