/*
 * Drives a settings wizard as a stack of step frames in one area: the buttons move m_CurrentStep,
 * ShowWizardStep shows the matching frame and SetControlsState has the derived wizard validate.
 * Clicks go through Guard, while a change in a number box validates directly, since
 * SetControlsState reports its own failures. Other methods read the document through
 * m_Application, which must be set before they are called. PickNewLayerLocation notes where a new
 * layer goes, and CreateNewLayerClass later makes the class from those notes.
 */
#include "Kolt_Front_End/WizardBase.h"

#include "Kolt_Front_End/ErrorHandling.h"
#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/JqFilter.h"
#include "Kolt_Front_End/ModelAccess.h"
#include "Kolt_Front_End/modGeneralFunctions.h"
#include "Kolt_Front_End/modGenerators.h"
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
#include <QHBoxLayout>
#include <QKeyEvent>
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
    // Returning true swallows the event, so each false below lets the key through to the box. Text
    // set from code raises no key press and does not pass here.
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
        // QChar::isDigit also accepts the decimal digits of other scripts; the bound keeps to 0 to
        // 9.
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
    // The flag is never cleared, so from here on mayUnload stays false even when the last object
    // is gone.
    FrontEndModule::formMade();
    setWindowTitle(caption);
    cmdBack->setObjectName("cmdBack");
    cmdNext->setObjectName("cmdNext");
    cmdClose->setObjectName("cmdClose");
    // A box layout gives hidden widgets no room, so the one frame shown gets the whole area.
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
    // An exception must not travel through Qt's event dispatch, so each click handler runs inside
    // Guard.
    QObject::connect(cmdNext, &QPushButton::clicked, this,
                     [this] { Guard("cmdNext_Click", [this] { cmdNext_Click(); }); });
    QObject::connect(cmdBack, &QPushButton::clicked, this,
                     [this] { Guard("cmdBack_Click", [this] { cmdBack_Click(); }); });
    QObject::connect(cmdClose, &QPushButton::clicked, this,
                     [this] { Guard("cmdClose_Click", [this] { cmdClose_Click(); }); });
}

// The order of the calls gives the frames their step numbers, the first being step 0. The step
// area becomes the frame's parent and so deletes it.
QWidget* WizardBase::AddStep(QWidget* frame) {
    frame->setParent(m_stepArea);
    m_stepArea->layout()->addWidget(frame);
    frame->hide();
    m_steps.push_back(frame);
    return frame;
}

QLineEdit* WizardBase::NumberBox(const char* name) {
    // The starting "0" is set before textChanged is connected, so making a box does not validate a
    // half-built wizard.
    auto* box = new QLineEdit("0", this);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    // One filter serves all the number boxes: it keeps no state and takes the box from the watched
    // object.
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
    // Every frame is hidden before the range check, so an invalid step leaves the area empty
    // behind the message.
    for (auto* frame : m_steps)
        frame->hide();
    if (step < 0 || step > LastStep()) {
        host::ui::messageBox(InvalidStepText(step));
        return;
    }
    m_steps[std::size_t(step)]->move(0, 0);
    m_steps[std::size_t(step)]->show();
}

// The step is raised before it is tested: with four steps (0 to 3), Next on step 3 makes it 4,
// which is past LastStep(), and Finish runs. Finish therefore sees m_CurrentStep beyond the last
// frame. SkipForward may also jump past the end and finish early.
void WizardBase::cmdNext_Click() {
    ++m_CurrentStep;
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

// Hides the wizard without unloading it. When the wizard was opened by RunWizardCommand, that
// function finds no settings afterwards and does the unloading itself.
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

void WizardBase::SetControlsState() {
    int phase = 0;
    // ControlsState writes phase as it goes, so the box's title names the phase in which it threw.
    // Nothing is raised further, because this also runs from textChanged, with Qt as the caller.
    try {
        ControlsState(phase);
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::service().message(CurrentErrorDescription(),
                                    "SetControlsState " + std::to_string(phase),
                                    host::ui::Buttons::Ok, host::ui::Icon::Exclamation);
    }
}

// Walks past the entries that sort before or equal to the new one, so equal entries keep the order
// in which they were added. With fixed 1 and a list of "<None>", "Roads", "trails", adding
// "rivers" starts at index 1, stops there because "Roads" sorts after it, and inserts before
// "Roads". The placeholders must already be in the list.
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

// Text that is no number throws a type mismatch; when a validation reads the box, SetControlsState
// shows that to the user.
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
        // The list is cleared only once the units are known, so a failure in step 1 leaves its old
        // entry in place.
        list->clear();
        list->addItem(QString::fromStdString(GetUnitsName(units)));
        list->setCurrentIndex(0);
    } catch (...) {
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
        // Any failure on the way ends as the label's text, so callers need not handle one.
        label->setText("<Scale Unknown>");
    }
}

void WizardBase::ShowModeless(const ComPtr<IHostApplication>& app) {
    // The application goes in before the load, because the load steps reach the document through
    // it.
    m_Application = app;
    Tickle();
    // A load that met unknown map units closed the wizard: nothing to show.
    if (!loaded())
        return;
    // A window handle of 0 leaves the owner null, and the wizard is shown without one.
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

QGroupBox* WizardBase::Frame(const char* name) {
    // Made without a parent; a step frame gets its owner in AddStep.
    auto* frame = new QGroupBox;
    frame->setObjectName(name);
    frame->setFlat(true);
    return frame;
}

std::string WizardBase::Selected(const QComboBox* list) {
    return list->currentText().toStdString();
}

void WizardBase::PickNewLayerLocation(int& step) {
    step = 1;
    auto dialog = host::framework::HostCatalogDialog::create();
    dialog->setObjectFilter(host::com::makeObject<JqFilter>());
    dialog->setTitle("Output feature class or shapefile");
    bool confirmed = dialog->doModalSave(need(m_Application.get())->hWnd());
    if (!confirmed) {
        step = 2;
        txtNewGridLayer->clear();
    } else {
        auto location = dialog->finalLocation();
        // Upper case makes the comparisons below independent of how the category is written.
        std::string category =
            QString::fromStdString(need(location.get())->category()).toUpper().toStdString();
        std::string typed = dialog->name();
        if (category == "FOLDER") {
            step = 3;
            // A typed "grid" becomes "grid.shp", while "grid.shp" stays as it is.
            std::string name = typed.find(".shp") == std::string::npos ? typed + ".shp" : typed;
            std::string path = location->fullName() + "/" + name;
            txtNewGridLayer->setText(QString::fromStdString(path));
            m_NewLayerPath = path;
            m_NewLayerType = 0;
            // Reads the path back from the box, so the box must be filled before this call.
            CheckNewShapefileName();
        } else {
            step = 4;
            std::string path = location->fullName();
            std::string name = location->name();
            // Cuts the name and the separator before it off the path: "C:/data/g.mdb/Grids" has 19
            // characters and "Grids" has 5, so the first 13 remain, "C:/data/g.mdb". A path no
            // longer than the name gives an empty package.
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
    // Runs after a cancelled dialog too, since the box has been emptied and the buttons must
    // follow.
    SetControlsState();
}

void WizardBase::CheckNewShapefileName() {
    std::string path = txtNewGridLayer->text().toStdString();
    if (!path.empty() && ShapefileExists(path)) {
        host::ui::messageBox("Shape file name already being used!!!");
        txtNewGridLayer->clear();
    }
}

// The map is used only for a shapefile. Callers must expect null, which stands for a location of
// type 2.
ComPtr<IHostFeatureClass> WizardBase::CreateNewLayerClass(const ComPtr<IHostDataFrame>& map,
                                                          IHostFields* fields) {
    if (m_NewLayerType == 0)
        return NewShapeFile(m_NewLayerPath, map, fields);
    if (m_NewLayerType == 1)
        return NewAccessFile(m_NewLayerPath, m_NewLayerDataset, m_NewLayerName, fields);
    return nullptr;
}

// A zero length or precision means not given, and the new field's own value stays; scale counts
// only together with a precision. A text field of length 50 with zeros after it gets its name,
// type, nullability and length, and nothing more.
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

// Appends to both vectors without clearing them. The number test takes the type codes from small
// integer to double as one unbroken range; a field that is neither text nor in that range goes
// into neither vector.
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

void WizardBase::ShowNewLayerFields(
    std::initializer_list<std::pair<QComboBox*, const char*>> roles) {
    for (auto [list, field] : roles) {
        // The list's signals are held back while it is refilled, so its handlers see neither the
        // half-filled list nor the final choice. A caller that needs a validation must run one
        // itself.
        QSignalBlocker block(list);
        list->clear();
        list->addItem("<None>");
        list->addItem(field);
        list->setCurrentIndex(1);
    }
}

void WizardBase::ReportLoadFailure(int step) {
    g_bErrorFormatted = false;
    host::ui::service().message("Error loading the form: " + std::to_string(step) + " - " +
                                    CurrentErrorDescription() + "\r\n\r\n" +
                                    "Attempting to continue the load...",
                                "Tessaro: Form_Load ");
    // Showing the step can fail for the same reason as the load. That second failure is dropped,
    // as the user has just been told of the first.
    try {
        ShowWizardStep(m_CurrentStep);
        SetControlsState();
    } catch (...) {
    }
}

// On true the caller must leave its load steps at once, because the wizard has already been
// unloaded.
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

// Takes the bounding box of the frame's shape. Both results are written only after every lookup
// has worked.
void WizardBase::FocusFrameSize(double& width, double& height) {
    auto element = GetDataFrameElement(GetFocusMapName(m_Application), m_Application);
    ComPtr<IHostGeometry> shape = need(element.get())->geometry();
    ComPtr<IHostEnvelope> box = need(shape.get())->envelope();
    width = box->width();
    height = box->height();
}

void ReportWizardCommandFailure(const char* procedure, int step,
                                const std::function<void()>& release) {
    // Number and description are read before release, since release unloads and destroys the
    // wizard and may meet errors of its own. Release also runs when the wizard unloaded itself;
    // only the box is left out then.
    HRESULT number = CurrentErrorNumber();
    std::string description = CurrentErrorDescription();
    release();
    if (number == host::framework::E_FORM_UNLOADED)
        return;
    g_bErrorFormatted = false;
    host::ui::messageBox(std::string("Error in ") + procedure + ".  Error " +
                         std::to_string(number) + ": " + std::to_string(step) + " - " +
                         description);
}

} // namespace kolt
