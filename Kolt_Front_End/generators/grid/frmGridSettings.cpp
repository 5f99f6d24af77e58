/*
 * Builds the five wizard steps in code, checks the entries and turns them into a clsCreateGrids.
 * LoadSteps fills the controls from the open document; from then on the controls hold the state,
 * and ControlsState reads them afresh to judge layer, fields, scale, extent and frame size and to
 * set the buttons of the current step. Finish reads the same controls again through
 * CollectGridSettings, creates the layer if a new one was chosen, and hides the form. Choices are
 * told apart by list index, so the fixed entries at index 0 must keep their place.
 */
#include "Kolt_Front_End/generators/grid/frmGridSettings.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/generators/modGenerators.h"
#include "host/com/Bstr.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/Geodatabase.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace gdb = host::geodatabase;

namespace {

// Sits at index 0 of the polygon layer list, so an index above 0 means a real layer.
const char* const NotSet = "<Not Set>";
// Sits at index 0 of the three optional field lists. An index above 0 there names a field to fill;
// 0 means the value is not stored.
const char* const None = "<None>";

} // namespace

// Creates the controls step by step and connects the events last, so the values set while building
// do not run the handlers connected here against controls that do not exist yet.
frmGridSettings::frmGridSettings() : WizardBase("Grid Generator Wizard") {
    setObjectName("frmGridSettings");

    // Step 0: destination.
    fraDestinationFeatureClass = Frame("fraDestinationFeatureClass");
    {
        auto* f = fraDestinationFeatureClass;
        MakeDestinationChoice(f, false);
        chkRemoveEmpties = CheckBox("chkRemoveEmpties",
                                    "Don't create empty grids.  A grid is considered empty", f);
        lstRequiredDataLayers = new QListWidget(f);
        lstRequiredDataLayers->setObjectName("lstRequiredDataLayers");
        auto* grid = new QGridLayout(f);
        PlaceDestinationChoice(grid, 0,
                               "The Map Grid creation process requires an existing polygon "
                               "feature class in the Map Document.  The valid extent of this "
                               "layer must cover the Grid area.");
        grid->addWidget(chkRemoveEmpties, 5, 0, 1, 3);
        grid->addWidget(Text("unless it contains features from at least one of the following "
                             "selected layers:",
                             f),
                        6, 0, 1, 3);
        grid->addWidget(lstRequiredDataLayers, 7, 0, 1, 3);
    }
    // Step 1: field roles.
    fraAttributes = Frame("fraAttributes");
    {
        auto* f = fraAttributes;
        cmbFieldID = List("cmbFieldID", f);
        cmbFieldMapScale = List("cmbFieldMapScale", f);
        cmbFieldRowNum = List("cmbFieldRowNum", f);
        cmbFieldColNum = List("cmbFieldColNum", f);
        PlaceRoles(new QGridLayout(f),
                   "REQUIRED: Each grid polygon feature requires an Identifier.  Select the Text "
                   "field that will hold this ID.",
                   {{"ID:", cmbFieldID}},
                   "OPTIONAL: Each grid polygon feature can have the generated Map Scale, Row "
                   "Number and Column Number stored as well.  Select these numeric fields, as "
                   "required.",
                   {{"Map Scale:", cmbFieldMapScale},
                    {"Row Number:", cmbFieldRowNum},
                    {"Column Number:", cmbFieldColNum}});
    }
    // Step 2: scale and extent.
    fraScaleStart = Frame("fraScaleStart");
    {
        auto* f = fraScaleStart;
        optScaleSource =
            Options<2>("optScaleSource", {"Current Map Scale", "Manual Map Scale"}, 1, f);
        MakeScaleChoice(f);
        txtStartCoordX = NumberBox("txtStartCoordX");
        txtStartCoordY = NumberBox("txtStartCoordY");
        txtEndCoordX = NumberBox("txtEndCoordX");
        txtEndCoordY = NumberBox("txtEndCoordY");
        cmdDatasetExtentLL = new QPushButton("FClass Extent", f);
        cmdDatasetExtentLL->setObjectName("cmdDatasetExtentLL");
        cmdDatasetExtentLL->setToolTip("Extent of the Grid featureclass");
        cmdMapExtentLL = new QPushButton("Current Extent", f);
        cmdMapExtentLL->setObjectName("cmdMapExtentLL");
        cmdMapExtentLL->setToolTip("Current Map Extent");
        cmdLayersExtent = new QPushButton("All Layers", f);
        cmdLayersExtent->setObjectName("cmdLayersExtent");
        cmdLayersExtent->setToolTip("Extent of all Layers in Map");
        auto* grid = new QGridLayout(f);
        PlaceScaleChoice(grid, optScaleSource[0], optScaleSource[1]);
        grid->addWidget(Text("Set the Extent within which to create grids.", f), 3, 0, 1, 4);
        grid->addWidget(Text("Starting Coordinate (LowerLeft):", f), 4, 0, 1, 2);
        grid->addWidget(txtStartCoordX, 4, 2);
        grid->addWidget(txtStartCoordY, 4, 3);
        grid->addWidget(Text("Ending Coordinate (UpperRight):", f), 5, 0, 1, 2);
        grid->addWidget(txtEndCoordX, 5, 2);
        grid->addWidget(txtEndCoordY, 5, 3);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(cmdDatasetExtentLL);
        buttons->addWidget(cmdMapExtentLL);
        buttons->addWidget(cmdLayersExtent);
        grid->addLayout(buttons, 6, 0, 1, 4);
        grid->setRowStretch(7, 1);
    }
    // Step 3: the frame's size.
    fraDataFrameSize = Frame("fraDataFrameSize");
    {
        auto* f = fraDataFrameSize;
        MakeFrameSizeChoice(f, "Use the size of the current Data Frame in the Layout", false);
        auto* grid = new QGridLayout(f);
        grid->addWidget(optGridSize[0], 1, 0, 1, 2);
        AddLabelled(grid, 2, "Frame Name:", lblCurrFrameName);
        grid->addWidget(optGridSize[1], 3, 0, 1, 2);
        grid->addWidget(Text("Note: If you use this option, for best results you should also "
                             "update the Data Frame size in the Layout to match.",
                             f),
                        4, 0, 1, 2);
        PlaceFrameSizeChoice(grid, 5, Text("Height : ", f));
    }
    // Step 4: the identifier.
    fraGridIDs = Frame("fraGridIDs");
    {
        auto* f = fraGridIDs;
        auto* picture = new QWidget(f);
        auto* cells = new QGridLayout(picture);
        cells->setSpacing(2);
        // Draws a 3 by 3 block of cells as a small picture of a grid. The red one, in the top row
        // and third column, carries the example identifier; BuildExampleID depends on exactly this
        // position.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                auto* cell = new QLabel(picture);
                cell->setFixedSize(34, 22);
                cell->setAutoFillBackground(true);
                QPalette palette = cell->palette();
                bool red = r == 0 && c == 2;
                palette.setColor(QPalette::Window, red ? QColor(220, 0, 0) : QColor(190, 190, 190));
                palette.setColor(QPalette::WindowText, Qt::white);
                cell->setPalette(palette);
                if (red) {
                    lblExampleID = cell;
                    lblExampleID->setObjectName("lblExampleID");
                    lblExampleID->setAlignment(Qt::AlignCenter);
                    QFont font = lblExampleID->font();
                    font.setBold(true);
                    font.setStretch(QFont::Condensed);
                    lblExampleID->setFont(font);
                }
                cells->addWidget(cell, r, c);
            }
        // Wraps two radio buttons in a titled box. The text may be null, as for the two ID style
        // boxes, and the line is then left out.
        auto group = [f](const char* title, const char* text,
                         const std::array<QRadioButton*, 2>& options) {
            auto* box = new QGroupBox(title, f);
            auto* layout = new QVBoxLayout(box);
            if (text)
                layout->addWidget(Text(text, box, false));
            for (auto* option : options)
                layout->addWidget(option);
            return box;
        };
        optGridIDOrder = Options<2>("optGridIDOrder", {"Row - Column", "Column - Row"}, 0, f);
        optStartingIDPosition =
            Options<2>("optStartingIDPosition", {"Top Left", "Lower Left"}, 0, f);
        optRowIDType =
            Options<2>("optRowIDType", {"Alpha (A, B, C, ...)", "Numeric (0, 1, 2, ...)"}, 0, f);
        optColIDType =
            Options<2>("optColIDType", {"Alpha (A, B, C, ...)", "Numeric (0, 1, 2, ...)"}, 1, f);
        chkBreak = CheckBox("chkBreak", "Use an Underscore as a Row/Column separator", f);
        auto* grid = new QGridLayout(f);
        grid->addWidget(Text("Set the format for the Identifier.  The ID will be stored in the "
                             "Text field specified earlier.",
                             f),
                        0, 0, 1, 2);
        grid->addWidget(picture, 1, 0);
        grid->addWidget(group("Identifier Order", "Set the order in which to construct the Identifier.",
                              optGridIDOrder),
                        1, 1);
        grid->addWidget(group("Starting ID Position", "Set the position of the (1,1) or (A,A) grid.",
                              optStartingIDPosition),
                        2, 0, 1, 2);
        grid->addWidget(group("Row ID Style", nullptr, optRowIDType), 3, 0);
        grid->addWidget(group("Column ID Style", nullptr, optColIDType), 3, 1);
        grid->addWidget(chkBreak, 4, 0, 1, 2);
    }
    // The order here gives the steps their numbers, 0 to 4. The switch in ControlsState uses the
    // same numbers, so a step that is moved or inserted needs its case changed too.
    for (QWidget* step : std::initializer_list<QWidget*>{fraDestinationFeatureClass, fraAttributes,
                                                         fraScaleStart, fraDataFrameSize, fraGridIDs})
        AddStep(step);

    // Events. Choices made from code run their handlers too, as the platform's do.
    ConnectSharedControls();
    // The index is captured by value, because the handlers run long after the loop has ended.
    for (int i = 0; i < 2; ++i) {
        OnChosen(optScaleSource[i], "optScaleSource_Click", [this, i] { optScaleSource_Click(i); });
        // These eight buttons share one handler: whichever is chosen, the whole example is rebuilt
        // from the current state of the options.
        for (auto* option : {optGridIDOrder[i], optStartingIDPosition[i], optRowIDType[i],
                             optColIDType[i]})
            OnChosen(option, "BuildExampleID", [this] {
                BuildExampleID();
                SetControlsState();
            });
    }
    On(chkRemoveEmpties, &QCheckBox::toggled, "chkRemoveEmpties_Click",
       [this] { SetControlsState(); });
    On(lstRequiredDataLayers, &QListWidget::itemChanged, "lstRequiredDataLayers_Click",
       [this] { SetControlsState(); });
    for (auto* list : {cmbFieldID, cmbFieldRowNum, cmbFieldColNum, cmbFieldMapScale})
        On(list, &QComboBox::currentIndexChanged, "cmbField_Click", [this] { SetControlsState(); });
    // The separator changes the example text and has no part in validation, so the buttons need no
    // refresh.
    On(chkBreak, &QCheckBox::toggled, "chkBreak_Click", [this] { BuildExampleID(); });
    On(cmdDatasetExtentLL, &QPushButton::clicked, "cmdDatasetExtentLL_Click",
       [this] { cmdDatasetExtentLL_Click(); });
    On(cmdMapExtentLL, &QPushButton::clicked, "cmdMapExtentLL_Click",
       [this] { cmdMapExtentLL_Click(); });
    On(cmdLayersExtent, &QPushButton::clicked, "cmdLayersExtent_Click",
       [this] { cmdLayersExtent_Click(); });
}

frmGridSettings::~frmGridSettings() = default;

// ---- loading ----------------------------------------------------------------------------

void frmGridSettings::LoadSteps() {
    // Counts the stages of loading, so that the failure report can say how far it got.
    int step = 0;
    try {
        step = 1;
        auto doc = need(m_Application.get())->document();
        step = 2;
        resize(4935 / 15, 5665 / 15);
        step = 3;
        // Set before the controls are filled, because the checks that run during loading choose
        // their buttons by this value.
        m_CurrentStep = 0;
        step = 4;
        LoadLayerLists();
        step = 5;
        LoadUnitsComboBox(cmbGridSizeUnits);
        step = 6;
        BuildExampleID();
        step = 7;
        lblCurrFrameName->setText(QString::fromStdString(GetFocusMapName(m_Application)));
        step = 8;
        ComPtr<IHostDataFrame> map = need(doc.get())->focusMap();
        // With units that are refused, loading ends here: no scale or extent is filled in and no
        // step is shown.
        if (RefuseUnknownUnits(need(map.get())->mapUnits()))
            return;
        step = 9;
        // Written before the extent is loaded, because WriteExtent ends in SetControlsState and
        // the check reads the current scale back from this label. A scale of 24000 is shown as
        // 24,000, so ReadNumber has to accept the grouping commas.
        lblCurrentMapScale->setText(QString::fromStdString(FormatGrouped(map->mapScale(), 0)));
        step = 10;
        // Fills the start and end boxes as the button would. It catches its own errors and shows a
        // message, so a failure here does not stop the loading.
        cmdMapExtentLL_Click();
        step = 11;
        ShowWizardStep(m_CurrentStep);
        SetControlsState();
        step = 12;
        SetFormTopmost(this);
    } catch (...) {
        ReportLoadFailure(step);
    }
}

// Visits the feature layers once and sorts them into two lists: polygon layers can be the
// destination, while any feature layer can decide whether a grid is empty. The names are gathered
// before a control is cleared, so a failed visit leaves both lists as they were.
void frmGridSettings::LoadLayerLists() {
    std::vector<std::string> polygons, all;
    ForEachFeatureLayer(FocusMap(), [&](IHostLayer* layer, bool polygon) {
        if (polygon)
            polygons.push_back(layer->name());
        all.push_back(layer->name());
    });
    // Clearing and filling the combo box changes its current index several times. Blocked signals
    // keep the handlers from running on a half filled list; the caller refreshes the buttons
    // afterwards.
    QSignalBlocker block(cmbPolygonLayers), blockList(lstRequiredDataLayers);
    cmbPolygonLayers->clear();
    lstRequiredDataLayers->clear();
    cmbPolygonLayers->addItem(NotSet);
    for (const auto& name : polygons)
        AddSorted(cmbPolygonLayers, name, 1);
    // Adding the first entry to an empty combo box selects it, so the selection is taken away
    // again. Both -1 and 0 count as no layer, since the handlers test for an index above 0.
    cmbPolygonLayers->setCurrentIndex(-1);
    for (const auto& name : all) {
        auto* item = new QListWidgetItem(QString::fromStdString(name));
        // Qt draws the check box only once a check state has been set, so both the flag and the
        // state are needed.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        lstRequiredDataLayers->addItem(item);
    }
}

// ---- handlers ---------------------------------------------------------------------------

void frmGridSettings::cmbPolygonLayers_Click() {
    // Index 0 is the fixed entry and -1 no selection. In either case the field lists keep their
    // contents and just the buttons are refreshed.
    if (cmbPolygonLayers->currentIndex() > 0) {
        // Everything is read before a list changes, so a failure leaves them as they were.
        std::vector<std::string> texts, numbers;
        LayerFieldNames(Selected(cmbPolygonLayers), texts, numbers);
        // Keeps the refill below from running the validation for every entry added; the single
        // call at the end does it once the four lists agree again.
        QSignalBlocker a(cmbFieldColNum), b(cmbFieldID), c(cmbFieldMapScale), d(cmbFieldRowNum);
        for (auto* list : {cmbFieldColNum, cmbFieldID, cmbFieldMapScale, cmbFieldRowNum})
            list->clear();
        // The three optional roles get the same entries in the same order. The duplicate test in
        // ControlsState compares bare indexes and relies on this, so a list filled differently
        // would break it.
        for (auto* list : {cmbFieldRowNum, cmbFieldColNum, cmbFieldMapScale}) {
            list->addItem(None);
            for (const auto& name : numbers)
                AddSorted(list, name, 1);
            list->setCurrentIndex(0);
        }
        // The identifier is required, so its list has no empty entry and starts without a
        // selection. The user has to pick a text field before idOk becomes true, even if there is
        // just one.
        for (const auto& name : texts)
            AddSorted(cmbFieldID, name, 0);
        cmbFieldID->setCurrentIndex(-1);
    }
    SetControlsState();
}

// Pairs each role list with the field that fills it in a new layer. The names must match those in
// CreateGridFields, or a role would point at a field the new layer does not have.
std::vector<std::pair<QComboBox*, const char*>> frmGridSettings::NewLayerRoles() {
    return {{cmbFieldID, "GRID_ID"},
            {cmbFieldRowNum, "ROW_NUM"},
            {cmbFieldColNum, "COL_NUM"},
            {cmbFieldMapScale, "PLOTSCALE"}};
}

// Composes the identifier of the red cell, top row and third column of a 3 by 3 grid. Counted from
// the top its row is the first, A or 1; counted from the bottom it is the third, C or 3. The
// column is C or 3 either way. With alphabetical rows, numeric columns, a separator and Row -
// Column order, Top Left gives A_3 and Lower Left C_3; Column - Row turns A_3 into 3_A.
void frmGridSettings::BuildExampleID() {
    bool topLeft = optStartingIDPosition[0]->isChecked();
    std::string row = optRowIDType[0]->isChecked() ? (topLeft ? "A" : "C") : (topLeft ? "1" : "3");
    std::string column = optColIDType[0]->isChecked() ? "C" : "3";
    std::string separator = chkBreak->isChecked() ? "_" : "";
    lblExampleID->setText(QString::fromStdString(optGridIDOrder[0]->isChecked()
                                                     ? row + separator + column
                                                     : column + separator + row));
}

// ---- validation -------------------------------------------------------------------------

void frmGridSettings::ControlsState(int& phase) {
    // An empty label would leave no number to read below. Zero is readable and still fails the
    // scale test, which asks for a value above 0.
    if (lblCurrentMapScale->text().isEmpty())
        lblCurrentMapScale->setText("0");
    // The phase goes back to the caller by reference, so it marks the part reached even when
    // something below throws.
    phase = 0;
    double manualScale = ReadNumber(txtManualMapScale);
    double startX = ReadNumber(txtStartCoordX), startY = ReadNumber(txtStartCoordY);
    double endX = ReadNumber(txtEndCoordX), endY = ReadNumber(txtEndCoordY);
    double width = ReadNumber(txtManualGridWidth), height = ReadNumber(txtManualGridHeight);

    phase = 1;
    // The label is read whichever scale is chosen.
    double currentScale = ReadNumber(lblCurrentMapScale->text());
    bool manual = optScaleSource[1]->isChecked();
    // Just the chosen source counts: a bad manual scale does no harm while the current map scale
    // is selected, and the other way round.
    bool scaleOk = (!manual && currentScale > 0) || (manual && manualScale > 0);
    bool specified = optGridSize[1]->isChecked();
    // The manual width and height matter only when a specified size is chosen; then both must be
    // above 0.
    bool frameOk = !specified || (width > 0 && height > 0);
    bool newLayer = NewLayer();
    bool layerOk = LayerOk();
    // Unlike the optional lists this one has no fixed entry, so index 0 is already a real field.
    bool idOk = cmbFieldID->currentIndex() >= 0;
    bool anyChecked = false;
    for (int i = 0; i < lstRequiredDataLayers->count(); ++i)
        anyChecked = anyChecked || lstRequiredDataLayers->item(i)->checkState() == Qt::Checked;
    // Leaving out empty grids needs at least one ticked layer, since a grid counts as filled by
    // the features of the ticked layers; with none ticked every grid would be empty.
    bool emptiesOk = !chkRemoveEmpties->isChecked() || anyChecked;

    phase = 2;
    bool startOk = false, endOk = false, inDataset = false;
    // Corners are tested against a valid extent just for an existing layer inside a dataset. A new
    // layer, or one outside a dataset, has no such extent here and passes. Without a usable layer
    // both flags stay false.
    if (layerOk && !newLayer) {
        auto layer = ChosenLayer(inDataset);
        if (!inDataset) {
            startOk = endOk = true;
        } else {
            auto e = GetValidExtentForLayer(layer);
            // The borders belong to the extent, so a corner lying exactly on one is accepted.
            auto inside = [&](double x, double y) {
                return e->xMin() <= x && x <= e->xMax() && e->yMin() <= y && y <= e->yMax();
            };
            startOk = inside(startX, startY);
            // The end corner must also lie strictly right of and above the start. In a valid
            // extent from 0 to 1000 on both axes, start (100, 100) with end (100, 500) fails: both
            // points are inside, but the area has no width.
            endOk = inside(endX, endY) && endX > startX && endY > startY;
        }
    } else if (layerOk) {
        startOk = endOk = true;
    }
    int rowIndex = cmbFieldRowNum->currentIndex(), columnIndex = cmbFieldColNum->currentIndex();
    int scaleIndex = cmbFieldMapScale->currentIndex();
    // Two roles may not share a field, while None may repeat, hence the tests for an index above
    // 0. Row and scale both at index 2 are duplicates; row and column both at 0 are not. The
    // identifier is left out because it is chosen from text fields and the others from numeric
    // ones.
    bool duplicates = (rowIndex > 0 && columnIndex == rowIndex) ||
                      (rowIndex > 0 && scaleIndex == rowIndex) ||
                      (columnIndex > 0 && scaleIndex == columnIndex);

    phase = 3;
    // The flags above are worked out at every step, but the buttons depend only on those that
    // belong to the step on show.
    switch (m_CurrentStep) {
    case 0:
        SetStepButtons(layerOk && emptiesOk, "Next >");
        // An existing layer cannot be picked while a new one is chosen as the destination.
        cmbPolygonLayers->setEnabled(!newLayer);
        break;
    case 1:
        SetStepButtons(idOk && !duplicates, nullptr);
        // A new layer gets its fields from CreateGridFields, so there is nothing for the user to
        // assign.
        for (auto* list : {cmbFieldID, cmbFieldRowNum, cmbFieldColNum, cmbFieldMapScale})
            list->setEnabled(!newLayer);
        break;
    case 2:
        SetStepButtons(scaleOk && startOk && endOk, nullptr);
        // The button needs the extent of an existing dataset. inDataset stays false unless
        // ChosenLayer was asked above, which also covers the case of no usable layer.
        cmdDatasetExtentLL->setEnabled(!newLayer && inDataset);
        break;
    case 3:
        SetStepButtons(frameOk, "Next >");
        break;
    default: // the last step and any other
        SetStepButtons(false, nullptr);
    }

    phase = 4;
    ShowScaleAndFrameBoxes(manual, scaleOk, specified, frameOk);
    // X and Y of a corner share one verdict, so both boxes change colour together even if just one
    // value is out of range.
    SetTextColor(txtStartCoordX, startOk);
    SetTextColor(txtStartCoordY, startOk);
    SetTextColor(txtEndCoordX, endOk);
    SetTextColor(txtEndCoordY, endOk);
}

// ---- extents ----------------------------------------------------------------------------

void frmGridSettings::WriteExtent(const ComPtr<IHostEnvelope>& e) {
    // The lower left corner goes to the start boxes and the upper right to the end boxes. The text
    // is the only copy kept: validation and CollectGridSettings read it back, so the grid extent
    // carries two decimals, 1234.567 becoming 1,234.57.
    txtStartCoordX->setText(QString::fromStdString(FormatGrouped(e->xMin(), 2)));
    txtStartCoordY->setText(QString::fromStdString(FormatGrouped(e->yMin(), 2)));
    txtEndCoordX->setText(QString::fromStdString(FormatGrouped(e->xMax(), 2)));
    txtEndCoordY->setText(QString::fromStdString(FormatGrouped(e->yMax(), 2)));
    SetControlsState();
}

void frmGridSettings::cmdDatasetExtentLL_Click() {
    if (cmbPolygonLayers->currentIndex() <= 0)
        return;
    auto layer = FindFeatureLayerByName(Selected(cmbPolygonLayers), m_Application);
    auto valid = GetValidExtentForLayer(layer);
    // Takes 100 map units off the right and top edges. A valid extent from 0 to 5000 thus proposes
    // 0 to 4900, which stays clear of the border when ControlsState tests the end corner.
    auto e = host::geometry::newEnvelope(valid->xMin(), valid->yMin(), valid->xMax() - 100,
                                         valid->yMax() - 100);
    WriteExtent(e);
}

// Returns the map's full or current extent for either view. full selects between All Layers and
// Current Extent.
ComPtr<IHostEnvelope> frmGridSettings::ViewExtent(bool full) {
    auto doc = need(m_Application.get())->document();
    ComPtr<IHostActiveView> view = need(doc.get())->activeView();
    // On the layout the active view is the page and not the map, so the extent has to come from
    // the data frame element that shows the focus map.
    if (ComPtr<IHostActiveView>(view).as<IHostPageLayout>()) {
        auto element = GetDataFrameElement(GetFocusMapName(m_Application), m_Application);
        auto framed = model::Query<IHostDataFrameElement>(need(element.get()));
        if (full) {
            // The element knows just its current map bounds; the full extent is asked of the
            // framed map through its own view interface.
            ComPtr<IHostDataFrame> shown = framed->dataFrame();
            return model::Query<IHostActiveView>(need(shown.get()))->fullExtent();
        }
        return framed->mapBounds();
    }
    return full ? need(view.get())->fullExtent() : need(view.get())->extent();
}

// Also called by LoadSteps, which is why errors end here in a message. If ViewExtent throws,
// nothing has been written and the boxes keep their text.
void frmGridSettings::cmdMapExtentLL_Click() {
    try {
        WriteExtent(ViewExtent(false));
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::service().message(CurrentErrorDescription(), "cmdMapExtentLL");
    }
}

void frmGridSettings::cmdLayersExtent_Click() {
    try {
        WriteExtent(ViewExtent(true));
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::service().message(CurrentErrorDescription(), "cmdLayersExtent_Click");
    }
}

// ---- new layer --------------------------------------------------------------------------

void frmGridSettings::cmdSetNewGridLayer_Click() {
    // Passed on by reference, so the message can name the part that PickNewLayerLocation had
    // reached when it failed.
    int step = 0;
    try {
        PickNewLayerLocation(step);
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::messageBox("cmdSetNewGridLayer_Click - " + std::to_string(step) + " - " +
                             CurrentErrorDescription());
    }
}

// Describes the attribute fields of a new grid layer. The identifier is text because it can mix
// letters, digits and the underscore; row and column are whole numbers. The names after OID are
// the ones NewLayerRoles assigns, so both places change together.
ComPtr<IHostFields> frmGridSettings::CreateGridFields() {
    return CreateLayerFields({{"OID", "Object ID", gdb::FieldTypeOID, 0, 0, 0},
                              {"GRID_ID", "GridIdentifier", gdb::FieldTypeString, 50, 0, 0},
                              {"ROW_NUM", "Row Number", gdb::FieldTypeInteger, 0, 0, 0},
                              {"COL_NUM", "Column Number", gdb::FieldTypeInteger, 0, 0, 0},
                              {"PLOTSCALE", "Plot Scale", gdb::FieldTypeDouble, 0, 18, 11}});
}

// ---- finish -----------------------------------------------------------------------------

void frmGridSettings::CollectGridSettings() {
    // The member and the local pointer refer to one object, so Finish can still add a newly
    // created layer to it through GridSettings.
    auto settings = host::com::makeObject<clsCreateGrids>();
    GridSettings = settings;
    // The setters report failure through an HRESULT. Turning it into an exception stops the
    // collecting at the first failure and lets Finish report it.
    auto ok = [](HRESULT hr) { host::com::throwIfFailed(hr); };
    // The temporary string lives until the end of the full expression, so the pointer from get
    // stays valid for the length of the setter call and no longer.
    auto text = [](const std::string& s) { return host::com::Bstr(s); };
    ok(settings->put_IdentifierOrder(optGridIDOrder[0]->isChecked() ? Row_Column : Column_Row));
    ok(settings->put_RowIDType(optRowIDType[0]->isChecked() ? Alphabetical : Numerical));
    ok(settings->put_ColIDType(optColIDType[0]->isChecked() ? Alphabetical : Numerical));
    ok(settings->put_IDStartPositionType(optStartingIDPosition[0]->isChecked() ? TopLeft
                                                                               : LowerLeft));
    double scale = 0;
    // Reads the same source that ControlsState validated, either the label or the manual box.
    if (optScaleSource[0]->isChecked()) {
        scale = ReadNumber(lblCurrentMapScale->text());
    } else {
        scale = ReadNumber(txtManualMapScale);
    }
    ok(settings->put_MapScale(scale));
    SetFrameSize(*settings);
    SetDestinationLayer(*settings);
    ok(settings->put_StartingCoordinateLL_X(ReadNumber(txtStartCoordX)));
    ok(settings->put_StartingCoordinateLL_Y(ReadNumber(txtStartCoordY)));
    ok(settings->put_EndingCoordinateUR_X(ReadNumber(txtEndCoordX)));
    ok(settings->put_EndingCoordinateUR_Y(ReadNumber(txtEndCoordY)));
    ok(settings->put_UseUnderscore(chkBreak->isChecked() ? VARIANT_TRUE : VARIANT_FALSE));
    // Set without a test, because the field step cannot be passed while no identifier field is
    // selected.
    ok(settings->put_FieldNameGridID(text(Selected(cmbFieldID)).get()));
    // An optional name is set only for a real field; otherwise the text of the None entry would be
    // taken for a field name. The same holds for column and scale.
    if (cmbFieldRowNum->currentIndex() > 0)
        ok(settings->put_FieldNameRowNum(text(Selected(cmbFieldRowNum)).get()));
    if (cmbFieldColNum->currentIndex() > 0)
        ok(settings->put_FieldNameColNum(text(Selected(cmbFieldColNum)).get()));
    if (cmbFieldMapScale->currentIndex() > 0)
        ok(settings->put_FieldNameScale(text(Selected(cmbFieldMapScale)).get()));
    bool noEmpties = chkRemoveEmpties->isChecked();
    ok(settings->put_NoEmptyGrids(noEmpties ? VARIANT_TRUE : VARIANT_FALSE));
    // Ticks in the layer list are passed on only if empty grids are to be left out. The list is
    // cleared first, so it ends up with just the layers ticked now.
    if (noEmpties) {
        ok(settings->ClearRequiredDataLayers());
        for (int i = 0; i < lstRequiredDataLayers->count(); ++i)
            if (lstRequiredDataLayers->item(i)->checkState() == Qt::Checked)
                ok(settings->AddRequiredDataLayer(
                    text(lstRequiredDataLayers->item(i)->text().toStdString()).get()));
    }
    ok(settings->put_RemoveCurrentGrids(chkRemovePreviousGrids->isChecked() ? VARIANT_TRUE
                                                                             : VARIANT_FALSE));
}

// Step numbers in the error message: 1 collecting, 2 fields, 3 and above creating the layer, 6
// hiding the form.
void frmGridSettings::Finish() {
    int step = 0;
    try {
        step = 1;
        CollectGridSettings();
        // The layer is created after the settings have been collected, so an entry that cannot be
        // read leaves no new layer behind.
        if (NewLayer()) {
            step = 2;
            auto fields = CreateGridFields();
            step = 3;
            auto doc = need(m_Application.get())->document();
            ComPtr<IHostDataFrame> map = need(doc.get())->focusMap();
            // The callback moves the step number along with the parts of the creation: part 1 is
            // reported as 4.
            auto layer = CreateNewLayer(map, fields.get(), [&](int part) { step = 3 + part; });
            host::com::throwIfFailed(GridSettings->putref_DestinationFeatureLayer(layer.get()));
        }
        step = 6;
        // Reached only when everything before it worked; on an error the wizard stays open with
        // the entries in place.
        hide();
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::messageBox("cmdNext_Click - " + std::to_string(step) + " - " +
                             CurrentErrorDescription());
        // Moves the step index back by one, so the user can correct the entries and try again.
        --m_CurrentStep;
    }
}

} // namespace kolt
