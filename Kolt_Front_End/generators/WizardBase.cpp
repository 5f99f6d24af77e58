/*
 * Carries the common part of the grid wizards: a window with a stack of step frames, one shown at
 * a time, and Back, Next and Cancel buttons. Controls are built by the Make methods, laid out by
 * the Place methods and then connected, in this order, because each stage uses pointers set by an
 * earlier one. Handlers end in SetControlsState, which has ControlsState bring the controls up to
 * date. Next on the last step leads to Finish. The shared state is m_CurrentStep and
 * m_Application, which ShowModeless sets and closing releases.
 */
#include "Kolt_Front_End/generators/WizardBase.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/generators/JqFilter.h"
#include "Kolt_Front_End/generators/modGenerators.h"
#include "host/com/Variant.h"
#include "host/framework/CatalogDialog.h"
#include "host/framework/Handles.h"
#include "host/framework/HostApplication.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"
#include "host/geodatabase/Geodatabase.h"

#include <QCloseEvent>
#include <QCollator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kolt {

using host::ComPtr;
using host::com::need;

namespace {

// Digits, backspace and one point pass; everything else is dropped before the box sees it.
// The whole text counts, so a selected point does not let a second one in.
class NumericKeyFilter final : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key. Text set from code or pasted with the mouse does not pass
    // here, so ReadNumber still has to reject what is not a number. A minus sign is dropped, so a
    // negative value cannot be typed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box)
            return false;
        // Keys that type nothing (arrows, Home, Tab) are not characters.
        if (key->text().isEmpty())
            return false;
        QChar c = key->text().at(0);
        if (key->key() == Qt::Key_Backspace || c == QChar(8))
            return false;
        // isDigit also accepts digits of other scripts; the limit of 128 leaves 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            return false;
        if (c == '.' && !box->text().contains('.'))
            return false;
        return true;
    }
};

} // namespace

WizardBase::WizardBase(const char* caption)
    : LoadedForm(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      cmdBack(new QPushButton("< Back", this)), cmdNext(new QPushButton("Next >", this)),
      cmdClose(new QPushButton("Cancel", this)), m_stepArea(new QWidget(this)) {
    FrontEndModule::formMade();
    setWindowTitle(caption);
    cmdBack->setObjectName("cmdBack");
    cmdNext->setObjectName("cmdNext");
    cmdClose->setObjectName("cmdClose");
    auto* steps = new QVBoxLayout(m_stepArea);
    steps->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_stepArea, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    QObject::connect(cmdNext, &QPushButton::clicked, this,
                     [this] { Guard("cmdNext_Click", [this] { cmdNext_Click(); }); });
    QObject::connect(cmdBack, &QPushButton::clicked, this,
                     [this] { Guard("cmdBack_Click", [this] { cmdBack_Click(); }); });
    QObject::connect(cmdClose, &QPushButton::clicked, this,
                     [this] { Guard("cmdClose_Click", [this] { cmdClose_Click(); }); });
}

// The order of the calls gives the step numbers: the first frame added is step 0. The frames share
// one layout, where hidden widgets take no room, so the shown frame gets the whole area.
// m_stepArea becomes the owner.
QWidget* WizardBase::AddStep(QWidget* frame) {
    frame->setParent(m_stepArea);
    m_stepArea->layout()->addWidget(frame);
    frame->hide();
    m_steps.push_back(frame);
    return frame;
}

QLineEdit* WizardBase::NumberBox(const char* name) {
    // The 0 is set before the signal is connected, so making a box does not start validation while
    // other controls may still be missing. A layout that takes the box later gives it its own
    // parent widget.
    auto* box = new QLineEdit("0", this);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    if (!m_keyFilter)
        m_keyFilter = new NumericKeyFilter(this);
    box->installEventFilter(m_keyFilter);
    // Text set from code validates too, as the platform's change event does.
    QObject::connect(box, &QLineEdit::textChanged, this, [this] { SetControlsState(); });
    return box;
}

void WizardBase::Guard(const char* name, const std::function<void()>& handler) {
    host::framework::HostApplication::guarded(name, handler);
}

void WizardBase::Tickle() { Reload(); }

void WizardBase::ShowWizardStep(int step) {
    // An invalid step leaves every frame hidden and shows a message; the range is tested before
    // m_steps is indexed. LastStep() must be below the number of frames added.
    for (auto* frame : m_steps)
        frame->hide();
    if (step < 0 || step > LastStep()) {
        host::ui::messageBox(InvalidStepText(step));
        return;
    }
    m_steps[std::size_t(step)]->move(0, 0);
    m_steps[std::size_t(step)]->show();
}

void WizardBase::cmdNext_Click() {
    ++m_CurrentStep;
    // SkipForward may return another step than the one given. If LastStep() is 3 and the user is
    // on 3, the counter becomes 4 and, unless SkipForward changes it, Finish runs with
    // m_CurrentStep at 4.
    m_CurrentStep = std::int16_t(SkipForward(m_CurrentStep));
    if (m_CurrentStep <= LastStep()) {
        ShowWizardStep(m_CurrentStep);
        SetControlsState();
        return;
    }
    Finish();
}

void WizardBase::cmdBack_Click() {
    if (m_CurrentStep > 0)
        --m_CurrentStep;
    ShowWizardStep(m_CurrentStep);
    SetControlsState();
}

// Hides the window without calling Unload, whereas the title bar's close button goes through
// closeEvent and unloads the form. The application reference is released here as well;
// ShowModeless sets it again.
void WizardBase::cmdClose_Click() {
    m_Application = nullptr;
    ClearResults();
    hide();
}

void WizardBase::Form_Unload() {
    m_Application = nullptr;
    ClearResults();
}

void WizardBase::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

// Number boxes call this straight from textChanged, without Guard, so it has to catch everything
// itself. ControlsState gets phase by reference, which lets the message tell how far it got.
void WizardBase::SetControlsState() {
    int phase = 0;
    try {
        ControlsState(phase);
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::service().message(CurrentErrorDescription(),
                                    "SetControlsState " + std::to_string(phase),
                                    host::ui::Buttons::Ok, host::ui::Icon::Exclamation);
    }
}

// Expects the list to be sorted from index fixed on; the entries before that keep their place at
// the top. With "<None>", "Alpha", "Delta" and fixed 1, "beta" goes to index 2. An entry equal to
// an existing one is inserted after it, not dropped.
void WizardBase::AddSorted(QComboBox* list, const std::string& text, int fixed) {
    static QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    QString entry = QString::fromStdString(text);
    int at = fixed;
    while (at < list->count() && collator.compare(list->itemText(at), entry) <= 0)
        ++at;
    list->insertItem(at, entry);
}

double WizardBase::ReadNumber(const QLineEdit* box) { return ReadNumber(box->text()); }

// An empty box counts as 0, so clearing it while typing is no error. Text that does not parse
// throws, which callers have to expect.
double WizardBase::ReadNumber(const QString& boxText) {
    std::string text = boxText.toStdString();
    if (text.empty())
        return 0;
    auto value = host::com::parseNumber(text);
    if (!value)
        throw host::Error(DISP_E_TYPEMISMATCH, "", "Type mismatch");
    return *value;
}

void WizardBase::SetTextColor(QLineEdit* box, bool ok) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, ok ? QColor(0, 0, 0) : QColor(255, 0, 0));
    box->setPalette(palette);
}

void WizardBase::LoadUnitsComboBox(QComboBox* list) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(m_Application.get())->document();
        ComPtr<IHostPageLayout> layout = need(doc.get())->pageLayout();
        ComPtr<IHostLayoutPage> page = need(layout.get())->page();
        int units = need(page.get())->units();
        step = 2;
        list->clear();
        list->addItem(QString::fromStdString(GetUnitsName(units)));
        list->setCurrentIndex(0);
    } catch (...) {
        // Callers get PV_E_SYSTEM whatever the first error was; the text keeps its description and
        // the step, 1 while reading the page units and 2 while filling the list.
        throw host::Error(PV_E_SYSTEM, "LoadUnitsComboBox",
                          "Error in LoadUnitsComboBox\r\n" + std::to_string(step) + " - " +
                              CurrentErrorDescription());
    }
}

void WizardBase::RefreshCurrentMapScale(QLabel* label) {
    try {
        auto doc = need(m_Application.get())->document();
        ComPtr<IHostDataFrame> map = need(doc.get())->focusMap();
        label->setText(QString::fromStdString(FormatGrouped(need(map.get())->mapScale(), 0)));
    } catch (...) {
        // The label can therefore hold text that is no number, and code that reads the scale back
        // from it has to allow for that.
        label->setText("<Scale Unknown>");
    }
}

void WizardBase::ShowModeless(const ComPtr<IHostApplication>& app) {
    // Set before Tickle, because methods a load may use, such as LoadUnitsComboBox, read the
    // document through it.
    m_Application = app;
    Tickle();
    // A load that met unknown map units closed the wizard: nothing to show.
    if (!loaded())
        return;
    QWidget* owner = nullptr;
    if (std::int32_t hWnd = need(app.get())->hWnd())
        owner = host::framework::widget(hWnd);
    host::ui::service().showModeless(this, owner);
}

QLabel* WizardBase::Text(const char* text, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    return label;
}

QLabel* WizardBase::Named(const char* name, const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel* WizardBase::Bold(const char* name, QWidget* parent) {
    auto* label = Named(name, "", parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QCheckBox* WizardBase::CheckBox(const char* name, const char* text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

void WizardBase::AddLabelled(QGridLayout* grid, int row, const char* text, QWidget* control) {
    grid->addWidget(Text(text, grid->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
}

QComboBox* WizardBase::List(const char* name, QWidget* parent, bool editable) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(editable);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

QPixmap WizardBase::NewLayerPicture() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::black);
    // Four lines each way, at 2, 6, 10 and 14, make nine cells; the orange square lies over the
    // top right one.
    for (int i = 0; i <= 3; ++i) {
        p.drawLine(2 + i * 4, 2, 2 + i * 4, 14);
        p.drawLine(2, 2 + i * 4, 14, 2 + i * 4);
    }
    p.fillRect(10, 1, 5, 5, QColor(255, 160, 0));
    return picture;
}

// Option 0 stands for an existing layer and option 1 for a new one; optLayerSource_Click depends
// on this order.
void WizardBase::MakeDestinationChoice(QWidget* frame, bool editableList) {
    optLayerSource =
        Options<2>("optLayerSource", {"Use existing Layer:", "Create a new Layer:"}, 0, frame);
    cmbPolygonLayers = List("cmbPolygonLayers", frame, editableList);
    txtNewGridLayer = new QLineEdit(frame);
    txtNewGridLayer->setObjectName("txtNewGridLayer");
    cmdSetNewGridLayer = new QToolButton(frame);
    cmdSetNewGridLayer->setObjectName("cmdSetNewGridLayer");
    cmdSetNewGridLayer->setIcon(NewLayerPicture());
    cmdSetNewGridLayer->setToolTip("Set new Grid Layer");
    // A check box does not wrap its text, so the sentence goes on in a label that
    // PlaceDestinationChoice puts in the row below.
    chkRemovePreviousGrids = CheckBox(
        "chkRemovePreviousGrids", "Clear existing grids.  This will delete all the current", frame);
    lblClearExistingGridsPart2 =
        Named("lblClearExistingGridsPart2", "features in the feature class.", frame);
}

// Fills row to row + 4 across three columns. The grid must already belong to a widget, because the
// new text label takes that widget as its parent.
void WizardBase::PlaceDestinationChoice(QGridLayout* grid, int row, const char* requirement) {
    grid->addWidget(Text(requirement, grid->parentWidget()), row, 0, 1, 3);
    grid->addWidget(optLayerSource[0], row + 1, 0);
    grid->addWidget(cmbPolygonLayers, row + 1, 1, 1, 2);
    grid->addWidget(optLayerSource[1], row + 2, 0);
    grid->addWidget(txtNewGridLayer, row + 2, 1);
    grid->addWidget(cmdSetNewGridLayer, row + 2, 2);
    grid->addWidget(chkRemovePreviousGrids, row + 3, 0, 1, 3);
    grid->addWidget(lblClearExistingGridsPart2, row + 4, 0, 1, 3);
}

void WizardBase::MakeScaleChoice(QWidget* frame) {
    lblCurrentMapScale = Bold("lblCurrentMapScale", frame);
    txtManualMapScale = NumberBox("txtManualMapScale");
}

// Takes rows 0 to 2, so further content must start at row 3. The two options are passed in because
// MakeScaleChoice does not create them.
void WizardBase::PlaceScaleChoice(QGridLayout* grid, QRadioButton* current, QRadioButton* manual) {
    QWidget* f = grid->parentWidget();
    grid->addWidget(Text("Set the Scale / Size for each of the grids.", f), 0, 0, 1, 4);
    grid->addWidget(current, 1, 0);
    grid->addWidget(Text("1 :", f, false), 1, 1);
    grid->addWidget(lblCurrentMapScale, 1, 2, 1, 2);
    grid->addWidget(manual, 2, 0);
    grid->addWidget(Text("1 :", f, false), 2, 1);
    grid->addWidget(txtManualMapScale, 2, 2, 1, 2);
}

void WizardBase::MakeFrameSizeChoice(QWidget* frame, const char* currentFrame, bool editableUnits) {
    optGridSize = Options<2>(
        "optGridSize", {currentFrame, "Specify the Data Frame size (in Layout Units)"}, 0, frame);
    lblCurrFrameName = Bold("lblCurrFrameName", frame);
    txtManualGridWidth = NumberBox("txtManualGridWidth");
    txtManualGridHeight = NumberBox("txtManualGridHeight");
    cmbGridSizeUnits = List("cmbGridSizeUnits", frame, editableUnits);
}

// The explanation has row 0, so row must be at least 1. The boxes use row to row + 2 and the next
// row takes the spare height. optGridSize and lblCurrFrameName are left for the caller to place.
void WizardBase::PlaceFrameSizeChoice(QGridLayout* grid, int row, QLabel* heightLabel) {
    QWidget* f = grid->parentWidget();
    grid->addWidget(Text("Specify the Size / Shape of the Data Frame in the Layout.  This shape "
                         "will be used with the Scale setting to determine the polygon Grid size "
                         "in Map Units.",
                         f),
                    0, 0, 1, 2);
    AddLabelled(grid, row, "Width : ", txtManualGridWidth);
    grid->addWidget(heightLabel, row + 1, 0);
    grid->addWidget(txtManualGridHeight, row + 1, 1);
    AddLabelled(grid, row + 2, "Units:", cmbGridSizeUnits);
    grid->setRowStretch(row + 3, 1);
}

void WizardBase::PlaceRoles(QGridLayout* grid, const char* required,
                            std::initializer_list<Role> requiredRoles, const char* optional,
                            std::initializer_list<Role> optionalRoles) {
    QWidget* f = grid->parentWidget();
    int row = 0;
    grid->addWidget(Text("Assign roles to field names.", f), row++, 0, 1, 2);
    // With two required and three optional roles, the introduction is row 0, the headings are rows
    // 1 and 4, the roles rows 2 to 3 and 5 to 7, and row 8 stretches.
    for (auto [text, roles] : {std::pair{required, requiredRoles}, {optional, optionalRoles}}) {
        grid->addWidget(Text(text, f), row++, 0, 1, 2);
        for (const Role& role : roles)
            AddLabelled(grid, row++, role.label, role.list);
    }
    grid->setRowStretch(row, 1);
}

// toggled also fires for the option that loses the choice, hence the test. It fires for changes
// made from code too, but not when the option was already chosen. The name pointer is stored as it
// is, so it must outlive the connection; a string literal does.
void WizardBase::OnChosen(QRadioButton* option, const char* name, std::function<void()> f) {
    QObject::connect(option, &QRadioButton::toggled, this, [this, name, f](bool chosen) {
        if (chosen)
            Guard(name, f);
    });
}

// Call this after MakeDestinationChoice and MakeFrameSizeChoice, which create the controls used
// here. currentIndexChanged also fires when code changes the selection, so filling
// cmbPolygonLayers afterwards can run its handler.
void WizardBase::ConnectSharedControls() {
    On(cmbPolygonLayers, &QComboBox::currentIndexChanged, "cmbPolygonLayers_Click",
       [this] { cmbPolygonLayers_Click(); });
    for (int i = 0; i < 2; ++i) {
        OnChosen(optLayerSource[std::size_t(i)], "optLayerSource_Click",
                 [this, i] { optLayerSource_Click(i); });
        OnChosen(optGridSize[std::size_t(i)], "optGridSize_Click", [this] { optGridSize_Click(); });
    }
    On(cmdSetNewGridLayer, &QToolButton::clicked, "cmdSetNewGridLayer_Click",
       [this] { cmdSetNewGridLayer_Click(); });
}

bool WizardBase::LayerOk() const {
    // Index 0 does not count as a layer, nor does -1, Qt's value for no selection. For a new layer
    // the filled text box shows that a place was picked.
    return cmbPolygonLayers->currentIndex() > 0 ||
           (NewLayer() && !txtNewGridLayer->text().isEmpty());
}

ComPtr<IFeatureLayer> WizardBase::ChosenLayer(bool& inDataset) {
    auto layer = FindFeatureLayerByName(Selected(cmbPolygonLayers), m_Application);
    inDataset = need(need(layer.get())->featureClass().get())->featureDataset() != nullptr;
    return layer;
}

ComPtr<IHostDataFrame> WizardBase::FocusMap() {
    auto doc = need(m_Application.get())->document();
    ComPtr<IHostDataFrame> map = need(doc.get())->focusMap();
    need(map.get());
    return map;
}

void WizardBase::ForEachFeatureLayer(const ComPtr<IHostDataFrame>& map,
                                     const std::function<void(IHostLayer*, bool)>& visit) {
    // The count is read once, so visit must not add or remove layers. A feature layer without a
    // feature class is still visited, with false for the polygon flag.
    for (int i = 0, n = map->layerCount(); i < n; ++i) {
        auto layer = map->layer(i);
        auto feature = layer ? layer.as<IFeatureLayer>() : nullptr;
        if (!feature)
            continue;
        auto cls = feature->featureClass();
        visit(layer.get(), cls && cls->shapeType() == host::geodatabase::GeometryTypePolygon);
    }
}

// The arguments count only for steps before the last. With LastStep() at 3, step 0 disables Back,
// step 3 enables both buttons and shows "Finish", and a step of 4 disables both. A null caption
// keeps the button's text.
void WizardBase::SetStepButtons(bool next, const char* caption) {
    if (m_CurrentStep == LastStep()) {
        next = true;
        caption = "Finish";
    } else if (m_CurrentStep < 0 || m_CurrentStep > LastStep()) {
        next = false;
        caption = nullptr;
    }
    cmdBack->setEnabled(m_CurrentStep > 0 && m_CurrentStep <= LastStep());
    cmdNext->setEnabled(next);
    if (caption)
        cmdNext->setText(caption);
}

void WizardBase::ShowScaleAndFrameBoxes(bool manual, bool scaleOk, bool specified, bool frameOk) {
    txtManualMapScale->setEnabled(manual);
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtManualGridWidth, txtManualGridHeight, cmbGridSizeUnits})
        w->setEnabled(specified);
    // A box that is not in use keeps the color it had. Width and height change color together,
    // because frameOk is one verdict on both.
    if (manual)
        SetTextColor(txtManualMapScale, scaleOk);
    if (specified) {
        SetTextColor(txtManualGridWidth, frameOk);
        SetTextColor(txtManualGridHeight, frameOk);
    }
}

// reached lets the caller's error message tell how far this got: 0 before the feature class is
// made, 1 after it, 2 before it goes into the map. It may be empty; calling an empty std::function
// would throw, hence the test in reach.
ComPtr<IFeatureLayer> WizardBase::CreateNewLayer(const ComPtr<IHostDataFrame>& map,
                                                 IHostFields* fields,
                                                 const std::function<void(int)>& reached) {
    auto reach = [&](int part) {
        if (reached)
            reached(part);
    };
    reach(0);
    auto created = CreateNewLayerClass(map, fields);
    reach(1);
    // CreateNewLayerClass gives null for m_NewLayerType 2, a location that is neither a folder nor
    // a feature dataset.
    if (!created)
        throw host::Error(PV_E_SYSTEM, "cmdNext", "Could not create the new output feature class.");
    reach(2);
    return AddGeneratedLayer(map, created);
}

// Has no parent until AddStep gives it one; up to then the caller owns it.
QGroupBox* WizardBase::Frame(const char* name) {
    auto* frame = new QGroupBox;
    frame->setObjectName(name);
    frame->setFlat(true);
    return frame;
}

std::string WizardBase::Selected(const QComboBox* list) {
    return list->currentText().toStdString();
}

// The choice is kept twice: the text box shows it and is what LayerOk tests, while the m_NewLayer
// members hold what CreateNewLayerClass needs.
void WizardBase::PickNewLayerLocation(int& step) {
    step = 1;
    auto dialog = host::framework::HostCatalogDialog::create();
    dialog->setObjectFilter(host::com::makeObject<JqFilter>());
    dialog->setTitle("Output feature class or shapefile");
    bool confirmed = dialog->doModalSave(need(m_Application.get())->hWnd());
    if (!confirmed) {
        step = 2;
        // Cancelling drops an earlier choice too, as an empty box means that no new layer is set.
        txtNewGridLayer->clear();
    } else {
        auto location = dialog->finalLocation();
        std::string category =
            QString::fromStdString(need(location.get())->category()).toUpper().toStdString();
        std::string typed = dialog->name();
        if (category == "FOLDER") {
            step = 3;
            // Typing "grid" in /data/maps gives /data/maps/grid.shp; a name that already contains
            // ".shp" is used as typed.
            std::string name = typed.find(".shp") == std::string::npos ? typed + ".shp" : typed;
            std::string path = location->fullName() + "/" + name;
            txtNewGridLayer->setText(QString::fromStdString(path));
            m_NewLayerPath = path;
            m_NewLayerType = 0;
            CheckNewShapefileName();
        } else {
            step = 4;
            std::string path = location->fullName();
            std::string name = location->name();
            // Takes fullName() to end in a separator and the dataset's name. For
            // /data/city.gpkg/Roads and Roads, 21 - 5 - 1 = 15 characters remain: /data/city.gpkg.
            // The size test keeps the unsigned subtraction from wrapping.
            std::string package =
                path.size() > name.size() ? path.substr(0, path.size() - name.size() - 1) : "";
            txtNewGridLayer->setText(QString::fromStdString(package));
            m_NewLayerPath = package;
            m_NewLayerDataset = name;
            m_NewLayerName = typed;
            m_NewLayerType = category == "PERSONAL GEODATABASE FEATURE DATASET" ? 1 : 2;
        }
    }
    step = 5;
    SetControlsState();
}

// Tests the path with its extension, while JqFilter tests the name as the dialog passes it.
// Clearing the box is what refuses the name.
void WizardBase::CheckNewShapefileName() {
    std::string path = txtNewGridLayer->text().toStdString();
    if (!path.empty() && ShapefileExists(path)) {
        host::ui::messageBox("Shape file name already being used!!!");
        txtNewGridLayer->clear();
    }
}

ComPtr<IHostFeatureClass> WizardBase::CreateNewLayerClass(const ComPtr<IHostDataFrame>& map,
                                                          IHostFields* fields) {
    if (m_NewLayerType == 0)
        return NewShapeFile(m_NewLayerPath, map, fields);
    if (m_NewLayerType == 1)
        return NewAccessFile(m_NewLayerPath, m_NewLayerDataset, m_NewLayerName, fields);
    return nullptr;
}

// A zero length or precision and a null alias mean that the property is not set. The scale is
// applied only along with a precision, so a scale given alone is ignored.
ComPtr<IHostFields> WizardBase::CreateLayerFields(std::initializer_list<NewField> specs) {
    namespace gdb = host::geodatabase;
    auto fields = gdb::createFields();
    auto edit = model::Query<IHostFieldsEdit>(fields.get());
    for (const auto& s : specs) {
        auto field = gdb::createField();
        auto f = model::Query<IHostFieldEdit>(field.get());
        f->setName(s.name);
        if (s.alias)
            f->setAliasName(s.alias);
        f->setType(s.type);
        f->setIsNullable(s.type != gdb::FieldTypeOID);
        if (s.length)
            f->setLength(s.length);
        if (s.precision) {
            f->setPrecision(s.precision);
            f->setScale(s.scale);
        }
        edit->addField(field.get());
    }
    return fields;
}

// Appends to both lists without clearing them, and leaves out fields that are neither text nor
// numeric. The range test relies on the numeric type codes lying together from small integer to
// double.
void WizardBase::LayerFieldNames(const std::string& name, std::vector<std::string>& texts,
                                 std::vector<std::string>& numbers) {
    namespace gdb = host::geodatabase;
    auto layer = FindFeatureLayerByName(name, m_Application);
    ComPtr<IHostFields> fields = need(need(layer.get())->featureClass().get())->fields();
    for (int i = 0, n = need(fields.get())->fieldCount(); i < n; ++i) {
        auto field = fields->field(i);
        int type = field->type();
        if (type == gdb::FieldTypeString)
            texts.push_back(field->name());
        else if (type >= gdb::FieldTypeSmallInteger && type <= gdb::FieldTypeDouble)
            numbers.push_back(field->name());
    }
}

void WizardBase::optLayerSource_Click(int index) {
    if (index == 1) {
        // Each role offers "<None>" and the field name a new layer gets for it, which is selected.
        // Signals are blocked so that these changes do not run the lists' handlers one by one; the
        // state is updated once at the end.
        for (auto [list, field] : NewLayerRoles()) {
            QSignalBlocker block(list);
            list->clear();
            list->addItem("<None>");
            list->addItem(field);
            list->setCurrentIndex(1);
        }
    }
    SetControlsState();
}

void WizardBase::optScaleSource_Click(int index) {
    if (index == 0)
        RefreshCurrentMapScale(lblCurrentMapScale);
    else
        OtherScaleChosen(index);
    SetControlsState();
}

void WizardBase::optGridSize_Click() {
    // Read again on each choice, as the focus map can change while this modeless window is open.
    lblCurrFrameName->setText(QString::fromStdString(GetFocusMapName(m_Application)));
    SetControlsState();
}

// Reads the current error, so it belongs in a catch block. The wizard stays open and shows its
// current step as far as that is possible.
void WizardBase::ReportLoadFailure(int step) {
    g_bErrorFormatted = false;
    host::ui::service().message("Error loading the form: " + std::to_string(step) + " - " +
                                    CurrentErrorDescription() + "\r\n\r\n" +
                                    "Attempting to continue the load...",
                                "Tessaro: Form_Load ");
    // A second failure is dropped, because the user has just been told of the first.
    try {
        ShowWizardStep(m_CurrentStep);
        SetControlsState();
    } catch (...) {
    }
}

// Units of 0 count as unknown. A result of true means that the form has been unloaded, so the
// caller must stop loading at once; ShowModeless then finds it not loaded and shows nothing.
bool WizardBase::RefuseUnknownUnits(int mapUnits) {
    if (mapUnits != 0)
        return false;
    host::ui::service().message("Error: The map has unknown units and therefore cannot "
                                "calculate a Scale.\r\nCannot create Map Grids at this time.",
                                "Create Map Grids", host::ui::Buttons::Ok,
                                host::ui::Icon::Critical);
    Unload();
    return true;
}

void WizardBase::FocusFrameSize(double& width, double& height) {
    // The envelope is the enclosing rectangle, so a frame of another shape is measured by its
    // outer extent.
    auto element = GetDataFrameElement(GetFocusMapName(m_Application), m_Application);
    ComPtr<IHostGeometry> shape = need(element.get())->geometry();
    ComPtr<IHostEnvelope> box = need(shape.get())->envelope();
    width = box->width();
    height = box->height();
}

void ReportWizardCommandFailure(const char* procedure, int step,
                                const std::function<void()>& release) {
    // Number and text are saved first, because release can run code that changes the current
    // error.
    HRESULT number = CurrentErrorNumber();
    std::string description = CurrentErrorDescription();
    // Runs in every case, also for E_FORM_UNLOADED, which then ends without a message. An empty
    // function would throw here, so the caller must pass a real one.
    release();
    if (number == host::framework::E_FORM_UNLOADED)
        return;
    g_bErrorFormatted = false;
    host::ui::messageBox(std::string("Error in ") + procedure + ".  Error " +
                         std::to_string(number) + ": " + std::to_string(step) + " - " +
                         description);
}

} // namespace kolt
