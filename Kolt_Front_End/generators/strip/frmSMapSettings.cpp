/*
 * Leads the user through five pages of choices and turns them into a filled clsCreateStripMap,
 * which is left in StripMapSettings for the command that showed the wizard. LoadSteps has to run
 * first: it builds the route from the map's selection, fills the lists and sizes the form. After
 * that the handlers revalidate on changes; ControlsState holds the rules of the first four pages
 * and StationValuesComplete those of the last. The route, the current step and the texts of the
 * controls are the shared state, and the settings are read straight from the controls. Finish
 * removes the marks from the map, builds the settings, creates a new layer if one was asked for
 * and hides the form.
 */
#include "Kolt_Front_End/generators/strip/frmSMapSettings.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/generators/modGenerators.h"
#include "host/carto/Map.h"
#include "host/com/Bstr.h"
#include "host/com/Variant.h"
#include "host/framework/CatalogDialog.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/Geodatabase.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace gdb = host::geodatabase;
namespace catalog = host::framework::catalog;

namespace {

const char* const CRLF = "\r\n";
// Placeholder at index 0 of the layer, table and station lists. StationValuesComplete compares a
// list's text with it, so filling and checking must use this same constant.
const char* const NotSet = "<Not Set>";
// Placeholder at index 0 of the four field role lists. The role checks go by index, so an index
// above 0 means a real field.
const char* const None = "<None>";

// The create-table button's picture: a small table with the star's orange corner.
QPixmap TablePicture() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.drawRect(1, 2, 13, 11);
    // Draws the row lines at y = 5, 8 and 11, inside the frame that runs from 2 to 13.
    for (int y = 5; y < 13; y += 3)
        p.drawLine(1, y, 14, y);
    p.drawLine(6, 2, 6, 13);
    p.fillRect(10, 1, 5, 5, QColor(255, 160, 0));
    return picture;
}

// Surrounding blanks don't count against a number. The handlers ask this before they calculate
// with a text the user may still be typing.
bool IsNumeric(const QString& text) {
    return host::com::parseNumber(text.trimmed().toStdString()).has_value();
}

// Called from catch blocks, where the failure is still the current one. The step is the caller's
// own counter, so "Error in AddTableToMap: 3" points at the statements after step = 3. The failure
// ends here: the caller carries on after its catch block.
void Box(const std::string& procedure, int step) {
    g_bErrorFormatted = false;
    host::ui::service().message("Error in " + procedure + ": " + std::to_string(step) + " - " +
                                    CurrentErrorDescription(),
                                procedure);
}

std::string Shortest(double value) { return host::com::Variant(value).toText(); }

} // namespace

// Builds all pages first and connects the handlers below last, so the texts and choices set while
// building don't run them on controls that don't exist yet.
frmSMapSettings::frmSMapSettings() : WizardBase("Strip Map Wizard") {
    setObjectName("frmSMapSettings");

    // Page 0: destination.
    fraDestinationFeatureClass = Frame("fraDestinationFeatureClass");
    {
        auto* f = fraDestinationFeatureClass;
        txtStripMapSeriesName = new QLineEdit("Strip Map Name", f);
        txtStripMapSeriesName->setObjectName("txtStripMapSeriesName");
        MakeDestinationChoice(f, true);
        // This label stops in the middle of a sentence, which the wrapped text in row 8 carries
        // on. Change the two together.
        chkFlipLine =
            CheckBox("chkFlipLine", "Flip the line.  This will reverse the orientation of the", f);
        auto* grid = new QGridLayout(f);
        grid->addWidget(Text("Enter a name for the Strip Map you are creating.  This will help "
                             "you differentiate between strip map series within a feature class.",
                             f),
                        0, 0, 1, 3);
        grid->addWidget(Text("Name:", f, false), 1, 0);
        grid->addWidget(txtStripMapSeriesName, 1, 1, 1, 2);
        // The shared destination controls start at row 2 and this page goes on at row 7, which
        // leaves rows 2 to 6 for them.
        PlaceDestinationChoice(grid, 2,
                               "The Strip Map creation process requires an existing polygon "
                               "feature class in the Map Document.  The extent of this layer "
                               "must cover the selected polyline features (ie: the Strip Map).");
        grid->addWidget(chkFlipLine, 7, 0, 1, 3);
        grid->addWidget(Text("contructed polyline such that the first grid in the Strip Map will "
                             "start from the opposite end.  Use the graphics displayed on the map "
                             "to assist you.",
                             f),
                        8, 0, 1, 3);
    }
    // Page 1: field roles.
    fraAttributes = Frame("fraAttributes");
    {
        auto* f = fraAttributes;
        cmbFieldStripMapName = List("cmbFieldStripMapName", f, true);
        cmbFieldSeriesNumber = List("cmbFieldSeriesNumber", f, true);
        cmbFieldGridAngle = List("cmbFieldGridAngle", f, true);
        cmbFieldMapScale = List("cmbFieldMapScale", f, true);
        // The split into required and optional roles matches ControlsState, which asks for the
        // first three fields and lets the map scale stay at "<None>".
        PlaceRoles(new QGridLayout(f),
                   "REQUIRED: Each grid polygon feature must store the strip map series it "
                   "belongs to, it's number in the series, and the angle at which it was "
                   "created.",
                   {{"Strip Map Name:", cmbFieldStripMapName},
                    {"Number in the Series:", cmbFieldSeriesNumber},
                    {"Map Angle:", cmbFieldGridAngle}},
                   "OPTIONAL: Each polygon feature can store the scale it was generated at, the "
                   "from station, and the to station.",
                   {{"Map Scale:", cmbFieldMapScale}});
    }
    // Page 2: scale.
    fraScaleStart = Frame("fraScaleStart");
    {
        auto* f = fraScaleStart;
        // The index is the meaning of the choice everywhere else: 0 takes the map's current scale,
        // 1 the typed scale and 2 derives the scale from a ground size. Reordering the texts would
        // break ControlsState and BuildStripMapSettings.
        optScaleSource = Options<3>("optScaleSource",
                                    {"Current Map Scale", "Manual Map Scale", "Absolute Size"}, 1, f);
        MakeScaleChoice(f);
        txtAbsoluteGridWidth = NumberBox("txtAbsoluteGridWidth");
        txtAbsoluteGridHeight = NumberBox("txtAbsoluteGridHeight");
        lblMapUnits = Named("lblMapUnits", "", f);
        auto* grid = new QGridLayout(f);
        PlaceScaleChoice(grid, optScaleSource[0], optScaleSource[1]);
        grid->addWidget(optScaleSource[2], 3, 0);
        grid->addWidget(Text("Width :", f, false), 4, 1);
        grid->addWidget(txtAbsoluteGridWidth, 4, 2);
        grid->addWidget(lblMapUnits, 4, 3);
        grid->addWidget(Text("Height :", f, false), 5, 1);
        grid->addWidget(txtAbsoluteGridHeight, 5, 2);
        grid->addWidget(Text("Note: If you use an Absolute Size it is impossible to automatically "
                             "calculate the Scale and Data Frame Size properties as they are "
                             "co-dependant.  These values can only be calculated after you enter "
                             "an ouput grid width (in Layout units) on the next page.",
                             f),
                        6, 0, 1, 4);
        // The empty last row takes up the spare height, so the rows above stay together at the
        // top.
        grid->setRowStretch(7, 1);
    }
    // Page 3: the frame's size.
    fraDataFrameSize = Frame("fraDataFrameSize");
    {
        auto* f = fraDataFrameSize;
        MakeFrameSizeChoice(f, "Use the current Data Frame", true);
        // Kept as a member because ControlsState greys it out while an absolute size is chosen,
        // when the height is calculated and not typed.
        lblFrameHeight = Named("lblFrameHeight", "Height : ", f);
        auto* grid = new QGridLayout(f);
        grid->addWidget(optGridSize[0], 1, 0);
        grid->addWidget(lblCurrFrameName, 1, 1);
        grid->addWidget(optGridSize[1], 2, 0, 1, 2);
        grid->addWidget(Text("Note: For best results you should update the Data Frame size in "
                             "the Layout to match.",
                             f),
                        3, 0, 1, 2);
        PlaceFrameSizeChoice(grid, 4, lblFrameHeight);
    }
    // Page 4: stations.
    fraSpecifyStationValues = Frame("fraSpecifyStationValues");
    {
        auto* f = fraSpecifyStationValues;
        // Index 0 needs no table, 1 reads an existing one and 2 reads the one made with the button
        // below. StationValuesComplete and BuildStripMapSettings depend on this order.
        optChooseStationValues =
            Options<3>("optChooseStationValues",
                       {"Dynamically Choose Station Values",
                        "Load Station Values from an existing Table",
                        "Create New Station Values Table"},
                       0, f);
        lblChooseATable = Named("lblChooseATable", "Choose a table:", f);
        cmbSourceStationTable = List("cmbSourceStationTable", f, false);
        lblSourceFromAndTo =
            Named("lblSourceFromAndTo", "Choose the source From and To fields:", f);
        lblSourceFromStat = Named("lblSourceFromStat", "From Station:", f);
        cmbSourceFromStation = List("cmbSourceFromStation", f, false);
        lblSourceToStat = Named("lblSourceToStat", "To Station:", f);
        cmbSourceToStation = List("cmbSourceToStation", f, false);
        lblInterval = Named("lblInterval", "Stations every", f);
        txtStationInterval = new QLineEdit("10000", f);
        txtStationInterval->setObjectName("txtStationInterval");
        lblStationUnits = Named("lblStationUnits", "feet.", f);
        cmdCreateTable = new QToolButton(f);
        cmdCreateTable->setObjectName("cmdCreateTable");
        cmdCreateTable->setIcon(TablePicture());
        // Holds the name of the table made by cmdCreateTable_Click and can't be typed into. A text
        // in it is what StationValuesComplete takes as proof that the third choice is complete.
        txtNewTableName = new QLineEdit(f);
        txtNewTableName->setObjectName("txtNewTableName");
        txtNewTableName->setReadOnly(true);
        txtNewTableName->setMaxLength(255);
        QPalette grey = txtNewTableName->palette();
        grey.setColor(QPalette::Base, QColor(192, 192, 192));
        txtNewTableName->setPalette(grey);
        auto* grid = new QGridLayout(f);
        grid->addWidget(Text("Assign To and From Station Values.", f), 0, 0, 1, 4);
        grid->addWidget(optChooseStationValues[0], 1, 0, 1, 4);
        grid->addWidget(optChooseStationValues[1], 2, 0, 1, 4);
        grid->addWidget(lblChooseATable, 3, 0);
        grid->addWidget(cmbSourceStationTable, 3, 1, 1, 3);
        grid->addWidget(lblSourceFromAndTo, 4, 0, 1, 4);
        grid->addWidget(lblSourceFromStat, 5, 0);
        grid->addWidget(cmbSourceFromStation, 5, 1, 1, 3);
        grid->addWidget(lblSourceToStat, 6, 0);
        grid->addWidget(cmbSourceToStation, 6, 1, 1, 3);
        grid->addWidget(optChooseStationValues[2], 7, 0, 1, 4);
        grid->addWidget(lblInterval, 8, 0);
        grid->addWidget(txtStationInterval, 8, 1);
        grid->addWidget(lblStationUnits, 8, 2);
        grid->addWidget(cmdCreateTable, 8, 3);
        grid->addWidget(txtNewTableName, 9, 0, 1, 4);
        grid->setRowStretch(10, 1);
        // optChooseStationValues_Click, which switches these controls, isn't connected yet, so
        // their state at the start is set by hand.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 lblChooseATable, cmbSourceStationTable, lblSourceFromAndTo, lblSourceFromStat,
                 cmbSourceFromStation, lblSourceToStat, cmbSourceToStation, lblInterval,
                 txtStationInterval, lblStationUnits, txtNewTableName, cmdCreateTable})
            w->setEnabled(false);
    }
    // The order of adding fixes the page numbers 0 to 4. The switch in ControlsState and the step
    // that Finish falls back to rely on it.
    for (QWidget* step : std::initializer_list<QWidget*>{fraDestinationFeatureClass, fraAttributes,
                                                         fraScaleStart, fraDataFrameSize,
                                                         fraSpecifyStationValues})
        AddStep(step);

    // Events. Choices made from code run their handlers too, as the platform's do.
    ConnectSharedControls();
    On(txtStripMapSeriesName, &QLineEdit::textChanged, "txtStripMapSeriesName_Change",
       [this] { SetControlsState(); });
    // The lambdas copy i, since they run long after the loop variable is gone. A reference would
    // dangle.
    for (int i = 0; i < 3; ++i) {
        OnChosen(optScaleSource[i], "optScaleSource_Click", [this, i] { optScaleSource_Click(i); });
        OnChosen(optChooseStationValues[i], "optChooseStationValues_Click",
                 [this, i] { optChooseStationValues_Click(i); });
    }
    for (auto* list : {cmbFieldStripMapName, cmbFieldSeriesNumber, cmbFieldGridAngle,
                       cmbFieldMapScale})
        On(list, &QComboBox::currentIndexChanged, "cmbField_Click", [this] { SetControlsState(); });
    // Every number box validates on change (NumberBox); the frame width also couples.
    On(txtManualGridWidth, &QLineEdit::textChanged, "txtManualGridWidth_Change",
       [this] { txtManualGridWidth_Change(); });
    On(cmbSourceStationTable, &QComboBox::currentIndexChanged, "cmbSourceStationTable_Click",
       [this] { cmbSourceStationTable_Click(); });
    for (auto* list : {cmbSourceFromStation, cmbSourceToStation})
        On(list, &QComboBox::currentIndexChanged, "cmbSourceStation_Click",
           [this] { StationCheck(); });
    On(txtStationInterval, &QLineEdit::textChanged, "txtStationInterval_Change",
       [this] { StationCheck(); });
    // The tooltip shows the whole name when the box is too narrow for it.
    On(txtNewTableName, &QLineEdit::textChanged, "txtNewTableName_Change",
       [this] { txtNewTableName->setToolTip(txtNewTableName->text()); });
    On(cmdCreateTable, &QToolButton::clicked, "cmdCreateTable_Click",
       [this] { cmdCreateTable_Click(); });
}

frmSMapSettings::~frmSMapSettings() = default;

// ---- temporary graphics -----------------------------------------------------------------

void frmSMapSettings::Perm_DrawPoint(const ComPtr<IHostPoint>& point, const std::string& name,
                                     double red, double green, double blue, double size) {
    // The form's drawing methods add m_Application to the shared procedures, so it must be set
    // before one of them is called.
    strip::Perm_DrawPoint(point, m_Application, name, red, green, blue, size);
}

void frmSMapSettings::Perm_DrawLineFromPoints(const ComPtr<IHostPoint>& from,
                                              const ComPtr<IHostPoint>& to,
                                              const std::string& name, double red, double green,
                                              double blue, double size) {
    strip::Perm_DrawLineFromPoints(from, to, m_Application, name, red, green, blue, size, false);
}

void frmSMapSettings::Perm_DrawTextFromPoint(const ComPtr<IHostPoint>& point,
                                             const std::string& text, const std::string& name,
                                             double red, double green, double blue, double size) {
    strip::Perm_DrawTextFromPoint(point, text, m_Application, name, red, green, blue, size);
}

void frmSMapSettings::RemoveGraphicsByName(const ComPtr<IHostDocument>& doc,
                                           const std::string& prefix) {
    strip::RemoveGraphicsByName(doc, prefix);
}

// ---- loading ----------------------------------------------------------------------------

void frmSMapSettings::LoadSteps() {
    // The route comes first because the extent rule in ControlsState and the filling of a new
    // station table both read it. If no route can be made from the selection, the user sees the
    // reason and the form is unloaded before a list is filled.
    int step = 0;
    try {
        step = 1;
        std::string problem = strip::CreateStripMapPolyline(m_Application, m_pStripMapRoute);
        if (!problem.empty()) {
            host::ui::service().message(problem, "Create Map Grids", host::ui::Buttons::Ok,
                                        host::ui::Icon::Critical);
            Unload();
            return;
        }
        step = 2;
        // The divisions are between integers, so the size is 329 by 377; the fraction of 377.67 is
        // dropped.
        resize(4935 / 15, 5665 / 15);
        // Set before the lists are loaded: selecting their first entries runs handlers that
        // validate, and validation goes by the current page.
        m_CurrentStep = 0;
        step = 3;
        LoadLayersComboBox();
        LoadUnitsComboBox(cmbGridSizeUnits);
        LoadDataTablesComboBox();
        step = 4;
        lblCurrFrameName->setText(QString::fromStdString(GetFocusMapName(m_Application)));
        step = 5;
        auto doc = need(m_Application.get())->document();
        ComPtr<IHostDataFrame> map = need(doc.get())->focusMap();
        int units = need(map.get())->mapUnits();
        // Unknown map units end the loading here, before the unit and scale labels are filled.
        if (RefuseUnknownUnits(units))
            return;
        step = 6;
        lblMapUnits->setText(QString::fromStdString(GetUnitsName(units)));
        // This label is also where the current scale is kept. ControlsState and
        // BuildStripMapSettings read the number back from its text, so its format must stay one
        // that ReadNumber understands.
        lblCurrentMapScale->setText(QString::fromStdString(FormatGrouped(map->mapScale(), 0)));
        step = 7;
        // The pages' wrapped texts need more height in this system's fonts than the
        // form's own size gives them: as tall as the tallest page, never shorter.
        int needed = height();
        for (int page = 0; page <= LastStep(); ++page) {
            ShowWizardStep(page);
            needed = std::max(needed, heightForWidth(width()));
        }
        resize(width(), needed);
        // Measuring has turned through all the pages, so the page of the current step is shown
        // again before the controls are validated.
        ShowWizardStep(m_CurrentStep);
        SetControlsState();
        SetFormTopmost(this);
    } catch (...) {
        ReportLoadFailure(step);
    }
}

void frmSMapSettings::LoadLayersComboBox() {
    int step = 0;
    try {
        step = 1;
        // Without the blocker, emptying and refilling the list would run its handler on a
        // half-filled list. It ends with the try block, so the selection made after it is
        // signalled.
        QSignalBlocker block(cmbPolygonLayers);
        cmbPolygonLayers->clear();
        cmbPolygonLayers->addItem(NotSet);
        step = 2;
        auto map = FocusMap();
        step = 3;
        // Only polygon layers are offered, since the pages are stored as polygons. Index 0 has to
        // stay the placeholder, because cmbPolygonLayers_Click takes an index above 0 as a layer.
        ForEachFeatureLayer(map, [this](IHostLayer* layer, bool polygon) {
            if (polygon)
                AddSorted(cmbPolygonLayers, layer->name(), 1);
        });
    } catch (...) {
        Box("LoadLayersComboBox", step);
    }
    // The selection runs the list's click, as the platform's does.
    cmbPolygonLayers->setCurrentIndex(-1);
    // Qt signals only a change of index, and the first entry added to an empty list is already
    // current. Going through -1 makes the move to 0 a change. This stands outside the try block,
    // so it also happens after a failed load.
    cmbPolygonLayers->setCurrentIndex(0);
}

void frmSMapSettings::LoadDataTablesComboBox() {
    int step = 0;
    try {
        step = 1;
        {
            // The inner block ends this blocker before step 4. If it lived longer, the selection
            // there would be silent and the two column lists would not be reset.
            QSignalBlocker block(cmbSourceStationTable);
            cmbSourceStationTable->clear();
            cmbSourceStationTable->addItem(NotSet);
            step = 2;
            auto doc = need(m_Application.get())->document();
            auto tables = model::Query<IHostDocumentTables>(need(doc.get()))->tables();
            step = 3;
            // The enumeration is put back to its start before reading; next then gives null after
            // the last table, which ends the loop.
            need(tables.get())->reset();
            while (auto dataset = tables->next())
                AddSorted(cmbSourceStationTable, dataset->name(), 1);
        }
        step = 4;
        cmbSourceStationTable->setCurrentIndex(-1);
        cmbSourceStationTable->setCurrentIndex(0);
        step = 5;
        StationCheck();
    } catch (...) {
        Box("LoadDataTablesComboBox", step);
    }
}

// ---- handlers ---------------------------------------------------------------------------

void frmSMapSettings::cmbPolygonLayers_Click() {
    // The placeholder, or no selection, leaves the role lists as they are and only validates
    // again.
    if (cmbPolygonLayers->currentIndex() > 0) {
        // Everything is read before a list changes, so a failure leaves them as they were.
        std::vector<std::string> texts, numbers;
        LayerFieldNames(Selected(cmbPolygonLayers), texts, numbers);
        // The blockers live to the end of this if block. The many changes below therefore run no
        // validation, and the call after the block does it once on the finished lists.
        QSignalBlocker a(cmbFieldStripMapName), b(cmbFieldMapScale), c(cmbFieldGridAngle),
            d(cmbFieldSeriesNumber);
        for (auto* list :
             {cmbFieldStripMapName, cmbFieldMapScale, cmbFieldGridAngle, cmbFieldSeriesNumber}) {
            list->clear();
            list->addItem(None);
        }
        // Text fields can only take the series name; the number fields are offered for scale,
        // angle and number.
        for (const auto& name : texts)
            AddSorted(cmbFieldStripMapName, name, 1);
        // All three lists get the same names in the same way, so one index stands for the same
        // field in each. The clash rule in ControlsState compares indexes and depends on this.
        for (auto* list : {cmbFieldMapScale, cmbFieldGridAngle, cmbFieldSeriesNumber})
            for (const auto& name : numbers)
                AddSorted(list, name, 1);
        for (auto* list :
             {cmbFieldStripMapName, cmbFieldMapScale, cmbFieldGridAngle, cmbFieldSeriesNumber})
            list->setCurrentIndex(0);
    }
    SetControlsState();
}

// Pairs each role list with the field that serves it in a new layer. The names must stay the same
// as those in CreateStripMapFields.
std::vector<std::pair<QComboBox*, const char*>> frmSMapSettings::NewLayerRoles() {
    return {{cmbFieldStripMapName, "SMAP_NAME"},
            {cmbFieldGridAngle, "SMAP_ANGLE"},
            {cmbFieldSeriesNumber, "SMAP_NUM"},
            {cmbFieldMapScale, "SMAP_SCALE"}};
}

void frmSMapSettings::OtherScaleChosen(int index) {
    // An absolute size is met only by a frame size given in page units.
    if (index == 2)
        optGridSize[1]->setChecked(true);
}

void frmSMapSettings::txtManualGridWidth_Change() {
    // With an absolute size the frame must keep the proportions of the ground size, so its height
    // follows from its width. A ground size of 5000 by 2500 and a frame width of 10 give 2500 /
    // 5000 * 10 = 5. Text that isn't a number yet leaves the height alone.
    if (optScaleSource[2]->isChecked() && IsNumeric(txtManualGridWidth->text())) {
        double width = ReadNumber(txtAbsoluteGridWidth);
        double height = ReadNumber(txtAbsoluteGridHeight);
        double frame = ReadNumber(txtManualGridWidth);
        // A floating-point division by zero would not fail by itself but write an infinity or NaN
        // into the height box, so it is raised as an error.
        if (width == 0)
            throw host::Error(DISP_E_DIVBYZERO, "", "Division by zero");
        txtManualGridHeight->setText(QString::fromStdString(Shortest(height / width * frame)));
    }
    // Comes after the height is written, so the frame rule sees the new pair of numbers.
    SetControlsState();
}

void frmSMapSettings::optChooseStationValues_Click(int index) {
    // The two groups exclude each other: index 1 enables the existing table's controls, index 2
    // those for a new table, and index 0 neither.
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblChooseATable, cmbSourceStationTable, lblSourceFromAndTo, lblSourceFromStat,
             cmbSourceFromStation, lblSourceToStat, cmbSourceToStation})
        w->setEnabled(index == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{lblInterval, txtStationInterval,
                                                      lblStationUnits, txtNewTableName,
                                                      cmdCreateTable})
        w->setEnabled(index == 2);
    StationCheck();
}

void frmSMapSettings::cmbSourceStationTable_Click() {
    int step = 0;
    try {
        step = 1;
        {
            // The old table's columns go before the new table is looked up, so they can't be
            // chosen for the wrong table. Both lists end at index -1 with an empty text, which
            // StationValuesComplete counts as not chosen; the user has to pick both columns.
            QSignalBlocker a(cmbSourceFromStation), b(cmbSourceToStation);
            for (auto* list : {cmbSourceFromStation, cmbSourceToStation}) {
                list->clear();
                list->addItem(NotSet);
                list->setCurrentIndex(-1);
            }
        }
        step = 2;
        auto dataset = FindDatasetByName(Selected(cmbSourceStationTable), m_Application);
        // Without a dataset, as for the placeholder, there are no columns to offer.
        if (!dataset)
            return;
        step = 3;
        ComPtr<IHostFields> fields = model::Query<IHostTable>(dataset.get())->fields();
        QSignalBlocker a(cmbSourceFromStation), b(cmbSourceToStation);
        for (int i = 0, n = need(fields.get())->fieldCount(); i < n; ++i) {
            auto field = fields->field(i);
            int type = field->type();
            // Keeps the numeric columns with one range test, which relies on the numeric field
            // types being neighbours in the enumeration.
            if (type >= gdb::FieldTypeSmallInteger && type <= gdb::FieldTypeDouble)
                for (auto* list : {cmbSourceFromStation, cmbSourceToStation})
                    AddSorted(list, field->name(), 1);
        }
        step = 4;
        StationCheck();
    } catch (...) {
        Box("cmbSourceStationTable_Click", step);
    }
}

// Each choice has its own rule. Stations chosen dynamically need nothing more, an existing table
// needs a table and both columns, and a new one needs a numeric interval and the name of the table
// that was made. With no choice checked the page is incomplete.
bool frmSMapSettings::StationValuesComplete() const {
    if (optChooseStationValues[0]->isChecked())
        return true;
    if (optChooseStationValues[1]->isChecked()) {
        // Tests the texts, not just the placeholder, because the column lists can stand at index
        // -1, where the text is empty.
        for (auto* list : {cmbSourceStationTable, cmbSourceFromStation, cmbSourceToStation})
            if (list->currentText().isEmpty() || list->currentText() == NotSet)
                return false;
        return true;
    }
    if (optChooseStationValues[2]->isChecked())
        return IsNumeric(txtStationInterval->text()) && !txtNewTableName->text().isEmpty();
    return false;
}

// ---- validation -------------------------------------------------------------------------

void frmSMapSettings::ControlsState(int& phase) {
    // The phase is the caller's variable, so it keeps its value when something below throws and
    // shows how far the check came: reading numbers, page rules, extent, buttons, then the marking
    // of the boxes.
    phase = 0;
    // An empty label becomes "0", which can be read as a number and fails the rule that a current
    // scale must be above 0.
    if (lblCurrentMapScale->text().isEmpty())
        lblCurrentMapScale->setText("0");
    double manualScale = ReadNumber(txtManualMapScale);
    double frameHeight = ReadNumber(txtManualGridHeight);
    double frameWidth = ReadNumber(txtManualGridWidth);
    double absoluteHeight = ReadNumber(txtAbsoluteGridHeight);
    double absoluteWidth = ReadNumber(txtAbsoluteGridWidth);

    phase = 1;
    bool nameOk = !txtStripMapSeriesName->text().isEmpty();
    bool current = optScaleSource[0]->isChecked(), manual = optScaleSource[1]->isChecked(),
         absolute = optScaleSource[2]->isChecked();
    // Only the numbers of the checked source count, so a leftover 0 in another source's box
    // doesn't hold the user up.
    bool scaleOk = (current && ReadNumber(lblCurrentMapScale->text()) > 0) ||
                   (manual && manualScale > 0) ||
                   (absolute && absoluteWidth > 0 && absoluteHeight > 0);
    bool specified = optGridSize[1]->isChecked();
    // For an absolute size the width alone is enough, since txtManualGridWidth_Change calculates
    // the height from it.
    bool frameOk = optGridSize[0]->isChecked() || (specified && frameWidth > 0 && frameHeight > 0) ||
                   (absolute && frameWidth > 0);
    bool newLayer = NewLayer();
    bool layerOk = LayerOk();
    bool rolesOk = cmbFieldStripMapName->currentIndex() > 0 &&
                   cmbFieldGridAngle->currentIndex() > 0 &&
                   cmbFieldSeriesNumber->currentIndex() > 0;

    phase = 2;
    // The layer must be able to hold the route. A layer outside a dataset and a new layer pass at
    // once; otherwise the route's envelope has to lie within the layer's valid extent, edges
    // included. With a valid x range of 0 to 1000, a route from 200 to 1000 passes and one from
    // 200 to 1001 doesn't.
    bool extentOk = false;
    if (layerOk && !newLayer) {
        bool inDataset = false;
        auto layer = ChosenLayer(inDataset);
        if (!inDataset) {
            extentOk = true;
        } else {
            auto v = GetValidExtentForLayer(layer);
            ComPtr<IHostEnvelope> r = need(m_pStripMapRoute.get())->envelope();
            extentOk = r->xMin() >= v->xMin() && r->xMax() <= v->xMax() &&
                       r->yMin() >= v->yMin() && r->yMax() <= v->yMax();
        }
    } else if (layerOk) {
        extentOk = true;
    }
    int a = cmbFieldGridAngle->currentIndex(), s = cmbFieldMapScale->currentIndex(),
        n = cmbFieldSeriesNumber->currentIndex();
    // No two of the angle, scale and number roles may share a field. Index 0 means not chosen and
    // never clashes: indexes 2, 0 and 3 are fine, while an angle and a number both at 2 are not.
    // The name role isn't compared, as its list holds text fields.
    bool clash = (a > 0 && (a == s || a == n)) || (s > 0 && s == n);

    phase = 3;
    switch (m_CurrentStep) {
    case 0:
        // A new layer is picked with the button and an existing one from the list, so only the
        // controls of one way are enabled. Removing earlier pages makes sense just for an existing
        // layer.
        SetStepButtons(layerOk && nameOk, "Next >");
        for (QWidget* w : std::initializer_list<QWidget*>{cmbPolygonLayers, chkRemovePreviousGrids,
                                                          lblClearExistingGridsPart2})
            w->setEnabled(!newLayer);
        cmdSetNewGridLayer->setEnabled(newLayer);
        break;
    case 1:
        SetStepButtons(rolesOk && !clash, nullptr);
        // The roles of a new layer are fixed by NewLayerRoles, so the lists only show them.
        for (auto* list : {cmbFieldStripMapName, cmbFieldSeriesNumber, cmbFieldGridAngle,
                           cmbFieldMapScale})
            list->setEnabled(!newLayer);
        break;
    case 2:
        // The extent is judged on this page, together with the scale, although it depends on the
        // layer chosen on page 0.
        SetStepButtons(scaleOk && extentOk, "Next >");
        break;
    case 3:
        SetStepButtons(frameOk, "Next >");
        // While an absolute size is chosen the height is a calculated value, and taking the frame
        // from the current layout is closed as well. The user can change only the width.
        txtManualGridHeight->setReadOnly(absolute);
        lblFrameHeight->setEnabled(!absolute);
        optGridSize[0]->setEnabled(!absolute);
        break;
    // The general check knows no rule for the station page and passes false; that page's rule is
    // in StationValuesComplete.
    default: // the last page and any other
        SetStepButtons(false, nullptr);
    }

    phase = 4;
    ShowScaleAndFrameBoxes(manual, scaleOk, specified, frameOk);
}

// ---- station tables ---------------------------------------------------------------------

void frmSMapSettings::cmdCreateTable_Click() {
    int step = 0;
    try {
        step = 1;
        // The interval is checked before the dialog opens, so the user isn't asked for a place and
        // a name in vain. A refusal or a cancelled dialog clears the name box, so the name of an
        // earlier table doesn't stand for this attempt.
        QString intervalText = txtStationInterval->text();
        if (!IsNumeric(intervalText)) {
            host::ui::messageBox("Interval Must be numeric.");
            txtNewTableName->clear();
            return;
        }
        double interval = ReadNumber(intervalText.trimmed());
        // The fill could never step backwards along the route.
        if (interval < 0) {
            host::ui::messageBox("Interval Must be greater than zero.");
            txtNewTableName->clear();
            return;
        }
        step = 2;
        auto dialog = host::framework::HostCatalogDialog::create();
        dialog->setObjectFilter(host::framework::HostTableFilter::create());
        dialog->setTitle("Create a Station Values Table");
        // The application's window is the dialog's parent, which keeps the dialog in front of it
        // while it is open.
        bool confirmed = dialog->doModalSave(need(m_Application.get())->hWnd());
        step = 3;
        if (!confirmed) {
            txtNewTableName->clear();
        } else {
            step = 4;
            auto location = dialog->finalLocation();
            std::string name = dialog->name();
            if (name.empty()) {
                host::ui::messageBox("No table name was given.");
                txtNewTableName->clear();
            } else {
                step = 5;
                auto table = CreateStationsTable(location, name);
                // Null means that no table was made, so there is nothing to fill or to name.
                if (!table) {
                    txtNewTableName->clear();
                } else {
                    step = 6;
                    // The rows are written before the table joins the map, and the name is set
                    // last because a text in that box marks the choice as complete.
                    AutoPopulateStationTable(table, m_pStripMapRoute, interval);
                    AddTableToMap(table, name, m_Application);
                    txtNewTableName->setText(QString::fromStdString(name));
                }
            }
        }
        step = 7;
        StationCheck();
    } catch (...) {
        Box("cmdCreateTable_Click", step);
    }
}

ComPtr<IHostTable> frmSMapSettings::CreateStationsTable(const ComPtr<IHostCatalogObject>& location,
                                                        const std::string& name) {
    int step = 0;
    try {
        step = 1;
        // The kind of place decides how the workspace is opened and how an existing table is
        // noticed. A null result tells the caller that no table was made.
        std::string category = need(location.get())->category();
        std::string path = location->fullName();
        ComPtr<IHostWorkspace> workspace;
        bool exists = false;
        // Asking for a table that isn't there may throw or give null, and both count as absent. A
        // null workspace does too; it then fails at the creation in step 5.
        auto tableOpens = [&name](const ComPtr<IHostWorkspace>& ws) {
            try {
                return model::Query<IHostFeatureWorkspace>(need(ws.get()))->openTable(name) !=
                       nullptr;
            } catch (...) {
                return false;
            }
        };
        step = 2;
        if (category == catalog::PersonalGeodatabase) {
            // Here the test needs only the path, so the workspace is opened just for a free name.
            // It stays null for a taken one, and step 3 returns before it is used.
            exists = TableExists(path, name);
            if (!exists)
                workspace = gdb::createPersonalGeodatabaseFactory()->openFromFile(path, 0);
        } else if (category == catalog::FileGeodatabase) {
            // The other way round from the personal geodatabase: the test opens the table, so the
            // workspace must be there first.
            workspace = gdb::createFileGeodatabaseFactory()->openFromFile(path, 0);
            exists = tableOpens(workspace);
        } else if (category == catalog::SpatialDatabaseConnection) {
            // The place is a connection object. It is opened to get its connection properties,
            // with which the factory then opens the workspace.
            ComPtr<IUnknown> opened = need(location->internalObjectName().get())->open();
            auto connection = opened ? opened.as<IHostWorkspace>() : nullptr;
            if (!connection)
                return nullptr;
            workspace = gdb::createSpatialDatabaseFactory()->open(connection->connectionProperties(), 0);
            exists = tableOpens(workspace);
        } else if (category == catalog::FolderConnection || category == catalog::Folder) {
            // In a folder a table is a dBASE file, so a file of that name means the table exists.
            exists = FileExists(path + "/" + name + ".dbf");
            if (!exists)
                workspace = gdb::createFolderWorkspaceFactory()->openFromFile(path, 0);
        } else {
            host::ui::service().message(std::string("A Table Cannot be Created at This Location.") +
                                            CRLF + "Please Select a Geodatabase or Folder Location.",
                                        "Cannot Create Table", host::ui::Buttons::Ok,
                                        host::ui::Icon::Information);
            return nullptr;
        }
        step = 3;
        if (exists) {
            host::ui::service().message("The " + name + " Table Already Exists at This Location.",
                                        "", host::ui::Buttons::Ok, host::ui::Icon::Exclamation);
            return nullptr;
        }
        step = 4;
        auto fields = gdb::createFields();
        auto edit = model::Query<IHostFieldsEdit>(fields.get());
        auto oid = gdb::createField();
        auto oidEdit = model::Query<IHostFieldEdit>(oid.get());
        oidEdit->setName("OID");
        oidEdit->setType(gdb::FieldTypeOID);
        edit->addField(oid.get());
        // The station column names are used again by AutoPopulateStationTable, AddTableToMap and
        // BuildStripMapSettings, so a change here has to be made there too.
        for (const char* station : {"FROM_STAT", "TO_STAT"}) {
            auto field = gdb::createField();
            auto f = model::Query<IHostFieldEdit>(field.get());
            f->setName(station);
            f->setType(gdb::FieldTypeDouble);
            // Eighteen digits in all with eleven after the decimal point leave seven before it,
            // the same as the station fields in CreateStripMapFields.
            f->setPrecision(18);
            f->setScale(11);
            f->setIsNullable(true);
            edit->addField(field.get());
        }
        step = 5;
        return model::Query<IHostFeatureWorkspace>(need(workspace.get()))
            ->createTable(name, fields.get(), nullptr, nullptr, "");
    } catch (...) {
        Box("CreateStationsTable", step);
        return nullptr;
    }
}

void frmSMapSettings::AutoPopulateStationTable(const ComPtr<IHostTable>& table,
                                               const ComPtr<IHostPolyline>& route,
                                               double interval) {
    // Cuts the route's range of measures into joined rows. For measures from 1200 to 35000 and an
    // interval of 10000 the rows are 1200 to 10000, 10000 to 20000, 20000 to 30000 and 30000 to
    // 35000.
    int step = 0;
    try {
        step = 1;
        // The range starts from the first measure, so measures beyond the start values
        // (999999999 and -999999999, which a route without measures reports) count too.
        double smallest = 999999999, largest = -999999999;
        bool measured = false;
        // All vertices are read, not just the two ends, because the measures need not rise along
        // the route.
        auto vertices = model::Query<IHostPointCollection>(need(route.get()))->vertices();
        vertices->reset();
        while (auto vertex = vertices->next()) {
            double m = vertex->point->m();
            // A vertex without a measure has no station to give.
            if (std::isnan(m))
                continue;
            if (!measured || m < smallest)
                smallest = m;
            if (!measured || m > largest)
                largest = m;
            measured = true;
        }
        step = 2;
        // Can be true only when no vertex had a measure and the start values still stand: a single
        // measured vertex makes both values equal. The table then stays empty.
        if (smallest > largest) {
            host::ui::messageBox(std::string("Error: From Station is greater than To Station.") +
                                 CRLF + "From Station: " + Shortest(smallest) + CRLF +
                                 "To Station: " + Shortest(largest));
            return;
        }
        step = 3;
        auto divide = [](double a, double b) {
            if (b == 0)
                throw host::Error(DISP_E_DIVBYZERO, "", "Division by zero");
            return a / b;
        };
        // An interval lost in the measures' rounding would never move TO on: the rest of the
        // route is then one row.
        auto next = [largest](double from, double to) {
            return to > largest || to <= from ? largest : to;
        };
        // The first row ends on a multiple of the interval, so later stations are round numbers.
        // For a start at 1200, 11200 / 10000 = 1.12 rounds to 1 and gives 10000. For 7000, 1.7
        // rounds to 2 and gives 20000, so the first row is between half an interval and one and a
        // half long.
        double from = smallest;
        double to = next(from, interval * std::nearbyint(divide(smallest + interval, interval)));
        step = 4;
        auto cursor = need(table.get())->insert(true);
        step = 5;
        // The last row is cut at the largest measure: a TO of 40000 becomes 35000 when the route
        // ends there. FROM then reaches that value and the loop ends. A route whose measures are
        // all equal gets no row.
        while (from < largest) {
            auto buffer = table->createRowBuffer();
            ComPtr<IHostFields> fields = buffer->fields();
            buffer->setValue(fields->findField("FROM_STAT"), host::com::Variant(from));
            buffer->setValue(fields->findField("TO_STAT"), host::com::Variant(to));
            cursor->insertRow(buffer.get());
            // Each row starts where the one before it ended, so the stations have neither gaps nor
            // overlaps.
            from = to;
            to = next(from, to + interval);
        }
        step = 6;
        // Rows left in the buffer at the cursor's release would fail unseen.
        cursor->flush();
    } catch (...) {
        Box("AutoPopulateStationTable", step);
    }
}

void frmSMapSettings::AddTableToMap(const ComPtr<IHostTable>& table, const std::string& name,
                                    const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(app.get())->document();
        ComPtr<IHostDataFrame> map = need(doc.get())->focusMap();
        step = 2;
        // The map shows a table through a map table object that wraps it. It gets the name the
        // table was created with, which is also the name the settings receive.
        auto mapTable = host::carto::HostMapTable::create();
        mapTable->setTable(table);
        mapTable->setName(name);
        mapTable->setDisplayField("FROM_STAT");
        step = 3;
        model::Query<IHostDataFrameTables>(need(map.get()))->addStandaloneTable(mapTable);
    } catch (...) {
        Box("AddTableToMap", step);
    }
}

// ---- new layer --------------------------------------------------------------------------

void frmSMapSettings::cmdSetNewGridLayer_Click() {
    int step = 0;
    try {
        PickNewLayerLocation(step);
    } catch (...) {
        Box("cmdSetNewGridLayer_Click", step);
    }
}

// Describes the fields of a new layer by name, alias, type, length, precision and scale. The four
// SMAP names must match NewLayerRoles, or the role lists would name fields the layer doesn't have.
// The station fields carry the same names as the columns of a station table.
ComPtr<IHostFields> frmSMapSettings::CreateStripMapFields() {
    return CreateLayerFields({{"OID", "Object ID", gdb::FieldTypeOID, 0, 0, 0},
                              {"SMAP_NAME", "StripMapName", gdb::FieldTypeString, 50, 0, 0},
                              {"SMAP_ANGLE", "Map Angle", gdb::FieldTypeDouble, 0, 18, 11},
                              {"SMAP_NUM", "Number In Series", gdb::FieldTypeInteger, 0, 0, 0},
                              {"SMAP_SCALE", "Plot Scale", gdb::FieldTypeDouble, 0, 18, 11},
                              {"FROM_STAT", nullptr, gdb::FieldTypeDouble, 0, 18, 11},
                              {"TO_STAT", nullptr, gdb::FieldTypeDouble, 0, 18, 11},
                              {"IN_GRID", nullptr, gdb::FieldTypeString, 10, 0, 0}});
}

// ---- finish -----------------------------------------------------------------------------

double frmSMapSettings::CalculatePageToMapRatio(const ComPtr<IHostApplication>& app) const {
    // Hands the shared calculation this wizard's choice for a map that isn't projected. The kolt::
    // is needed, since the bare name would find this method itself.
    RatioInputs inputs;
    inputs.unprojected = UnprojectedRatio::OneMetrePerUnit;
    return kolt::CalculatePageToMapRatio(app, inputs);
}

void frmSMapSettings::BuildStripMapSettings() {
    // Filled as a local object and published at the very end, so a setter that fails leaves
    // StripMapSettings as it was.
    auto settings = host::com::makeObject<clsCreateStripMap>();
    // The setters report failure by their result alone. Turning it into an exception stops the
    // filling at the first failure and takes it to the catch block in Finish.
    auto ok = [](HRESULT hr) { host::com::throwIfFailed(hr); };
    // The string returned here is a temporary that lives until the end of the statement, so its
    // pointer is valid for the setter call it is passed to, but must not be kept in a variable.
    auto text = [](const std::string& s) { return host::com::Bstr(s); };
    auto flag = [](bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; };
    ok(settings->put_StripMapName(text(txtStripMapSeriesName->text().toStdString()).get()));
    ok(settings->put_FlipPolyline(flag(chkFlipLine->isChecked())));
    // An absolute size sets no scale here, because its scale depends on the frame size that is
    // handled next.
    if (optScaleSource[0]->isChecked())
        ok(settings->put_MapScale(ReadNumber(lblCurrentMapScale->text())));
    else if (optScaleSource[1]->isChecked())
        ok(settings->put_MapScale(ReadNumber(txtManualMapScale)));
    SetFrameSize(*settings);
    // Comes after SetFrameSize on purpose: for an absolute size the typed width and the calculated
    // height replace whatever frame size was set there.
    if (optScaleSource[2]->isChecked()) {
        double ratio = CalculatePageToMapRatio(m_Application);
        double width = ReadNumber(txtManualGridWidth), height = ReadNumber(txtManualGridHeight);
        ok(settings->put_FrameWidthInPageUnits(width));
        ok(settings->put_FrameHeightInPageUnits(height));
        auto divide = [](double a, double b) {
            if (b == 0)
                throw host::Error(DISP_E_DIVBYZERO, "", "Division by zero");
            return a / b;
        };
        // The scale follows from the longer side of the frame. With a ratio of 12, a ground width
        // of 5000 and a frame of 10 by 5 it is 12 * 5000 / 10 = 6000. When the height was
        // calculated from the width, the other side gives the same scale: 12 * 2500 / 5 = 6000.
        if (width >= height)
            ok(settings->put_MapScale(divide(ratio * ReadNumber(txtAbsoluteGridWidth), width)));
        else
            ok(settings->put_MapScale(divide(ratio * ReadNumber(txtAbsoluteGridHeight), height)));
    }
    SetDestinationLayer(*settings);
    ok(settings->put_FieldNameStripMapName(text(Selected(cmbFieldStripMapName)).get()));
    ok(settings->put_FieldNameMapAngle(text(Selected(cmbFieldGridAngle)).get()));
    ok(settings->put_FieldNameNumberInSeries(text(Selected(cmbFieldSeriesNumber)).get()));
    // The scale field is optional, so "<None>" is not passed on as if it were a field name.
    if (cmbFieldMapScale->currentIndex() > 0)
        ok(settings->put_FieldNameScale(text(Selected(cmbFieldMapScale)).get()));
    ok(settings->put_RemoveCurrentGrids(flag(chkRemovePreviousGrids->isChecked())));
    ok(settings->putref_StripMapRoute(m_pStripMapRoute.get()));
    // Both table choices reach the generator in the same form: a table name and two column names.
    // For a new table the columns are the ones CreateStationsTable made.
    if (optChooseStationValues[1]->isChecked()) {
        ok(settings->put_LoadStationsFromTable(VARIANT_TRUE));
        ok(settings->put_StationValuesTable(text(Selected(cmbSourceStationTable)).get()));
        ok(settings->put_StationValuesFROMColumn(text(Selected(cmbSourceFromStation)).get()));
        ok(settings->put_StationValuesTOColumn(text(Selected(cmbSourceToStation)).get()));
    } else if (optChooseStationValues[2]->isChecked()) {
        ok(settings->put_LoadStationsFromTable(VARIANT_TRUE));
        ok(settings->put_StationValuesTable(text(txtNewTableName->text().toStdString()).get()));
        ok(settings->put_StationValuesFROMColumn(text("FROM_STAT").get()));
        ok(settings->put_StationValuesTOColumn(text("TO_STAT").get()));
    } else {
        ok(settings->put_LoadStationsFromTable(VARIANT_FALSE));
    }
    // From here on the command that showed the wizard can find the finished settings.
    StripMapSettings = settings;
}

void frmSMapSettings::Finish() {
    int step = 0;
    try {
        step = 1;
        auto doc = need(m_Application.get())->document();
        step = 2;
        // The marks at the route's ends were drawn to help with the choices, so they go before the
        // pages are generated.
        RemoveGraphicsByName(doc, strip::kTemporaryGraphics);
        step = 3;
        BuildStripMapSettings();
        // The layer is created only after the settings could be built, so a mistake in the choices
        // doesn't leave an empty layer behind. It is then handed to the settings as their
        // destination.
        if (NewLayer()) {
            step = 4;
            auto fields = CreateStripMapFields();
            ComPtr<IHostDataFrame> map = need(doc.get())->focusMap();
            auto layer = CreateNewLayer(map, fields.get());
            host::com::throwIfFailed(StripMapSettings->putref_DestinationFeatureLayer(layer.get()));
        }
        step = 5;
        // Hides the form without unloading it, because the command still has to read
        // StripMapSettings from it and unloads it afterwards.
        hide();
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::service().message("Error: " + std::to_string(step) + " - " +
                                        CurrentErrorDescription(),
                                    "cmdNext_Click");
        // The form stays open on the last page, so the user can change something and try again.
        m_CurrentStep = 4;
    }
}

} // namespace kolt
