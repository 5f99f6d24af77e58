// The grid wizard driven as a user would: loading, the number boxes, validation, the
// extent buttons, the location of a new layer, Finish, and the command and the modeless
// opening around it.
#include "Kolt_Front_End/generators/grid/clsMapGridButton.h"
#include "Kolt_Front_End/generators/grid/frmGridSettings.h"
#include "Kolt_Front_End/tests/GeneratorFixture.h"
#include "host/com/Bstr.h"
#include "host/framework/CatalogDialog.h"
#include "host/framework/QtUiService.h"
#include "host/framework/codes.h"
#include "host/geometry/Geometry.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kolt::testing {
namespace {

using host::ComPtr;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;
namespace fw = host::framework;
namespace fs = std::filesystem;

// The wizard's message about unknown units holds this line break, and it is compared whole.
const std::string CRLF = "\r\n";

class GridWizardTest : public GeneratorTest {
protected:
    std::unique_ptr<frmGridSettings> Load() {
        auto wizard = std::make_unique<frmGridSettings>();
        // The application has to be set before Load, which fills the lists and the extent boxes
        // from its map.
        wizard->m_Application = app;
        wizard->Load();
        return wizard;
    }
    // Sends one key press for each character, so the box's own key handling decides what is let
    // in. setText would go round that handling. The key code is 0 because the text of the event
    // carries the character, and sendEvent returns after the press has been handled.
    static void Type(QLineEdit* box, const QString& keys) {
        for (QChar c : keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }
    // Red text is how the wizard marks a coordinate, so the tests read the colour from the palette
    // of the box.
    static bool Red(QLineEdit* box) {
        return box->palette().color(QPalette::Text) == QColor(255, 0, 0);
    }
    static std::vector<std::string> Entries(QComboBox* list) {
        std::vector<std::string> r;
        for (int i = 0; i < list->count(); ++i)
            r.push_back(list->itemText(i).toStdString());
        return r;
    }
    static void Choose(QComboBox* list, const char* text) {
        // findText gives -1 for a text that is not in the list, and that index clears the
        // selection. A misspelt entry therefore shows up as nothing chosen and not as an error
        // here.
        list->setCurrentIndex(list->findText(text));
    }
    static std::vector<std::string> Extent(frmGridSettings& w) {
        return {w.txtStartCoordX->text().toStdString(), w.txtStartCoordY->text().toStdString(),
                w.txtEndCoordX->text().toStdString(), w.txtEndCoordY->text().toStdString()};
    }
};

TEST_F(GridWizardTest, LoadsOnItsFirstStepWithTheCurrentExtentInRed) {
    gridLayer("Zeta");
    gridLayer("alpha");
    builder.addLines(frame, "data", "Streets", {{{0, 0}, {10, 10}}});
    auto w = Load();
    EXPECT_TRUE(ui.calls().empty()) << ui.calls()[0].text;
    EXPECT_EQ(w->windowTitle(), "Grid Generator Wizard");
    EXPECT_TRUE(w->fraDestinationFeatureClass->isVisibleTo(w.get()));
    EXPECT_FALSE(w->fraAttributes->isVisibleTo(w.get()));
    // Letter case is ignored in the order, or Zeta would come before alpha. Streets is missing
    // because it is not a polygon layer.
    EXPECT_EQ(Entries(w->cmbPolygonLayers), (std::vector<std::string>{"<Not Set>", "alpha", "Zeta"}));
    // Nothing is selected at first, not even the Not Set entry, which is why Next is disabled
    // below.
    EXPECT_EQ(w->cmbPolygonLayers->currentIndex(), -1);
    EXPECT_EQ(w->lstRequiredDataLayers->count(), 3) << "every feature layer, lines too";
    EXPECT_FALSE(w->cmdBack->isEnabled());
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_EQ(w->lblExampleID->text(), "A3");
    EXPECT_EQ(w->lblCurrFrameName->text(), "Detail");
    EXPECT_EQ(w->cmbGridSizeUnits->currentText(), "Inches");
    EXPECT_EQ(w->txtManualMapScale->text(), "0");
    auto shown = frame.as<IHostActiveView>();
    // The layout is active: the extent is what the frame element shows.
    EXPECT_EQ(w->txtStartCoordX->text().toStdString().find(','), std::string::npos);
    EXPECT_TRUE(Red(w->txtStartCoordX) && Red(w->txtEndCoordY));
    EXPECT_FALSE(w->txtStartCoordX->text().isEmpty());

    // A layer enables Next; going on shows the field roles.
    Choose(w->cmbPolygonLayers, "alpha");
    EXPECT_TRUE(w->cmdNext->isEnabled());
    w->cmdNext->click();
    EXPECT_EQ(w->m_CurrentStep, 1);
    // The optional roles start with an entry for no field and offer the numeric fields. The
    // identifier list has no such entry, because the wizard does not go on without an identifier
    // field.
    EXPECT_EQ(Entries(w->cmbFieldRowNum),
              (std::vector<std::string>{"<None>", "COL_NUM", "PLOTSCALE", "ROW_NUM"}));
    EXPECT_EQ(Entries(w->cmbFieldID), (std::vector<std::string>{"GRID_ID"}));
    EXPECT_FALSE(w->cmdNext->isEnabled()) << "no identifier field chosen";
    Choose(w->cmbFieldID, "GRID_ID");
    EXPECT_TRUE(w->cmdNext->isEnabled());
    Choose(w->cmbFieldRowNum, "ROW_NUM");
    Choose(w->cmbFieldColNum, "ROW_NUM");
    EXPECT_FALSE(w->cmdNext->isEnabled()) << "one field in two roles";
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(GridWizardTest, NumberBoxesTakeDigitsAndOnePoint) {
    gridLayer("Grid");
    auto w = Load();
    auto* box = w->txtManualMapScale;
    // The box starts out holding 0, which would otherwise stand in front of the typed keys.
    box->clear();
    Type(box, "-,");
    EXPECT_EQ(box->text(), "");
    // A lone point is let in as a possible start of a number, but it cannot be read as one yet.
    // Working out the state of the buttons then reports it, which is the one box counted here.
    Type(box, ".");
    EXPECT_EQ(box->text(), ".");
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].title, "SetControlsState 0");
    EXPECT_EQ(ui.calls()[0].icon, host::ui::Icon::Exclamation);
    // The 5 is taken and the second point is dropped, which leaves .5.
    Type(box, "5.");
    EXPECT_EQ(box->text(), ".5");
    // With everything selected the new point would replace the whole text, yet it is refused
    // because the old text is what gets searched for a point.
    box->selectAll();
    Type(box, ".");
    EXPECT_EQ(box->text(), ".5") << "the point already there counts, selected or not";
    Type(box, "12");
    // The count is still one, so neither the refused keys nor the later digits opened another box.
    EXPECT_EQ(ui.calls().size(), 1u);
}

TEST_F(GridWizardTest, ValidExtentBoundsTheCorners) {
    datasetGridLayer("Grid", 0, 0, 1000, 1000);
    auto w = Load();
    Choose(w->cmbPolygonLayers, "Grid");
    w->cmdNext->click();
    Choose(w->cmbFieldID, "GRID_ID");
    w->cmdNext->click();
    ASSERT_EQ(w->m_CurrentStep, 2);
    EXPECT_TRUE(w->cmdDatasetExtentLL->isEnabled());
    w->cmdDatasetExtentLL->click();
    // The lower corner is that of the valid extent, and the upper one lies 100 short of it: 1000 -
    // 100 = 900 in both directions.
    EXPECT_EQ(Extent(*w), (std::vector<std::string>{"0.00", "0.00", "900.00", "900.00"}));
    // The scale starts at 0, so Next needs this value as well as good corners.
    w->txtManualMapScale->setText("1000");
    EXPECT_TRUE(w->cmdNext->isEnabled());
    w->txtEndCoordX->setText("1000"); // on the boundary
    EXPECT_TRUE(w->cmdNext->isEnabled());
    w->txtEndCoordX->setText("0"); // equal to the start
    // The end has to be greater than the start, so equal values are refused. The end box alone
    // turns red, although either value could be the wrong one.
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_TRUE(Red(w->txtEndCoordX));
    EXPECT_FALSE(Red(w->txtStartCoordX));
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(GridWizardTest, FClassExtentGroupsDigitsAndKeepsTheSign) {
    datasetGridLayer("Grid", -500000, -500000, 2000000, 2000000);
    auto w = Load();
    // No layer is chosen yet, so what the boxes show now is kept and compared with the result of
    // the same click once a layer is set.
    w->cmdDatasetExtentLL->click();
    auto before = Extent(*w);
    Choose(w->cmbPolygonLayers, "Grid");
    w->cmdDatasetExtentLL->click();
    EXPECT_EQ(Extent(*w), (std::vector<std::string>{"-500,000.00", "-500,000.00", "1,999,900.00",
                                                    "1,999,900.00"}));
    EXPECT_NE(Extent(*w), before);
    // A layer that went away: the failure in a box, the boxes as they were.
    frame->deleteLayer(frame->layer(0));
    auto shown = Extent(*w);
    ui.clear();
    w->cmdDatasetExtentLL->click();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("cmdDatasetExtentLL_Click - Error in routine: "
                                     "FindFeatureLayerByName",
                                     0),
              0u)
        << ui.messages()[0];
    // The boxes keep their texts, so a failed search must not leave some corners new and others
    // old.
    EXPECT_EQ(Extent(*w), shown);
}

TEST_F(GridWizardTest, ANewLayerSkipsTheFieldRolesOnTheWayForward) {
    auto w = Load();
    w->optLayerSource[1]->click();
    EXPECT_FALSE(w->cmdNext->isEnabled());
    // The answer is queued before the click, because the dialog opens and returns inside it.
    ui.answerCatalog(host::ui::CatalogChoice{fw::folderObject(folder.path()), "grid"});
    w->cmdSetNewGridLayer->click();
    // The name was typed without an ending, and the wizard adds .shp to it.
    EXPECT_EQ(w->txtNewGridLayer->text().toStdString(), folder.file("grid.shp"));
    EXPECT_EQ(w->m_NewLayerType, 0);
    EXPECT_TRUE(w->cmdNext->isEnabled());
    w->cmdNext->click();
    // Going forward, step 1 is skipped because the fields of a new layer are already settled. Back
    // does not skip it, so the user can look at them.
    EXPECT_EQ(w->m_CurrentStep, 2);
    w->cmdBack->click();
    EXPECT_EQ(w->m_CurrentStep, 1);
    EXPECT_FALSE(w->cmbFieldID->isEnabled());
    EXPECT_EQ(w->cmbFieldMapScale->currentText(), "PLOTSCALE");
    EXPECT_FALSE(w->cmdNext->isEnabled()) << "three optional lists at position 1";
    w->cmdBack->click();
    w->cmdNext->click();
    // The skip works again from the first step, even though step 1 itself did not let the user go
    // on.
    EXPECT_EQ(w->m_CurrentStep, 2);
}

TEST_F(GridWizardTest, TheLocationDialogSetsThePathOfTheNewLayer) {
    datasetGridLayer("Grid", 0, 0, 1000, 1000);
    auto w = Load();
    struct Case {
        ComPtr<IHostCatalogObject> location;
        std::string typed, box;
        int type;
    };
    auto dataset = fw::featureDatasetObject(folder.file("data.gpkg"), "town");
    // An ending of .shp is kept and not doubled, but the comparison minds letter case, so grid.SHP
    // gets a second ending. For a feature dataset the box shows the GeoPackage path, while the
    // dataset and the layer name are kept in members of the wizard.
    const std::vector<Case> cases{
        {fw::folderObject(folder.path()), "grid.shp", folder.file("grid.shp"), 0},
        {fw::folderObject(folder.path()), "grid.SHP", folder.file("grid.SHP.shp"), 0},
        {dataset, "Index", folder.file("data.gpkg"), 1},
    };
    for (const auto& c : cases) {
        ui.answerCatalog(host::ui::CatalogChoice{c.location, c.typed});
        w->cmdSetNewGridLayer->click();
        EXPECT_EQ(w->txtNewGridLayer->text().toStdString(), c.box);
        EXPECT_EQ(w->m_NewLayerType, c.type);
    }
    // One wizard goes through all the cases, so these members hold what the last one, the dataset,
    // left behind.
    EXPECT_EQ(w->m_NewLayerDataset, "town");
    EXPECT_EQ(w->m_NewLayerName, "Index");
    // Cancel empties the box only.
    ui.answerCatalog(std::nullopt);
    w->cmdSetNewGridLayer->click();
    EXPECT_TRUE(w->txtNewGridLayer->text().isEmpty());
    EXPECT_EQ(w->m_NewLayerName, "Index");
    // A shapefile already there.
    std::ofstream(folder.file("taken.shx")) << "x";
    ui.answerCatalog(host::ui::CatalogChoice{fw::folderObject(folder.path()), "taken"});
    w->cmdSetNewGridLayer->click();
    EXPECT_EQ(ui.calls().back().kind, "catalog refused"); // the filter saw it first
    EXPECT_TRUE(ui.messages().empty());
    // The dialog already refuses the name, so the wizard's own check is reached by setting the
    // path by hand and calling it directly.
    w->txtNewGridLayer->setText(QString::fromStdString(folder.file("taken.shp")));
    w->CheckNewShapefileName();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Shape file name already being used!!!"});
    EXPECT_TRUE(w->txtNewGridLayer->text().isEmpty());
}

TEST_F(GridWizardTest, ExampleIdentifiersFollowTheChosenFormat) {
    auto w = Load();
    struct Case {
        std::function<void()> choose;
        const char* id;
    };
    // The label describes one fixed cell, in the top row and third column of three rows. Counted
    // from the top left it is A3, and from the lower left its row is C. Numbers for the rows turn
    // that into 33, and letters for the columns turn A3 into AC.
    const std::vector<Case> cases{
        {[&] { w->optStartingIDPosition[1]->click(); }, "C3"},
        {[&] { w->optGridIDOrder[1]->click(); }, "3A"},
        {[&] { w->chkBreak->click(); }, "A_3"},
        {[&] { w->optRowIDType[1]->click(); w->optStartingIDPosition[1]->click(); }, "33"},
        {[&] { w->optColIDType[0]->click(); }, "AC"},
    };
    for (const auto& c : cases) {
        // Every case starts from the same format, since the wizard is shared and the earlier
        // choices would otherwise add up. The check box is clicked when it is checked and left
        // alone when not, because a click reverses it.
        w->optStartingIDPosition[0]->click();
        w->optGridIDOrder[0]->click();
        w->optRowIDType[0]->click();
        w->optColIDType[1]->click();
        if (w->chkBreak->isChecked())
            w->chkBreak->click();
        c.choose();
        EXPECT_EQ(w->lblExampleID->text().toStdString(), c.id);
    }
}

TEST_F(GridWizardTest, FinishMakesTheNewLayerAndItsSettings) {
    const std::vector<std::string> fieldNames{"OID", "GRID_ID", "ROW_NUM", "COL_NUM", "PLOTSCALE"};
    // The extent of 100,000,000 leaves room for the corners set below, which reach 10,000,000.
    datasetGridLayer("Existing", 0, 0, 1e8, 1e8);
    struct Case {
        ComPtr<IHostCatalogObject> location;
        std::string typed, alias;
    };
    const std::vector<Case> cases{
        {fw::folderObject(folder.path()), "grid", "grid"},
        {fw::featureDatasetObject(folder.file("data.gpkg"), "town"), "Index", "Index"},
    };
    for (const auto& c : cases) {
        auto w = Load();
        w->optLayerSource[1]->click();
        ui.answerCatalog(host::ui::CatalogChoice{c.location, c.typed});
        w->cmdSetNewGridLayer->click();
        w->cmdNext->click();
        w->txtManualMapScale->setText("10000000");
        // The corners are typed over, as the ones shown at loading belong to the current view and
        // are not meant for this scale.
        for (auto* box : {w->txtStartCoordX, w->txtStartCoordY})
            box->setText("0");
        for (auto* box : {w->txtEndCoordX, w->txtEndCoordY})
            box->setText("10000000");
        w->cmdNext->click();
        w->cmdNext->click();
        ASSERT_EQ(w->m_CurrentStep, 4);
        EXPECT_EQ(w->cmdNext->text(), "Finish");
        w->show();
        w->cmdNext->click();
        // Finish hides the window when it succeeds, so a visible wizard means a failure, and its
        // last message is added to the test output.
        EXPECT_FALSE(w->isVisible()) << (ui.messages().empty() ? "" : ui.messages().back());
        ASSERT_TRUE(w->GridSettings);
        // The new layer has to be at the top of the map and be the very object that the settings
        // write to, not a second layer over the same data.
        auto top = frame->layer(0);
        EXPECT_EQ(top->name(), c.alias);
        ComPtr<IFeatureLayer> destination;
        w->GridSettings->get_DestinationFeatureLayer(destination.put());
        EXPECT_TRUE(host::com::sameObject(destination.get(), top.get()));
        EXPECT_TRUE(drawnAsOutlines(destination)) << c.typed;

        // The generator fills it; the scale reads back exactly.
        w->GridSettings->GenerateGrids2(app.get());
        // A run straight after Finish proves that the class can be written to and has the fields
        // the settings name.
        auto cls = destination->featureClass();
        for (const auto& name : fieldNames) {
            if (name != "OID") {
                EXPECT_GE(cls->findField(name), 0) << name;
            }
        }
        auto values = column(destination, "PLOTSCALE");
        ASSERT_FALSE(values.empty()) << (ui.messages().empty() ? "" : ui.messages().back());
        EXPECT_EQ(values[0].toDouble(), 10000000.0);
    }
    EXPECT_TRUE(fs::exists(folder.file("grid.shp")));
    for (const std::string& path : {folder.file("grid.shp"), folder.file("data.gpkg")}) {
        // The files are also opened by ogrinfo from GDAL, a reader independent of the code that
        // wrote them. It has to be installed where the tests run; a status of 0 means that it
        // could open the file.
        std::string command = "ogrinfo -ro -so '" + path + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << path;
    }
}

TEST_F(GridWizardTest, FinishWithAPlaceNothingCanBeMadeInStaysOnTheLastStep) {
    auto w = Load();
    w->optLayerSource[1]->click();
    ui.answerCatalog(host::ui::CatalogChoice{
        fw::makeCatalogObject("Personal Geodatabase Feature Dataset", folder.file("x.gpkg/ds"),
                              "ds"),
        "grid"});
    w->cmdSetNewGridLayer->click();
    EXPECT_EQ(w->m_NewLayerType, 1);
    w->m_NewLayerType = 2; // any other place
    for (int i = 0; i < 3; ++i)
        w->cmdNext->click();
    w->txtManualMapScale->setText("1000");
    // The step is set by hand, so the next click is Finish whatever step the three clicks above
    // reached.
    w->m_CurrentStep = 4;
    w->cmdNext->click();
    // A failed Finish keeps the last step, so the user can go back and choose another place.
    EXPECT_EQ(w->m_CurrentStep, 4);
    EXPECT_EQ(ui.messages().back(),
              "cmdNext_Click - 4 - Could not create the new output feature class.");
}

class GridCommandTest : public GridWizardTest {
protected:
    ComPtr<clsMapGridButton> Command() {
        auto command = host::com::makeObject<clsMapGridButton>();
        // The command receives the application here, before any click, as the host does when it
        // creates one.
        command->onCreate(app);
        return command;
    }
};

TEST_F(GridCommandTest, ClickRunsTheFinishedWizardAndCancelRunsNothing) {
    auto layer = gridLayer("Grid");
    auto command = Command();
    ui.answerModal([](QWidget*) { return -1; }); // closed without Finish
    command->onClick();
    EXPECT_TRUE(column(layer, "GRID_ID").empty());

    // The callback plays the user while the wizard is open, and its return value is the result of
    // the modal wait.
    ui.answerModal([&](QWidget* form) {
        auto* w = static_cast<frmGridSettings*>(form);
        Choose(w->cmbPolygonLayers, "Grid");
        w->cmdNext->click();
        Choose(w->cmbFieldID, "GRID_ID");
        Choose(w->cmbFieldRowNum, "ROW_NUM");
        w->cmdNext->click();
        w->txtStartCoordX->setText("0");
        w->txtStartCoordY->setText("0");
        w->txtEndCoordX->setText("200");
        w->txtEndCoordY->setText("100");
        w->txtManualMapScale->setText("1000");
        w->cmdNext->click();
        w->optGridSize[1]->click();
        // On an inch page 3.937 inches are 0.1 metre, and at 1:1000 that makes a cell of 100
        // metres. The extent of 200 by 100 then holds two cells.
        w->txtManualGridWidth->setText("3.937");
        w->txtManualGridHeight->setText("3.937");
        w->cmdNext->click();
        w->cmdNext->click();
        return 1;
    });
    command->onClick();
    EXPECT_EQ(column(layer, "GRID_ID").size(), 2u) << (ui.messages().empty() ? "" : ui.messages()[0]);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(GridCommandTest, TheCloseBoxAfterAFailedFinishCancels) {
    // The real modal wait, and the window closed by its close box as the window system does.
    fw::QtUiService qt;
    RealModalUi real(qt, [&](QWidget* form) {
        auto* w = static_cast<frmGridSettings*>(form);
        w->optLayerSource[1]->click();
        // This opens the location dialog, which is answered with a cancel queued further down,
        // before the command is clicked. The type and the path are set after it, because the
        // dialog's outcome changes the box.
        w->cmdSetNewGridLayer->click();
        w->m_NewLayerType = 2; // a place nothing can be made in
        w->txtNewGridLayer->setText("somewhere");
        w->txtManualMapScale->setText("1000");
        w->m_CurrentStep = 4;
        w->cmdNext->click();
        // Settings exist although Finish failed, so the command must not take their presence as a
        // sign that the wizard was completed.
        ASSERT_TRUE(w->GridSettings) << "the failed Finish left its settings";
        // Closing goes through the native window, the way a close box does it, and not through a
        // method of the form.
        w->windowHandle()->close();
    });
    real.answerCatalog(std::nullopt);
    Command()->onClick();
    // Exactly one message shows that no run was started with the leftover settings.
    EXPECT_EQ(real.messages(), std::vector<std::string>{"cmdNext_Click - 4 - Could not create "
                                                        "the new output feature class."});
    EXPECT_TRUE(real.unanswered().empty());
}

TEST_F(GridCommandTest, AClickDuringARunDoesNothing) {
    auto layer = gridLayer("Grid");
    auto settings = host::com::makeObject<clsCreateGrids>();
    settings->putref_DestinationFeatureLayer(layer.get());
    // The start corner stays at its default of 0, 0. On an inch page 1 x 3937 / 39.37 gives cells
    // of 100, so the extent of 300 by 300 holds nine.
    for (auto [put, v] : {std::pair{&clsCreateGrids::put_FrameWidthInPageUnits, 1.0},
                          {&clsCreateGrids::put_FrameHeightInPageUnits, 1.0},
                          {&clsCreateGrids::put_MapScale, 3937.0},
                          {&clsCreateGrids::put_EndingCoordinateUR_X, 300.0},
                          {&clsCreateGrids::put_EndingCoordinateUR_Y, 300.0}})
        (settings.get()->*put)(v);
    host::com::Bstr id("GRID_ID");
    settings->put_FieldNameGridID(id.get());
    auto command = Command();
    int clicks = 0;
    ui.onProcessEvents([&] {
        command->onClick(); // would show a wizard, were no run going
        ++clicks;
    });
    settings->GenerateGrids2(app.get());
    // The callback has to have run at least once, or the check for modal windows below would pass
    // without testing anything.
    EXPECT_GT(clicks, 0);
    for (const auto& call : ui.calls())
        EXPECT_NE(call.kind, "modal");
    // All nine cells are there, so the clicks did not disturb the run they fell into.
    EXPECT_EQ(column(layer, "GRID_ID").size(), 9u);
}

TEST_F(GridCommandTest, UnknownMapUnitsEndTheClickAfterTheWizardsOwnMessage) {
    // Without a spatial reference the map has no known units, and loading the wizard stops at
    // that.
    frame->setSpatialReference(nullptr);
    ui.answerModal([](QWidget*) { return 1; }); // never used: the load closes the wizard
    Command()->onClick();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "Error: The map has unknown units and therefore cannot calculate "
                                "a Scale." + CRLF + "Cannot create Map Grids at this time.");
    EXPECT_EQ(ui.calls()[1].title, "Create Map Grids");
    EXPECT_EQ(ui.calls()[1].icon, host::ui::Icon::Critical);
    ui.answerModal(nullptr); // leave the queue as the test found it
    ui.clear();

    // The modeless opening shows nothing either.
    frmGridSettings::RunStandardGUI(app);
    for (const auto& call : ui.calls())
        EXPECT_NE(call.kind, "modeless");
    // The shared wizard outlives the call that opened it, so it is released before the fixture
    // takes the application away.
    frmGridSettings::ReleaseSharedWizard();
}

TEST_F(GridCommandTest, TheModelessWizardIsSharedAndSurvivesALayerGoingAway) {
    gridLayer("Grid");
    auto settings = host::com::makeObject<clsCreateGrids>();
    // The settings object opens the same wizard that the form class shares, and it returns at once
    // with the window still open.
    EXPECT_EQ(settings->RunStandardGUI(app.get()), S_OK);
    auto* w = frmGridSettings::SharedWizard();
    ASSERT_TRUE(w);
    EXPECT_EQ(ui.calls().back().kind, "modeless");
    Choose(w->cmbPolygonLayers, "Grid");
    auto fields = Entries(w->cmbFieldRowNum);
    // The open wizard is not told of the deletion and still lists the layer by name, so the
    // trouble shows when the entry is chosen again.
    frame->deleteLayer(frame->layer(0));
    ui.clear();
    // The selection is moved away first, since choosing the entry that is already current would
    // raise no change and load nothing.
    Choose(w->cmbPolygonLayers, "<Not Set>");
    Choose(w->cmbPolygonLayers, "Grid");
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages()[0].rfind("cmbPolygonLayers_Click - ", 0), 0u) << ui.messages()[0];
    // The field list is the one from before the layer went away, so a failed load does not leave
    // it empty or half filled.
    EXPECT_EQ(Entries(w->cmbFieldRowNum), fields);
    settings->RunStandardGUI(app.get());
    // A second opening gives back the same window, with the choices made in it, and does not
    // create another.
    EXPECT_EQ(frmGridSettings::SharedWizard(), w);
    frmGridSettings::ReleaseSharedWizard();
}

} // namespace
} // namespace kolt::testing
