/*
 * Shows the settings of the map series in the open document and writes the ones on the Options tab
 * back to it. Load fills the controls and keeps option interfaces of that series; the click and
 * key handlers keep dependent controls and the OK button in step; cmdOK_Click then stores the
 * choices through the same interfaces. When rotation or scale comes from an index layer field,
 * UpdatePageValues copies the field's values onto the pages. The application pointer must be set
 * before Load runs, since the document is reached through it, and Unload drops it again.
 */
#include "Kolt_Front_End/series/frmSeriesProperties.h"

#include "host/framework/SymbolDialog.h"

#include "Kolt_Back_End/PageLookups.h"
#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "host/carto/Carto.h"
#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/com/Variant.h"
#include "host/framework/SymbolDialog.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kolt {

using host::ComPtr;
using host::com::need;
using host::com::throwIfFailed;

namespace {

// Positions in chkOptions, and the index handed to chkOptions_Click. The captions in the
// constructor follow this order, so a new box needs its entry at the same place in both.
enum Box { RotateBox = 0, ClipBox = 1, LabelsBox = 2, HatchBox = 3, SelectTileBox = 4 };

// Reads a text property through a pointer to its getter. The Bstr owns the returned string and
// frees it, also when a failed call throws.
template <class I> std::string GetText(I* object, HRESULT (I::*get)(BSTR*)) {
    host::com::Bstr text;
    throwIfFailed((need(object)->*get)(text.put()));
    return text.str();
}
// Writes a text property whose setter wants the address of a BSTR.
template <class I> void PutText(I* object, HRESULT (I::*put)(BSTR*), const std::string& value) {
    host::com::Bstr text(value);
    // A borrowed handle that gives the setter something to point at. The string still belongs to
    // text, which therefore has to live until the call is over.
    BSTR raw = text.get();
    throwIfFailed((need(object)->*put)(&raw));
}
// Reads a plain value property. T is deduced from the getter, and the value starts zeroed, so the
// getter never sees an uninitialised variable.
template <class I, class T> T Get(I* object, HRESULT (I::*get)(T*)) {
    T value{};
    throwIfFailed((need(object)->*get)(&value));
    return value;
}
// Writes a value property by address. T is deduced from both the setter and the value, and the two
// must agree exactly: a bare 2 is an int and would not compile against a LONG* setter, hence the
// LONG(2) and VARIANT_BOOL(...) at the calls.
template <class I, class T> void Put(I* object, HRESULT (I::*put)(T*), T value) {
    throwIfFailed((need(object)->*put)(&value));
}
// Compares with VARIANT_FALSE because VARIANT_TRUE is -1: a component that answers 1 still counts
// as true here.
bool IsTrue(VARIANT_BOOL v) {
    return v != VARIANT_FALSE;
}
// A plain cast of true would give 1, not the -1 that COM defines as VARIANT_TRUE.
VARIANT_BOOL Flag(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}
// Selects the entry with exactly this text, case included. Without a match findText gives -1,
// which leaves the list with no selection, and TextOf then returns an empty string.
void Show(QComboBox* list, const std::string& text) {
    list->setCurrentIndex(list->findText(QString::fromStdString(text)));
}
std::string TextOf(const QComboBox* list) {
    return list->currentText().toStdString();
}
std::string TextOf(const QLineEdit* box) {
    return box->text().toStdString();
}

// Introductory texts by tab index, 0 to 2. Adjacent literals join into one string, so the commas
// alone separate the three entries.
const char* const Intro[] = {
    "The Map Series uses one of the data frames in the layout as the Detail Data Frame.  This "
    "data is shown at a different extent on each page.  The extents or tiles are defined by one "
    "of the polygon layers in the data frame.",
    "By default the Map Series shows a page for each tile (polygon) in the Index Layer.  You can "
    "reduce the number of pages in your series by selecting only certain tiles or by "
    "automatically eliminating pages that don't contain interesting features.",
    "The Map Series provides several different options for fitting a tile to the data frame."};

QLabel* IntroLabel(int tab, QWidget* parent) {
    auto* label = new QLabel(Intro[tab], parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds the widgets and connects them, but reads nothing from the series; that is left to Load.
// Parents own their children in Qt, so the raw pointers kept in the members need no delete.
frmSeriesProperties::frmSeriesProperties()
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    FrontEndModule::formMade();
    setObjectName("frmSeriesProperties");
    setWindowTitle("Map Series Properties");
    tabProperties = new QTabWidget(this);
    tabProperties->setObjectName("tabProperties");

    // Index Settings: read-only mirrors of the series' sources.
    auto* fraPage1 = new QWidget;
    fraPage1->setObjectName("fraPage1");
    auto* page1 = new QVBoxLayout(fraPage1);
    page1->addWidget(IntroLabel(0, fraPage1));
    page1->addWidget(new QLabel("Choose the detail data frame:", fraPage1));
    cmbDetailFrame = new QComboBox(fraPage1);
    page1->addWidget(cmbDetailFrame);
    auto* indexFrame = new QGroupBox("Index Layer", fraPage1);
    auto* indexLayout = new QVBoxLayout(indexFrame);
    indexLayout->addWidget(new QLabel("Choose the index layer:", indexFrame));
    cmbIndexLayer = new QComboBox(indexFrame);
    indexLayout->addWidget(cmbIndexLayer);
    indexLayout->addWidget(new QLabel("This field specifies the page name", indexFrame));
    cmbIndexField = new QComboBox(indexFrame);
    indexLayout->addWidget(cmbIndexField);
    page1->addWidget(indexFrame);
    page1->addStretch();
    for (QComboBox* list : {cmbDetailFrame, cmbIndexLayer, cmbIndexField})
        list->setEnabled(false);
    // The page was created without a parent; adding it as a tab hands its ownership to the tab
    // widget. The same goes for the other two pages.
    tabProperties->addTab(fraPage1, "Index Settings");

    // Tile Settings: read-only too.
    auto* fraPage2 = new QWidget;
    fraPage2->setObjectName("fraPage2");
    auto* page2 = new QVBoxLayout(fraPage2);
    page2->addWidget(IntroLabel(1, fraPage2));
    auto* tiles = new QGroupBox("Choose tiles", fraPage2);
    auto* tilesLayout = new QVBoxLayout(tiles);
    const char* tileCaptions[] = {"Use all of the tiles", "Use the selected tiles",
                                  "Use the visible tiles"};
    // The button's position is the series' tile selection method, which Load uses directly as an
    // index.
    for (int i = 0; i < 3; ++i) {
        optTiles[i] = new QRadioButton(tileCaptions[i], tiles);
        optTiles[i]->setEnabled(false);
        tilesLayout->addWidget(optTiles[i]);
    }
    page2->addWidget(tiles);
    auto* suppress = new QGroupBox("Suppress tiles", fraPage2);
    auto* suppressLayout = new QVBoxLayout(suppress);
    chkSuppress = new QCheckBox("Don't use empty tiles.  A tile is empty", suppress);
    chkSuppress->setEnabled(false);
    suppressLayout->addWidget(chkSuppress);
    suppressLayout->addWidget(new QLabel(
        "unless it contains data from at least one of the following selected layers:", suppress));
    lstSuppressTiles = new QListWidget(suppress);
    lstSuppressTiles->setEnabled(false);
    suppressLayout->addWidget(lstSuppressTiles);
    page2->addWidget(suppress);
    auto* numbering = new QHBoxLayout;
    numbering->addWidget(new QLabel("Begin numbering tiles/pages at:", fraPage2));
    txtNumbering = new QLineEdit("1", fraPage2);
    txtNumbering->setEnabled(false);
    numbering->addWidget(txtNumbering);
    page2->addLayout(numbering);
    page2->addStretch();
    tabProperties->addTab(fraPage2, "Tile Settings");

    // Options: what OK writes.
    auto* fraPage3 = new QWidget;
    fraPage3->setObjectName("fraPage3");
    auto* page3 = new QVBoxLayout(fraPage3);
    page3->addWidget(IntroLabel(2, fraPage3));
    auto* extent = new QGroupBox("Extent", fraPage3);
    auto* extentLayout = new QGridLayout(extent);
    const char* extentCaptions[] = {
        "Variable - Fit the tiles to the data frame",
        "Fixed - Always draw at this scale:", "Data driven - The scale for each tile is"};
    // The position doubles as the stored extent type: 0 variable, 1 fixed, 2 data driven. The
    // lambda copies i, because the loop variable is gone by the time a click arrives. The clicked
    // signal comes from the user and not from setChecked, so Load has to call the handler itself.
    for (int i = 0; i < 3; ++i) {
        optExtent[i] = new QRadioButton(extentCaptions[i], extent);
        QObject::connect(optExtent[i], &QRadioButton::clicked, this,
                         [this, i] { optExtent_Click(i); });
    }
    txtMargin = new QLineEdit(extent);
    cmbMargin = new QComboBox(extent);
    txtFixed = new QLineEdit(extent);
    cmbDataDriven = new QComboBox(extent);
    extentLayout->addWidget(optExtent[0], 0, 0, 1, 3);
    extentLayout->addWidget(new QLabel("Margin", extent), 1, 0);
    extentLayout->addWidget(txtMargin, 1, 1);
    extentLayout->addWidget(cmbMargin, 1, 2);
    extentLayout->addWidget(optExtent[1], 2, 0, 1, 3);
    extentLayout->addWidget(new QLabel("1:", extent), 3, 0, Qt::AlignRight);
    extentLayout->addWidget(txtFixed, 3, 1, 1, 2);
    extentLayout->addWidget(optExtent[2], 4, 0, 1, 3);
    extentLayout->addWidget(new QLabel(" specified in this index layer field:", extent), 5, 0, 1,
                            3);
    extentLayout->addWidget(cmbDataDriven, 6, 0, 1, 3);
    page3->addWidget(extent);
    auto* options = new QGroupBox("Options", fraPage3);
    auto* optionsLayout = new QGridLayout(options);
    // Captions in the order of Box. The grid below places the boxes differently: the hatch box
    // sits indented under the clip box it depends on.
    const char* boxCaptions[] = {
        "Rotate data using value from this field:", "Clip data to the outline of the tile",
        "Label neighboring tiles?", "Cross-hatch data outside tile?", "Select tile when drawing?"};
    for (int i = 0; i < 5; ++i) {
        chkOptions[i] = new QCheckBox(boxCaptions[i], options);
        QObject::connect(chkOptions[i], &QCheckBox::clicked, this,
                         [this, i] { chkOptions_Click(i); });
    }
    cmbRotateField = new QComboBox(options);
    cmdLabelProps = new QPushButton("Properties...", options);
    optionsLayout->addWidget(chkOptions[RotateBox], 0, 0, 1, 2);
    optionsLayout->addWidget(cmbRotateField, 1, 1);
    optionsLayout->addWidget(chkOptions[ClipBox], 2, 0, 1, 2);
    optionsLayout->addWidget(chkOptions[HatchBox], 3, 1);
    optionsLayout->addWidget(chkOptions[LabelsBox], 4, 0, 1, 2);
    optionsLayout->addWidget(cmdLabelProps, 5, 1);
    optionsLayout->addWidget(chkOptions[SelectTileBox], 6, 0, 1, 2);
    page3->addWidget(options);
    tabProperties->addTab(fraPage3, "Options");

    cmdOK = new QPushButton("&OK", this);
    cmdCancel = new QPushButton("&Cancel", this);
    // The form is a plain QWidget, which lacks the Escape handling of QDialog, so the key is bound
    // to the button.
    cmdCancel->setShortcut(Qt::Key_Escape);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabProperties);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    QObject::connect(cmdLabelProps, &QPushButton::clicked, this, [this] { cmdLabelProps_Click(); });
    // textEdited reports typing but not setText or clear. Load can therefore fill the boxes
    // without running these handlers, and a handler can clear its own box without being called
    // again.
    QObject::connect(txtFixed, &QLineEdit::textEdited, this, [this] { txtFixed_KeyUp(); });
    QObject::connect(txtMargin, &QLineEdit::textEdited, this, [this] { txtMargin_KeyUp(); });
}

frmSeriesProperties::~frmSeriesProperties() = default;

// Hides the form rather than destroying it. The controls keep their contents and the option
// interfaces stay held; the application pointer is released and must be set anew before the next
// Load.
void frmSeriesProperties::Unload() {
    m_bLoaded = false;
    m_pApp = nullptr;
    hide();
}

void frmSeriesProperties::cmdCancel_Click() {
    Unload();
}

// Copies the state of the series into the controls. The order matters: the frame and layer names
// come first because PopulateFieldCombos looks them up, and the field lists must be filled before
// a stored field can be selected in them.
void frmSeriesProperties::Load() {
    m_bLoaded = true;
    // Marks the phase reached, so that the message in the catch block tells where loading stopped.
    int step = 0;
    try {
        auto series = GetFirstSeries(m_pApp, step);
        if (!series)
            return;
        // Three interfaces queried from one series object, so what is written through any of them
        // ends up in the same series.
        m_pSeriesOpts = model::Query<IOruMapSeriesOptions>(series.get());
        m_pSeriesOpts2 = model::Query<IOruMapSeriesOptions2>(series.get());
        m_pSeriesOpts3 = model::Query<IOruMapSeriesOptions3>(series.get());
        auto props = model::Query<IOruMapSeriesProps>(series.get());
        step = 3;
        // Replaces a list's contents with the one stored name. Nothing else needs offering, as
        // these lists are disabled.
        auto mirror = [](QComboBox* list, const std::string& text) {
            list->clear();
            list->addItem(QString::fromStdString(text));
            list->setCurrentIndex(0);
        };
        mirror(cmbDetailFrame, GetText(props.get(), &IOruMapSeriesProps::get_DataFrameName));
        mirror(cmbIndexLayer, GetText(props.get(), &IOruMapSeriesProps::get_IndexLayerName));
        mirror(cmbIndexField, GetText(props.get(), &IOruMapSeriesProps::get_IndexFieldName));
        step = 4;
        LONG method = Get(props.get(), &IOruMapSeriesProps::get_TileSelectionMethod);
        // A method outside 0 to 2 has no button and leaves the selection as it is.
        if (method >= 0 && method < 3)
            optTiles[std::size_t(method)]->setChecked(true);
        step = 5;
        lstSuppressTiles->clear();
        VARIANT_BOOL suppressed = VARIANT_FALSE;
        throwIfFailed(props->get_SuppressLayers(&suppressed));
        chkSuppress->setChecked(IsTrue(suppressed));
        if (IsTrue(suppressed)) {
            LONG count = 0;
            throwIfFailed(props->get_SuppressLayerCount(&count));
            for (LONG i = 0; i < count; ++i) {
                host::com::Bstr name;
                // The getter takes the index by address; a copy keeps the loop counter out of its
                // reach.
                LONG index = i;
                throwIfFailed(props->get_SuppressLayer(&index, name.put()));
                // Created without an owner; addItem passes it to the list, which deletes it on
                // clear.
                auto* item = new QListWidgetItem(QString::fromStdString(name.str()));
                item->setCheckState(Qt::Checked);
                lstSuppressTiles->addItem(item);
            }
        }
        step = 6;
        txtNumbering->setText(QString::number(model::StartNumber(series.get())));
        step = 7;
        PopulateFieldCombos();
        step = 8;
        cmbMargin->clear();
        cmbMargin->addItem("percent");
        cmbMargin->addItem("mapunits");
        cmbMargin->setCurrentIndex(0);
        step = 9;
        // The type decides which input is enabled here and which stored value is read in step 10.
        LONG extentType = Get(m_pSeriesOpts.get(), &IOruMapSeriesOptions::get_ExtentType);
        if (extentType >= 0 && extentType < 3) {
            optExtent[std::size_t(extentType)]->setChecked(true);
            optExtent_Click(extentType);
        }
        // On a first load the boxes are still empty when optExtent_Click runs, so it turns OK off
        // for types 0 and 1. The stored value arrives below through setText, which does not
        // trigger the key handlers, so OK is turned on here.
        cmdOK->setEnabled(true);
        step = 10;
        if (extentType == 0) {
            txtMargin->setText(QString::fromStdString(host::com::formatNumber(
                Get(m_pSeriesOpts.get(), &IOruMapSeriesOptions::get_Margin))));
            // The unit is stored as the text of its list position: "0" is percent and "1" is
            // mapunits. A leading number other than zero selects mapunits, so "1" gives entry 1.
            std::string type = GetText(m_pSeriesOpts.get(), &IOruMapSeriesOptions::get_MarginType);
            cmbMargin->setCurrentIndex(host::com::leadingNumber(type) != 0 ? 1 : 0);
        } else if (extentType == 1) {
            txtFixed->setText(QString::fromStdString(host::com::formatNumber(
                Get(m_pSeriesOpts.get(), &IOruMapSeriesOptions::get_FixedScale))));
        } else if (extentType == 2) {
            Show(cmbDataDriven,
                 GetText(m_pSeriesOpts.get(), &IOruMapSeriesOptions::get_DataDrivenField));
        }
        step = 11;
        bool rotate = IsTrue(Get(m_pSeriesOpts.get(), &IOruMapSeriesOptions::get_RotateFrame));
        chkOptions[RotateBox]->setChecked(rotate);
        if (rotate)
            Show(cmbRotateField,
                 GetText(m_pSeriesOpts.get(), &IOruMapSeriesOptions::get_RotationField));
        // setChecked raises no click, so the handler is called to enable or disable the field list
        // to match the box.
        chkOptions_Click(RotateBox);
        step = 12;
        // One number holds two boxes: 0 is no clipping, 1 is clipping, 2 is clipping with
        // cross-hatching. A stored 2 checks both boxes, while a 1 leaves the hatch box unchecked
        // but available.
        LONG clip = Get(m_pSeriesOpts2.get(), &IOruMapSeriesOptions2::get_ClipData);
        chkOptions[ClipBox]->setChecked(clip == 1 || clip == 2);
        chkOptions[HatchBox]->setChecked(clip == 2);
        chkOptions[HatchBox]->setEnabled(clip == 1 || clip == 2);
        step = 13;
        bool labels = IsTrue(Get(m_pSeriesOpts.get(), &IOruMapSeriesOptions::get_LabelNeighbors));
        chkOptions[LabelsBox]->setChecked(labels);
        cmdLabelProps->setEnabled(labels);
        step = 14;
        // Held as the working symbol: the Properties button replaces it and OK hands it to the
        // series.
        throwIfFailed(m_pSeriesOpts->get_LabelSymbol(m_pLabelSymbol.put()));
        step = 15;
        // Remembers the stored setting, so that OK can recognise a change from on to off and clear
        // the selected tile.
        m_bSelectTile = IsTrue(Get(m_pSeriesOpts3.get(), &IOruMapSeriesOptions3::get_SelectTile));
        chkOptions[SelectTileBox]->setChecked(m_bSelectTile);
        step = 16;
        SetFormTopmost(this);
    } catch (...) {
        ShowError("frmSeriesProperties_Load - ", step);
    }
}

// Fills the rotation and scale lists with the numeric fields of the index layer. It finds the
// frame and layer by the names shown on the first tab, so those must be set beforehand. Errors are
// reported here and not passed on, which lets Load continue.
void frmSeriesProperties::PopulateFieldCombos() {
    int step = 0;
    try {
        step = 1;
        auto doc = need(m_pApp.get())->document();
        auto frame = FindDataFrame(doc, TextOf(cmbDetailFrame));
        if (!frame) {
            host::ui::messageBox("Could not find detail frame!!!");
            return;
        }
        step = 2;
        auto layer = FindLayer(TextOf(cmbIndexLayer), frame);
        if (!layer) {
            host::ui::messageBox("Could not find specified layer!!!");
            return;
        }
        step = 3;
        cmbDataDriven->clear();
        cmbRotateField->clear();
        auto fields = model::Query<IHostRowClass>(need(layer->featureClass().get()))->fields();
        for (std::int32_t i = 0; i < need(fields.get())->fieldCount(); ++i) {
            auto field = fields->field(i);
            std::int32_t type = need(field.get())->type();
            // Upper case is used for the comparison alone, so "Shape_Area" is recognised whatever
            // its spelling; the lists show the name as the layer has it.
            QString upper = QString::fromStdString(field->name()).toUpper();
            // Fields of other types are not offered, since the values end up as page rotations or
            // scales.
            bool numeric = type == host::geodatabase::FieldTypeInteger ||
                           type == host::geodatabase::FieldTypeSingle ||
                           type == host::geodatabase::FieldTypeDouble;
            // Leaves out the length and area of the shape, which are numeric but describe the
            // polygon's geometry.
            if (numeric && upper != "SHAPE_LENGTH" && upper != "SHAPE_AREA") {
                cmbDataDriven->addItem(QString::fromStdString(field->name()));
                cmbRotateField->addItem(QString::fromStdString(field->name()));
            }
        }
        step = 4;
        // Both lists receive the same fields, so the count of one answers for both.
        bool any = cmbDataDriven->count() > 0;
        if (any) {
            cmbDataDriven->setCurrentIndex(0);
            cmbRotateField->setCurrentIndex(0);
        }
        // Without a numeric field there is nothing to choose from, so both options that need one
        // are blocked.
        optExtent[2]->setEnabled(any);
        chkOptions[RotateBox]->setEnabled(any);
    } catch (...) {
        ShowError("PopulateFieldCombos - ", step);
    }
}

// Keeps the controls that depend on a box in step with it. The hatch and select boxes have no
// dependents and fall to the default.
void frmSeriesProperties::chkOptions_Click(int index) {
    switch (index) {
    case RotateBox:
        cmbRotateField->setEnabled(chkOptions[RotateBox]->isChecked());
        break;
    case ClipBox:
        // Hatching exists only together with clipping. Unchecking clip clears and disables hatch;
        // checking clip again makes hatch available but does not bring its check back.
        if (!chkOptions[ClipBox]->isChecked())
            chkOptions[HatchBox]->setChecked(false);
        chkOptions[HatchBox]->setEnabled(chkOptions[ClipBox]->isChecked());
        break;
    case LabelsBox:
        cmdLabelProps->setEnabled(chkOptions[LabelsBox]->isChecked());
        break;
    default:
        break;
    }
}

// Enables the inputs of the chosen extent type and disables the others. OK needs a value for types
// 0 and 1: choosing Fixed with an empty box turns it off until a number is typed, when NumericKey
// turns it on again. The data-driven type has no text to wait for.
void frmSeriesProperties::optExtent_Click(int index) {
    try {
        txtMargin->setEnabled(index == 0);
        cmbMargin->setEnabled(index == 0);
        txtFixed->setEnabled(index == 1);
        cmbDataDriven->setEnabled(index == 2);
        if (index == 0)
            cmdOK->setEnabled(!txtMargin->text().isEmpty());
        else if (index == 1)
            cmdOK->setEnabled(!txtFixed->text().isEmpty());
        else
            cmdOK->setEnabled(true);
    } catch (...) {
        ShowError("optExtent_Click - ", 0);
    }
}

namespace {
// A text that is no number goes; a box with text enables OK (it never disables it).
void NumericKey(QLineEdit* box, QPushButton* ok) {
    // Runs after each edit and drops the whole entry, not just the last character: typing x after
    // 12 empties the box.
    if (!host::com::isNumericText(box->text().toStdString()))
        box->clear();
    if (!box->text().isEmpty())
        ok->setEnabled(true);
}
} // namespace

void frmSeriesProperties::txtFixed_KeyUp() {
    NumericKey(txtFixed, cmdOK);
}

void frmSeriesProperties::txtMargin_KeyUp() {
    NumericKey(txtMargin, cmdOK);
}

// Opens the symbol editor over the application's window. The editor works on a local pointer, so
// the member changes only when the caller assigns the result.
ComPtr<IHostSymbol> frmSeriesProperties::EditLabelSymbol(const ComPtr<IHostSymbol>& symbol) {
    ComPtr<IHostSymbol> edited = symbol;
    host::framework::HostSymbolDialog::create()->editSymbol(edited, need(m_pApp.get())->hWnd());
    return edited;
}

void frmSeriesProperties::cmdLabelProps_Click() {
    try {
        // Whatever the editor hands back becomes the working symbol, confirmed or not.
        m_pLabelSymbol = EditLabelSymbol(m_pLabelSymbol);
        // Brings this form back to the front once the editor has returned.
        activateWindow();
    } catch (...) {
        ShowError("cmdLabelProps_Click - ", 0);
    }
}

// Writes the options to the series in steps, each taking effect at once. Unload comes last, so
// after an error the form stays open, with the writes made up to then already in the series.
void frmSeriesProperties::cmdOK_Click() {
    int step = 0;
    try {
        auto doc = need(m_pApp.get())->document();
        auto opts = m_pSeriesOpts.get();
        need(opts);
        step = 1;
        // The former mode is read before it is overwritten: the clip element has to be removed
        // only when the series leaves mode 2.
        LONG clip = Get(m_pSeriesOpts2.get(), &IOruMapSeriesOptions2::get_ClipData);
        if (chkOptions[ClipBox]->isChecked() && chkOptions[HatchBox]->isChecked()) {
            Put(m_pSeriesOpts2.get(), &IOruMapSeriesOptions2::put_ClipData, LONG(2));
            // Mode 2 covers the surroundings with hatching instead of cutting them off, so a clip
            // shape left on the map from mode 1 is taken away.
            need(need(doc.get())->focusMap().get())->setClipGeometry(nullptr);
        } else if (chkOptions[ClipBox]->isChecked()) {
            if (clip == 2)
                RemoveClipElement(doc);
            Put(m_pSeriesOpts2.get(), &IOruMapSeriesOptions2::put_ClipData, LONG(1));
        } else {
            if (clip == 2)
                RemoveClipElement(doc);
            Put(m_pSeriesOpts2.get(), &IOruMapSeriesOptions2::put_ClipData, LONG(0));
            need(need(doc.get())->focusMap().get())->setClipGeometry(nullptr);
        }
        step = 2;
        // The pages receive their rotations from the chosen field on each OK with this box
        // checked, even if the field is unchanged. The scales in step 6 are handled differently.
        if (chkOptions[RotateBox]->isChecked()) {
            UpdatePageValues("ROTATION", TextOf(cmbRotateField));
            Put(opts, &IOruMapSeriesOptions::put_RotateFrame, VARIANT_BOOL(VARIANT_TRUE));
            PutText(opts, &IOruMapSeriesOptions::put_RotationField, TextOf(cmbRotateField));
        } else {
            Put(opts, &IOruMapSeriesOptions::put_RotateFrame, VARIANT_BOOL(VARIANT_FALSE));
            auto view = model::Query<IHostActiveView>(need(doc->focusMap().get()));
            auto transform = need(view->screenDisplay().get())->displayTransform();
            // Turning rotation off also straightens the map on screen. A map already at 0 is left
            // alone, which saves a redraw.
            if (need(transform.get())->rotation() != 0) {
                transform->setRotation(0);
                view->refresh();
            }
        }
        step = 3;
        if (chkOptions[LabelsBox]->isChecked()) {
            Put(opts, &IOruMapSeriesOptions::put_LabelNeighbors, VARIANT_BOOL(VARIANT_TRUE));
        } else {
            Put(opts, &IOruMapSeriesOptions::put_LabelNeighbors, VARIANT_BOOL(VARIANT_FALSE));
            // Labels already drawn would outlast the option, so they are removed and the shared
            // flag is reset to match.
            RemoveLabels(doc);
            g_bLabelsApplied = false;
        }
        step = 4;
        // The setter takes the address of an interface pointer. This local one is borrowed;
        // m_pLabelSymbol keeps the symbol alive during the call.
        IHostSymbol* symbol = m_pLabelSymbol.get();
        throwIfFailed(opts->putref_LabelSymbol(&symbol));
        step = 5;
        Put(m_pSeriesOpts3.get(), &IOruMapSeriesOptions3::put_SelectTile,
            Flag(chkOptions[SelectTileBox]->isChecked()));
        // Only a change from on to off leaves a tile selected by the earlier setting. If the
        // option was off at Load, the layer's selection is not touched.
        if (!chkOptions[SelectTileBox]->isChecked() && m_bSelectTile) {
            auto series = model::Query<IOruMapSeries>(opts);
            auto frame = need(doc->focusMap().get());
            if (auto layer = FindLayer(model::IndexLayerName(series.get()), ComPtr(frame))) {
                model::Query<IHostFeatureSelection>(layer.get())->clear();
                auto view = model::Query<IHostActiveView>(frame);
                // Redraws just the selection phase within the visible extent, as the map's data
                // has not changed.
                view->partialRefresh(host::carto::phaseSelection, nullptr, view->extent());
            }
        }
        step = 6;
        if (optExtent[0]->isChecked()) {
            // An empty margin counts as 0. It can occur because clearing the box after typing does
            // not disable OK.
            double margin = txtMargin->text().isEmpty()
                                ? 0.0
                                : host::com::Variant(TextOf(txtMargin)).toDouble();
            Put(opts, &IOruMapSeriesOptions::put_ExtentType, LONG(0));
            Put(opts, &IOruMapSeriesOptions::put_Margin, margin);
            // Stores the list position as text, "0" or "1", the form Load reads back.
            PutText(opts, &IOruMapSeriesOptions::put_MarginType,
                    std::to_string(cmbMargin->currentIndex()));
        } else if (optExtent[1]->isChecked()) {
            // Read before anything is written, so a bad scale leaves the extent as it was.
            double scale = host::com::Variant(TextOf(txtFixed)).toDouble();
            Put(opts, &IOruMapSeriesOptions::put_ExtentType, LONG(1));
            Put(opts, &IOruMapSeriesOptions::put_FixedScale, scale);
        } else {
            // Type and field are read before being overwritten, to see whether the scales must be
            // reloaded. With type 2 and the same field stored, the pages keep their present
            // scales; coming from type 1, or with another field, they are read afresh.
            LONG stored = Get(opts, &IOruMapSeriesOptions::get_ExtentType);
            std::string field = GetText(opts, &IOruMapSeriesOptions::get_DataDrivenField);
            if (stored != 2 || field != TextOf(cmbDataDriven))
                UpdatePageValues("SCALE", TextOf(cmbDataDriven));
            Put(opts, &IOruMapSeriesOptions::put_ExtentType, LONG(2));
            PutText(opts, &IOruMapSeriesOptions::put_DataDrivenField, TextOf(cmbDataDriven));
        }
        step = 7;
        Unload();
    } catch (...) {
        ShowError("cmdOK_Click - ", step);
    }
}

// Gives pages the rotation or scale found in a field of the index layer, matched by page name. The
// kind "ROTATION" sets rotations; any other sets scales. Say the rows are A1 with 24000 and A2
// with null, and the pages are A1, A2 and A3: A1 gets 24000, while A2 and A3 keep what they had.
void frmSeriesProperties::UpdatePageValues(const std::string& kind, const std::string& fieldName) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(m_pApp.get())->document();
        auto series = model::Query<IOruMapSeries>(need(m_pSeriesOpts.get()));
        step = 2;
        // Frame and layer come from the names stored in the series, not from the controls. If
        // either is not found, the pages stay unchanged without a message.
        auto frame = FindDataFrame(doc, model::DataFrameName(series.get()));
        if (!frame)
            return;
        auto layer = FindLayer(model::IndexLayerName(series.get()), frame);
        if (!layer)
            return;
        // No field (an index layer without numeric fields) reads nothing.
        if (fieldName.empty())
            return;
        step = 3;
        const std::string nameField = model::IndexFieldName(series.get());
        auto featureClass = layer->featureClass();
        auto dataset = model::Query<IHostDataset>(need(featureClass.get()));
        auto workspace = model::Query<IHostFeatureWorkspace>(need(dataset->workspace().get()));
        auto query = workspace->createQueryDef();
        need(query.get())->setTables(dataset->name());
        // Just the value and the page name are fetched. No where clause is set, so rows are read
        // for tiles that have no page too; they simply find no match below.
        query->setSubFields(fieldName + "," + nameField);
        auto cursor = query->evaluate();
        step = 4;
        // Keys ignore case and must be new: two tiles of one name fail here, before any page.
        auto values = host::com::newCollection();
        while (auto row = need(cursor.get())->nextRow()) {
            auto fields = row->fields();
            auto value = row->value(need(fields.get())->findField(fieldName));
            auto name = row->value(fields->findField(nameField));
            // A row lacking either part is left out, so its page is treated like one without a
            // row.
            if (value.isNull() || name.isNull())
                continue;
            host::com::Variant key(PageNameOf(name)); // as the wizard named the page
            throwIfFailed(values->Add(&value.raw(), &key.raw()));
        }
        step = 5;
        for (std::int32_t i = 0; i < model::PageCount(series.get()); ++i) {
            auto page = model::Page(series.get(), i);
            host::com::Variant key(model::PageName(need(page.get())));
            host::com::Variant value;
            // A failed lookup is the normal case of a page without a usable row. The error it
            // leaves behind is cleared so that it does not linger, and the page keeps its value.
            if (FAILED(values->get_Item(&key.raw(), value.put()))) {
                host::com::clearError();
                continue;
            }
            // The value passes through text, so a number is accepted whatever type the field
            // delivered; text that does not parse leaves the page as it is.
            auto number = host::com::parseNumber(value.toText());
            if (!number)
                continue;
            if (kind == "ROTATION")
                model::SetPageRotation(page.get(), *number);
            else
                model::SetPageScale(page.get(), *number);
        }
    } catch (...) {
        ShowError("UpdatePageValues - ", step);
    }
}

} // namespace kolt
