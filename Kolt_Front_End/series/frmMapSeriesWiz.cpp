/*
 * Runs a three-page wizard that turns the polygons of an index layer into a map series, one page
 * per tile. Form_Load needs m_pApp set, and then each choice feeds the next: the detail frame
 * fills the layer lists, the index layer fills the field lists, and a field with unique values
 * enables Next. cmdNext_Click and cmdBack_Click move m_iCurrentPage between 1 and 3, and Next on
 * page 3 runs CreateSeries. That method reads the controls, builds the pages, mirrors them in the
 * tree of the g_frmMapSeries panel and adds the finished series to the book last.
 */
#include "Kolt_Front_End/series/frmMapSeriesWiz.h"

#include "Kolt_Back_End/PageLookups.h"
#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/panel/frmMapSeries.h"
#include "Kolt_Front_End/series/tmpPageClass.h"
#include "host/com/Collection.h"
#include "host/com/Variant.h"
#include "host/framework/MousePointer.h"
#include "host/framework/SymbolDialog.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"
#include "host/geodatabase/Geodatabase.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdint>

namespace kolt {

using host::ComPtr;
using host::com::need;
using host::com::Variant;

namespace {

// Holds the one shared form. The static inside is empty until Default fills it, and Default,
// HasDefault and DestroyDefault all work on this same pointer.
std::unique_ptr<frmMapSeriesWiz>& DefaultSlot() {
    static std::unique_ptr<frmMapSeriesWiz> instance;
    return instance;
}

// Page frames' place on the form, in twips.
constexpr int PageLeft = 30, PageTop = 30, PageWidth = 6825, PageHeight = 3495;
// Integer division drops the fraction of a pixel, so callers add up lengths in twips first and
// convert the sum once, as in Px(PageTop + PageHeight).
constexpr int Px(int twips) {
    return twips / host::framework::TwipsPerPixel;
}

constexpr int ShapePolygon = 4;
constexpr int SpatialRelIntersects = 1;
// The date value of 1 January 1900 00:00: never output.
constexpr DATE NeverOutput = 2.0;

// Picture numbers handed to tree.add: the first for the series node, the second for the page
// nodes.
enum NodeImage : int { SeriesOn = 3, PageOn = 5 };

std::string Text(const QComboBox* combo) {
    return combo->currentText().toStdString();
}
std::string Text(const QLineEdit* box) {
    return box->text().toStdString();
}
bool Ticked(const QCheckBox* box) {
    return box->isChecked();
}

// A text as a number by the one rule the number boxes check with.
double Number(const std::string& text) {
    auto n = host::com::parseNumber(text);
    // Text that is no number ends as a type mismatch error, which CreateSeries catches and reports
    // instead of building a series from a guessed value.
    if (!n)
        throw host::Error(DISP_E_TYPEMISMATCH, "", "Type mismatch");
    return *n;
}
// Rounded half to even; overflow raises.
std::int32_t Whole(const std::string& text) {
    // A fraction is accepted and rounded: "2.5" gives 2 and "3.5" gives 4. The result must fit 32
    // bits.
    return Variant(Number(text)).toInt32();
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, bool wrap = false) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setWordWrap(wrap);
    return label;
}

// Gives back the widget with its own type, so a control can be made, named and stored in one
// expression.
template <class W> W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Pages hold what the design placed at fixed twips: little room between controls.
void Compact(QLayout* layout) {
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
}

// Pages start hidden; PositionFrame later shows one of them and gives it its place, so no geometry
// is set here.
QFrame* MakePage(QWidget* parent, const char* name) {
    auto* frame = Named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::NoFrame);
    frame->hide();
    return frame;
}

// A record carries the values of one tile from the cursor loop in CreateSeries to the later loop
// that makes the pages.
ComPtr<_tmpPageClass> NewRecord() {
    return host::com::makeObject<tmpPageClass>().as<_tmpPageClass>();
}

} // namespace

// ---- the form ---------------------------------------------------------------------------

frmMapSeriesWiz& frmMapSeriesWiz::Default() {
    // Builds the form on the first call, and again on the first call after DestroyDefault.
    // References handed out earlier dangle once DestroyDefault has run.
    auto& slot = DefaultSlot();
    if (!slot)
        slot = std::make_unique<frmMapSeriesWiz>();
    return *slot;
}

// Lets a caller ask for the form without creating it, which Default would do.
bool frmMapSeriesWiz::HasDefault() {
    return DefaultSlot() != nullptr;
}

// Has to run while the QApplication still exists: a widget may not outlive it, and the static slot
// would otherwise be emptied only at program exit. With no form made it does nothing.
void frmMapSeriesWiz::DestroyDefault() {
    DefaultSlot().reset();
}

// Builds the controls only. Lists and default choices come from Form_Load, which the owner calls
// after setting m_pApp.
frmMapSeriesWiz::frmMapSeriesWiz()
    : QWidget(nullptr, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    FrontEndModule::formMade();
    setObjectName("frmMapSeriesWiz");
    setWindowTitle("Map Sheet Wizard");
    // The design's pages are sized for a small dialog font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    MakeControls();
}

frmMapSeriesWiz::~frmMapSeriesWiz() = default;

// Creates each control with a parent, so Qt deletes them with the form and the members are plain
// pointers that own nothing. The three pages get layouts of their own, while the form itself has
// none: pages and buttons are placed by coordinates. Signals are connected at the end, when every
// control a handler touches exists.
void frmMapSeriesWiz::MakeControls() {
    fraPage1 = MakePage(this, "fraPage1");
    fraPage2 = MakePage(this, "fraPage2");
    fraPage3 = MakePage(this, "fraPage3");

    // Page 1: detail frame, index layer, page-name field.
    Label1[0] = MakeLabel(fraPage1, "Label1(0)",
                          "The Map Series uses one of the data frames in the layout as the Detail "
                          "Data Frame.  This data is shown at a different extent on each page.  "
                          "The extents or tiles are defined by one of the polygon layers in the "
                          "data frame.",
                          true);
    lblMapSheet[0] = MakeLabel(fraPage1, "lblMapSheet(0)", "Choose the detail data frame:");
    cmbDetailFrame = Named(new QComboBox(fraPage1), "cmbDetailFrame");
    fraIndexLayer = Named(new QGroupBox("Index Layer", fraPage1), "fraIndexLayer");
    lblMapSheet[3] = MakeLabel(fraIndexLayer, "lblMapSheet(3)", "Choose the index layer:");
    cmbIndexLayer = Named(new QComboBox(fraIndexLayer), "cmbIndexLayer");
    lblMapSheet[4] = MakeLabel(fraIndexLayer, "lblMapSheet(4)",
                               "This field specifies the page name. (values must be unique)");
    cmbIndexField = Named(new QComboBox(fraIndexLayer), "cmbIndexField");
    {
        auto* index = new QGridLayout(fraIndexLayer);
        index->addWidget(lblMapSheet[3], 0, 0);
        index->addWidget(cmbIndexLayer, 0, 1);
        index->addWidget(lblMapSheet[4], 1, 0, 1, 2);
        index->addWidget(cmbIndexField, 2, 1);
        index->setColumnStretch(1, 1);
        auto* page = new QVBoxLayout(fraPage1);
        Compact(page);
        page->addWidget(Label1[0]);
        auto* frameRow = new QHBoxLayout();
        frameRow->addWidget(lblMapSheet[0]);
        frameRow->addWidget(cmbDetailFrame, 1);
        page->addLayout(frameRow);
        page->addWidget(fraIndexLayer);
        page->addStretch();
    }

    // Page 2: tiles, suppression, numbering.
    Label1[1] = MakeLabel(fraPage2, "Label1(1)",
                          "By default the Map Series shows a page for each tile (polygon) in the "
                          "Index Layer.  You can reduce the number of pages in your series by "
                          "selecting only certain tiles or by automatically eliminating pages that "
                          "don't contain interesting features.",
                          true);
    fraChooseTiles = Named(new QGroupBox("Choose tiles", fraPage2), "fraChooseTiles");
    // The order of the captions is fixed by CreateSeries: it stores 0 for all tiles, 1 for the
    // selected ones and 2 for the visible ones, and tests the buttons by these indexes.
    const char* tileCaptions[] = {"Use all of the tiles", "Use the selected tiles",
                                  "Use the visible tiles"};
    const char* tileNames[] = {"optTiles(0)", "optTiles(1)", "optTiles(2)"};
    auto* tiles = new QVBoxLayout(fraChooseTiles);
    for (int i = 0; i < 3; ++i) {
        optTiles[i] = Named(new QRadioButton(tileCaptions[i], fraChooseTiles), tileNames[i]);
        tiles->addWidget(optTiles[i]);
    }
    fraSuppressTiles = Named(new QGroupBox("Suppress tiles", fraPage2), "fraSuppressTiles");
    chkSuppress = Named(new QCheckBox("Don't use empty tiles.  A tile is empty", fraSuppressTiles),
                        "chkSuppress");
    Label2 = MakeLabel(fraSuppressTiles, "Label2",
                       "unless it contains data from at least one of the following selected "
                       "layers:",
                       true);
    lstSuppressTiles = Named(new QListWidget(fraSuppressTiles), "lstSuppressTiles");
    Label1[3] = MakeLabel(fraPage2, "Label1(3)", "Begin numbering tiles/pages at:");
    txtNumbering = Named(new QLineEdit(fraPage2), "txtNumbering");
    {
        auto* suppress = new QVBoxLayout(fraSuppressTiles);
        Compact(suppress);
        suppress->addWidget(chkSuppress);
        suppress->addWidget(Label2);
        suppress->addWidget(lstSuppressTiles, 1);
        auto* left = new QVBoxLayout();
        left->addWidget(fraChooseTiles);
        left->addStretch();
        auto* columns = new QHBoxLayout();
        columns->addLayout(left);
        columns->addWidget(fraSuppressTiles, 1);
        auto* numbering = new QHBoxLayout();
        numbering->addWidget(Label1[3]);
        txtNumbering->setFixedWidth(60);
        numbering->addWidget(txtNumbering);
        numbering->addStretch();
        auto* page = new QVBoxLayout(fraPage2);
        Compact(page);
        page->addWidget(Label1[1]);
        page->addLayout(columns, 1);
        page->addLayout(numbering);
    }

    // Page 3: extent and drawing options.
    Label1[2] = MakeLabel(fraPage3, "Label1(2)",
                          "The Map Series provides several different options for fitting a tile "
                          "to the data frame.",
                          true);
    fraExtent = Named(new QGroupBox("Extent", fraPage3), "fraExtent");
    // The index of an extent button is also the ExtentType value that CreateSeries stores: 0
    // variable, 1 fixed, 2 data driven.
    optExtent[0] = Named(new QRadioButton("Variable - Fit the tiles to the data frame", fraExtent),
                         "optExtent(0)");
    Label4[1] = MakeLabel(fraExtent, "Label4(1)", "Margin");
    txtMargin = Named(new QLineEdit(fraExtent), "txtMargin");
    cmbMargin = Named(new QComboBox(fraExtent), "cmbMargin");
    optExtent[1] =
        Named(new QRadioButton("Fixed - Always draw at this scale:", fraExtent), "optExtent(1)");
    Label4[2] = MakeLabel(fraExtent, "Label4(2)", "1:");
    txtFixed = Named(new QLineEdit(fraExtent), "txtFixed");
    optExtent[2] = Named(new QRadioButton("Data driven - The scale for each tile is", fraExtent),
                         "optExtent(2)");
    Label4[0] = MakeLabel(fraExtent, "Label4(0)", " specified in this index layer field:");
    cmbDataDriven = Named(new QComboBox(fraExtent), "cmbDataDriven");
    fraOptions = Named(new QGroupBox("Options", fraPage3), "fraOptions");
    // CreateSeries and chkOptions_Click address these boxes by index, so a new caption belongs at
    // the end: 0 rotates, 1 clips, 2 labels neighbours, 3 hatches and 4 selects the tile.
    const char* optionCaptions[] = {
        "Rotate data using value from this field:", "Clip data to the outline of the tile",
        "Label neighboring tiles?", "Cross-hatch data outside tile?", "Select tile when drawing?"};
    const char* optionNames[] = {"chkOptions(0)", "chkOptions(1)", "chkOptions(2)", "chkOptions(3)",
                                 "chkOptions(4)"};
    for (int i = 0; i < 5; ++i)
        chkOptions[i] = Named(new QCheckBox(optionCaptions[i], fraOptions), optionNames[i]);
    cmbRotateField = Named(new QComboBox(fraOptions), "cmbRotateField");
    cmdLabelProps = Named(new QPushButton("Properties...", fraOptions), "cmdLabelProps");
    {
        auto* extent = new QGridLayout(fraExtent);
        Compact(extent);
        extent->addWidget(optExtent[0], 0, 0);
        extent->addWidget(Label4[1], 0, 1);
        extent->addWidget(txtMargin, 0, 2);
        extent->addWidget(cmbMargin, 0, 3);
        extent->addWidget(optExtent[1], 1, 0);
        extent->addWidget(Label4[2], 1, 1, Qt::AlignRight);
        extent->addWidget(txtFixed, 1, 2, 1, 2);
        extent->addWidget(optExtent[2], 2, 0);
        extent->addWidget(Label4[0], 3, 0);
        extent->addWidget(cmbDataDriven, 3, 1, 1, 3);
        extent->setColumnStretch(2, 1);
        auto* options = new QGridLayout(fraOptions);
        Compact(options);
        options->addWidget(chkOptions[0], 0, 0);
        options->addWidget(cmbRotateField, 0, 1);
        options->addWidget(chkOptions[1], 1, 0);
        // The grid order differs from the index order here: box 3 sits beside box 1, which it
        // depends on, and the Properties button sits beside box 2, which enables it.
        options->addWidget(chkOptions[3], 1, 1);
        options->addWidget(chkOptions[2], 2, 0);
        options->addWidget(cmdLabelProps, 2, 1, Qt::AlignLeft);
        options->addWidget(chkOptions[4], 3, 0);
        options->setColumnStretch(1, 1);
        auto* page = new QVBoxLayout(fraPage3);
        Compact(page);
        page->addWidget(Label1[2]);
        page->addWidget(fraExtent);
        page->addWidget(fraOptions);
        page->addStretch();
    }

    cmdBack = Named(new QPushButton("< Back", this), "cmdBack");
    cmdNext = Named(new QPushButton("Next >", this), "cmdNext");
    cmdCancel = Named(new QPushButton("Cancel", this), "cmdCancel");
    // The buttons hang 8 pixels below the page area and line up with its right edge. Each is 80
    // wide, so Next, ending at right - 90, leaves 10 pixels before Cancel, and Back, ending at
    // right - 172, leaves 2 before Next.
    const int buttonsTop = Px(PageTop + PageHeight) + 8;
    const int right = Px(PageLeft + PageWidth);
    cmdCancel->setGeometry(right - 80, buttonsTop, 80, 26);
    cmdNext->setGeometry(right - 170, buttonsTop, 80, 26);
    cmdBack->setGeometry(right - 252, buttonsTop, 80, 26);
    setFixedSize(Px(2 * PageLeft + PageWidth), buttonsTop + 34);

    // Wiring.
    connect(cmbDetailFrame, &QComboBox::activated, this, [this] { cmbDetailFrame_Click(); });
    // A combo box emits activated only when the user picks an entry. Code that sets the index must
    // therefore call the handler itself, as ChooseIndexLayer does.
    connect(cmbIndexLayer, &QComboBox::activated, this, [this] { cmbIndexLayer_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdLabelProps, &QPushButton::clicked, this, [this] { cmdLabelProps_Click(); });
    // A check box emits toggled also when code changes its state, so the resets in Form_Load run
    // these handlers too, but only where the state really changes.
    connect(chkSuppress, &QCheckBox::toggled, this, [this] { chkSuppress_Click(); });
    for (int i = 0; i < 5; ++i)
        connect(chkOptions[i], &QCheckBox::toggled, this, [this, i] { chkOptions_Click(i); });
    for (int i = 0; i < 3; ++i)
        connect(optExtent[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of choice toggles two buttons, one off and one on. Only the one going on is
            // handled; otherwise the handler for the old choice would also run and could leave the
            // wrong boxes enabled.
            if (on)
                optExtent_Click(i);
        });
    // The line edits are watched for released keys through eventFilter rather than through their
    // text signals, so the checks don't run when code sets the text.
    for (QLineEdit* box : {txtMargin, txtFixed, txtNumbering})
        box->installEventFilter(this);
}

// Sends released keys of the three number boxes to their checks. By the time a key is released the
// box has usually taken the character in, so the check sees the new text.
bool frmMapSeriesWiz::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        if (watched == txtMargin)
            txtMargin_KeyUp();
        else if (watched == txtFixed)
            txtFixed_KeyUp();
        else if (watched == txtNumbering)
            txtNumbering_KeyUp();
    }
    // The event is passed on in every case; the checks only look at the text and don't consume the
    // key.
    return QWidget::eventFilter(watched, event);
}

// The close box of the window does the same as Cancel: the form lets go of its references and
// hides, but the object stays for the next Form_Load.
void frmMapSeriesWiz::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

// Selects a frame from code and then does what a user's choice would do. The index must be one of
// the list.
void frmMapSeriesWiz::ChooseDetailFrame(int index) {
    {
        // The blocker ends with the braces, before the handler runs, so the handler starts with
        // the combo box in its normal state and runs once.
        QSignalBlocker block(cmbDetailFrame);
        cmbDetailFrame->setCurrentIndex(index);
    }
    cmbDetailFrame_Click();
}

// Counterpart of ChooseDetailFrame for the index layer; m_pDetailFrame must already be set,
// because the handler looks the layer up in it.
void frmMapSeriesWiz::ChooseIndexLayer(int index) {
    {
        QSignalBlocker block(cmbIndexLayer);
        cmbIndexLayer->setCurrentIndex(index);
    }
    cmbIndexLayer_Click();
}

// Puts the form into its starting state and fills page 1. The options are reset before the lists
// are filled, since filling them decides at the end whether Next is enabled. A failure is reported
// with its step and leaves the later steps undone.
void frmMapSeriesWiz::Form_Load() {
    // Counts the stage reached and is handed to ShowError, here and in the other methods that keep
    // such a counter. A new stage needs its own number to be told apart in the report.
    int step = 0;
    try {
        step = 1;
        // Without the application there is no document to read, so the form stays not loaded and
        // says nothing. Form_Unload clears m_pApp, so it must be set again before each load.
        if (!m_pApp)
            return;
        m_bLoaded = true;
        step = 2;
        PositionFrame(fraPage1);
        cmdNext->setEnabled(false);
        cmdBack->setEnabled(false);
        m_iCurrentPage = 1;

        step = 3;
        // Box 3 is left out because it follows box 1: when box 1 goes off, chkOptions_Click
        // unticks box 3 as well.
        for (int i : {0, 1, 2, 4})
            chkOptions[i]->setChecked(false);
        chkSuppress->setChecked(false);
        optTiles[0]->setChecked(true);
        optExtent[0]->setChecked(true);
        lstSuppressTiles->setEnabled(false);
        cmbRotateField->setEnabled(false);
        cmdLabelProps->setEnabled(false);
        chkOptions[3]->setEnabled(false);
        txtNumbering->setText("1");

        step = 4;
        auto doc = m_pApp->document();
        {
            // Clearing and filling the combo boxes changes their current entry; the blockers keep
            // that silent until the list is complete.
            QSignalBlocker blockField(cmbIndexField);
            QSignalBlocker blockFrame(cmbDetailFrame);
            cmbIndexField->clear();
            cmbDetailFrame->clear();
            auto maps = need(doc.get())->maps();
            for (int i = 0; i < maps->count(); ++i)
                cmbDetailFrame->addItem(QString::fromStdString(maps->item(i)->name()));
        }
        // A document without data frames can't carry a series, so loading stops here with an error
        // instead of selecting entry 0 of an empty list.
        if (cmbDetailFrame->count() == 0)
            throw host::Error(E_INVALIDARG, "", "Invalid property value");
        // Must follow the option resets: optExtent_Click can enable Next when the margin box holds
        // text, and the handler run here switches it off again until a page-name field is found.
        ChooseDetailFrame(0);

        step = 5;
        {
            QSignalBlocker block(cmbMargin);
            cmbMargin->clear();
            cmbMargin->addItems({"percent", "mapunits"});
            cmbMargin->setCurrentIndex(0);
        }
        // Page 3 allows Finish for a variable extent only when the margin box has text, so this
        // default lets the user finish without typing a margin.
        txtMargin->setText("0");

        step = 6;
        // The label symbol starts with the document's default text font and size. CreateSeries
        // hands it to the series as it is unless the user changes it through Properties.
        auto symbol = host::carto::HostTextSymbol::create();
        symbol->setFont(doc->defaultTextFont());
        symbol->setSize(doc->defaultTextSize());
        m_pTextSym = symbol.as<IHostTextSymbol2>();

        step = 7;
        SetFormTopmost(this);
    } catch (...) {
        ShowError("frmMapSheetWiz Load - ", step);
    }
}

// Drops the references to application, frame and layer so that a hidden form doesn't keep them
// alive. Code that still needs m_pApp, such as CreateSeries, must run before this.
void frmMapSeriesWiz::Form_Unload() {
    m_pApp = nullptr;
    m_pCurrentFrame = nullptr;
    m_pDetailFrame = nullptr;
    m_pIndexLayer = nullptr;
    m_bLoaded = false;
    hide();
}

// Swaps the visible page: hides the current one, shows the given one and remembers it in
// m_pCurrentFrame. It doesn't touch m_iCurrentPage, which the caller sets alongside.
void frmMapSeriesWiz::PositionFrame(QFrame* frame) {
    int step = 0;
    try {
        step = 1;
        if (m_pCurrentFrame)
            m_pCurrentFrame->hide();
        step = 2;
        // A null page raises here and is reported, before m_pCurrentFrame could be set to it.
        need(frame)->show();
        frame->setGeometry(Px(PageLeft), Px(PageTop), Px(PageWidth), Px(PageHeight));
        m_pCurrentFrame = frame;
    } catch (...) {
        ShowError("PositionFrame - ", step);
    }
}

// Rebuilds everything that depends on the detail frame: the index layer list, the list of
// suppressing layers and, through ChooseIndexLayer, the field lists. Next goes off first and comes
// back only if the chosen layer has a field that can name the pages.
void frmMapSeriesWiz::cmbDetailFrame_Click() {
    int step = 0;
    try {
        step = 1;
        cmdNext->setEnabled(false);
        {
            // Emptied before the checks below, so that an early return doesn't leave layers of the
            // former frame on offer.
            QSignalBlocker block(cmbIndexLayer);
            cmbIndexLayer->clear();
        }
        step = 2;
        std::string name = Text(cmbDetailFrame);
        if (name.empty()) {
            host::ui::messageBox("No detail frame selected!!!");
            return;
        }
        step = 3;
        // Set before any layer is chosen, because cmbIndexLayer_Click searches for the layer by
        // name inside this frame.
        m_pDetailFrame = FindDataFrame(need(m_pApp.get())->document(), name);
        if (!m_pDetailFrame) {
            host::ui::messageBox("Could not find detail frame!!!");
            return;
        }
        step = 4;
        // Ticks made for the former frame are lost here; the list is filled again by LayerCheck
        // with unticked entries.
        lstSuppressTiles->clear();
        {
            QSignalBlocker block(cmbIndexLayer);
            cmbIndexLayer->clear();
            int count = m_pDetailFrame->layerCount();
            for (int i = 0; i < count; ++i) {
                auto layer = m_pDetailFrame->layer(i);
                // A group layer is never offered itself; only the layers found inside it, at
                // whatever depth, reach LayerCheck.
                if (auto group = layer.as<IHostCompositeLayer>())
                    CompositeLayer(group);
                else
                    LayerCheck(layer);
            }
        }
        step = 5;
        // The first polygon layer found becomes the default choice. With none in the frame the
        // user is told and Next stays off.
        if (cmbIndexLayer->count() > 0)
            ChooseIndexLayer(0);
        else
            host::ui::messageBox("You need at least one polygon layer in the detail frame to "
                                 "serve as the index layer!!!");
    } catch (...) {
        ShowError("cmbDetailFrame_Click - ", step);
    }
}

// Walks a group layer and calls itself for groups within it, so nested layers land in the same
// flat lists as top-level ones, in the order they are met. LayerCheck reports its own errors, so
// one layer it fails on doesn't end the walk.
void frmMapSeriesWiz::CompositeLayer(const ComPtr<IHostCompositeLayer>& group) {
    int step = 0;
    try {
        step = 1;
        int count = need(group.get())->count();
        for (int i = 0; i < count; ++i) {
            step = 2;
            auto layer = group->layer(i);
            if (auto inner = layer.as<IHostCompositeLayer>())
                CompositeLayer(inner);
            else
                LayerCheck(layer);
        }
    } catch (...) {
        ShowError("CompositeLayer - ", step);
    }
}

// Decides what a single layer can serve for. A layer with a feature class goes into the list of
// suppressing layers, and one with polygons also into the index layer list. Layers that are not
// feature layers, or have no feature class, are passed over silently.
void frmMapSeriesWiz::LayerCheck(const ComPtr<IHostLayer>& layer) {
    int step = 0;
    try {
        step = 1;
        auto featureLayer = layer.as<IFeatureLayer>();
        if (!featureLayer)
            return;
        auto featureClass = featureLayer->featureClass();
        if (!featureClass)
            return;
        step = 2;
        QString name = QString::fromStdString(need(layer.get())->name());
        if (featureClass->shapeType() == ShapePolygon)
            cmbIndexLayer->addItem(name);
        step = 3;
        // Giving the list as parent adds the entry to it and makes the list its owner. The entry
        // carries only the name, by which FeaturesInTile finds the layer again.
        auto* entry = new QListWidgetItem(name, lstSuppressTiles);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
    } catch (...) {
        std::string name;
        // Asking a failing layer for its name may fail as well, so this has a try of its own; the
        // report then goes out with an empty name.
        try {
            name = layer ? layer->name() : std::string();
        } catch (...) {
        }
        ShowError("LayerCheck - ", step, "| Layer Name: " + name);
    }
}

// Reads the fields of the chosen layer into three lists: scale, rotation and page name. Next is
// enabled only if some field qualifies as a page name, which takes a pass over the layer's
// features for each candidate field.
void frmMapSeriesWiz::cmbIndexLayer_Click() {
    int step = 0;
    try {
        step = 1;
        cmdNext->setEnabled(false);
        cmbIndexField->clear();
        step = 2;
        std::string name = Text(cmbIndexLayer);
        if (name.empty()) {
            host::ui::messageBox("No index layer selected!!!");
            return;
        }
        step = 3;
        m_pIndexLayer = FindLayer(name, m_pDetailFrame);
        if (!m_pIndexLayer) {
            host::ui::messageBox("Could not find specified layer!!!");
            return;
        }
        step = 4;
        auto pointer = host::framework::HostMousePointer::create();
        pointer->setPointer(host::framework::PointerBusy);

        step = 5;
        cmbDataDriven->clear();
        cmbRotateField->clear();
        auto fields = need(m_pIndexLayer->featureClass().get())->fields();
        std::int32_t count = fields->fieldCount();
        for (std::int32_t i = 0; i < count; ++i) {
            auto field = fields->field(i);
            std::string fieldName = field->name();
            // Types 1 to 3 are offered for scale and rotation and may also name pages; type 4 may
            // only name pages. Fields of other types are ignored.
            switch (field->type()) {
            case 1:
            case 2:
            case 3: {
                // Compared in capitals, so "Shape_Length" and "shape_length" are both left out.
                // These two hold measurements of the shape and are offered neither as scale or
                // rotation nor as page names.
                std::string upper = UpperCase(fieldName);
                if (upper != "SHAPE_LENGTH" && upper != "SHAPE_AREA") {
                    cmbDataDriven->addItem(QString::fromStdString(fieldName));
                    cmbRotateField->addItem(QString::fromStdString(fieldName));
                    AddNameFieldsIfValuesAreUnique(fieldName, m_pIndexLayer);
                }
                break;
            }
            case 4:
                AddNameFieldsIfValuesAreUnique(fieldName, m_pIndexLayer);
                break;
            default:
                break;
            }
        }
        step = 6;
        // An empty list means that no field has a distinct, non-null value for every tile; the
        // layer can't serve as index then, and Next stays off.
        if (cmbIndexField->count() > 0) {
            cmbIndexField->setCurrentIndex(0);
            cmdNext->setEnabled(true);
        }
        step = 7;
        // The scale and rotation lists are filled together and hold the same fields, so the count
        // of one stands for both.
        const bool numeric = cmbDataDriven->count() > 0;
        if (numeric) {
            cmbDataDriven->setCurrentIndex(0);
            cmbRotateField->setCurrentIndex(0);
        }
        // Without a numeric field there is nothing to read a scale or a rotation from, so both
        // choices are switched off.
        optExtent[2]->setEnabled(numeric);
        chkOptions[0]->setEnabled(numeric);
    } catch (...) {
        ShowError("cmbIndexLayer_Click - ", step);
    }
}

// Offers a field as page name only if it can identify each page. It reads every feature, adds the
// value to a collection under itself as key and gives up at the first null or repeated value. With
// the values A1, A2, A1 the third Add reports an existing key and the field is left out. A layer
// without features passes, as nothing speaks against the field.
void frmMapSeriesWiz::AddNameFieldsIfValuesAreUnique(const std::string& fieldName,
                                                     const ComPtr<IFeatureLayer>& layer) {
    int step = 0;
    try {
        step = 1;
        // Searches without a filter, so the test covers the whole layer, whichever tiles are
        // chosen on page 2.
        auto cursor = need(layer.get())->search(nullptr, false);
        step = 2;
        std::int32_t index = need(layer->featureClass().get())->findField(fieldName);
        auto names = host::com::newCollection();
        step = 3;
        while (auto row = cursor->nextFeature()) {
            Variant value = row->value(index);
            // A tile without a name, or with another's: the field cannot name the pages.
            if (value.isNull())
                return;
            // The test uses the text from PageNameOf, the same function CreateSeries names the
            // pages with. Values that differ as stored but give the same text therefore count as
            // repeated.
            Variant name(PageNameOf(value));
            HRESULT hr = names->Add(&name.raw(), &name.raw());
            // An existing key is an expected answer, so it is checked before throwIfFailed would
            // turn it into an error.
            if (hr == PV_E_KEYEXISTS)
                return;
            host::com::throwIfFailed(hr);
        }
        step = 4;
        cmbIndexField->addItem(QString::fromStdString(fieldName));
    } catch (...) {
        ShowError("AddNameFieldsIfValuesAreUnique - ", step);
    }
}

// Runs each time page 2 is entered from page 1, since the index layer or its selection may have
// changed in between. The choice "selected tiles" is off unless the layer has at least one
// selected feature.
void frmMapSeriesWiz::CheckForSelected() {
    int step = 0;
    try {
        step = 1;
        optTiles[1]->setEnabled(false);
        step = 2;
        if (m_pIndexLayer) {
            auto selection = Require<IHostFeatureSelection>(m_pIndexLayer)->selectionSet();
            if (selection && selection->count() > 0)
                optTiles[1]->setEnabled(true);
        }
    } catch (...) {
        ShowError("CheckForSelected - ", step);
    }
}

// Moves one page forward, or creates the series and closes from page 3. The current page is hidden
// first, m_iCurrentPage says which page follows, and Back is enabled on the way out since pages 2
// and 3 both have one before them.
void frmMapSeriesWiz::cmdNext_Click() {
    int step = 0;
    try {
        step = 1;
        if (m_pCurrentFrame)
            m_pCurrentFrame->hide();
        m_pCurrentFrame = nullptr;
        switch (m_iCurrentPage) {
        case 1:
            step = 2;
            CheckForSelected();
            PositionFrame(fraPage2);
            m_iCurrentPage = 2;
            break;
        case 2: {
            step = 3;
            PositionFrame(fraPage3);
            m_iCurrentPage = 3;
            cmdNext->setText("Finish");
            // The same conditions as in optExtent_Click, needed here because arriving on page 3
            // fires no toggle: a variable extent needs a margin, a fixed one a scale, and a
            // data-driven one nothing typed.
            bool finish = (optExtent[0]->isChecked() && !txtMargin->text().isEmpty()) ||
                          (optExtent[1]->isChecked() && !txtFixed->text().isEmpty()) ||
                          optExtent[2]->isChecked();
            cmdNext->setEnabled(finish);
            break;
        }
        case 3:
            step = 4;
            // CreateSeries reads m_pApp and the controls, so it must come before Form_Unload. It
            // catches its own errors, after which the form closes as it does on success.
            CreateSeries();
            Form_Unload();
            return;
        default:
            break;
        }
        step = 5;
        cmdBack->setEnabled(true);
    } catch (...) {
        ShowError("cmdNext_click - ", step);
    }
}

// Goes back one page without resetting any choices, so they are still there when the user moves
// forward again.
void frmMapSeriesWiz::cmdBack_Click() {
    if (m_pCurrentFrame)
        m_pCurrentFrame->hide();
    m_pCurrentFrame = nullptr;
    switch (m_iCurrentPage) {
    case 2:
        PositionFrame(fraPage1);
        cmdBack->setEnabled(false);
        m_iCurrentPage = 1;
        break;
    case 3:
        // Undoes the "Finish" caption that page 3 gave the button.
        cmdNext->setText("Next >");
        PositionFrame(fraPage2);
        m_iCurrentPage = 2;
        break;
    default:
        break;
    }
    // Page 3 may have left Next disabled for want of a margin or scale. The pages before it were
    // complete when the user left them, so Next can be enabled without a test.
    cmdNext->setEnabled(true);
}

void frmMapSeriesWiz::cmdCancel_Click() {
    Form_Unload();
}

// Lets the user edit the symbol for the labels of neighbouring tiles. The result is kept in
// m_pTextSym until CreateSeries passes it to the series.
void frmMapSeriesWiz::cmdLabelProps_Click() {
    int step = 0;
    try {
        step = 1;
        auto dialog = host::framework::HostSymbolDialog::create();
        step = 2;
        ComPtr<IHostSymbol> symbol(m_pTextSym.as<IHostTextSymbol>().get());
        dialog->editSymbol(symbol, need(m_pApp.get())->hWnd());
        // Read back from the pointer the dialog worked on, so m_pTextSym follows whatever symbol
        // is in it afterwards; it must still be a text symbol.
        m_pTextSym = Require<IHostTextSymbol2>(symbol);
        step = 3;
        activateWindow();
    } catch (...) {
        ShowError("cmdLabelProps_Click - ", step);
    }
}

void frmMapSeriesWiz::chkSuppress_Click() {
    lstSuppressTiles->setEnabled(Ticked(chkSuppress));
}

// Keeps dependent controls in step with their box: 0 governs the rotation field, 1 the hatching
// and 2 the label properties. Box 4 governs nothing, and box 3 only depends on box 1.
void frmMapSeriesWiz::chkOptions_Click(int index) {
    bool on = Ticked(chkOptions[std::size_t(index)]);
    switch (index) {
    case 0:
        cmbRotateField->setEnabled(on);
        break;
    case 1:
        chkOptions[3]->setEnabled(on);
        // Hatching counts only together with clipping, so a disabled box 3 must not stay ticked.
        if (!on)
            chkOptions[3]->setChecked(false);
        break;
    case 2:
        cmdLabelProps->setEnabled(on);
        break;
    default:
        break;
    }
}

// Enables only the inputs that belong to the chosen extent and lets Next follow whether that
// choice has what it needs.
void frmMapSeriesWiz::optExtent_Click(int index) {
    int step = 0;
    try {
        step = 1;
        txtMargin->setEnabled(index == 0);
        cmbMargin->setEnabled(index == 0);
        txtFixed->setEnabled(index == 1);
        cmbDataDriven->setEnabled(index == 2);
        step = 2;
        if (index == 0)
            cmdNext->setEnabled(!txtMargin->text().isEmpty());
        else if (index == 1)
            cmdNext->setEnabled(!txtFixed->text().isEmpty());
        else
            cmdNext->setEnabled(true);
    } catch (...) {
        ShowError("optExtent_Click - ", step);
    }
}

// Wipes the whole box when its text is no number, then enables Next if something is left. The
// numeric test belongs to the same family as the parser behind Number, which reads the box later.
void frmMapSeriesWiz::txtMargin_KeyUp() {
    if (!host::com::isNumericText(Text(txtMargin)))
        txtMargin->clear();
    if (!txtMargin->text().isEmpty())
        cmdNext->setEnabled(true);
}

void frmMapSeriesWiz::txtFixed_KeyUp() {
    if (!host::com::isNumericText(Text(txtFixed)))
        txtFixed->clear();
    if (!txtFixed->text().isEmpty())
        cmdNext->setEnabled(true);
}

// Falls back to "1" instead of an empty box, because CreateSeries reads the start number with no
// case for empty text.
void frmMapSeriesWiz::txtNumbering_KeyUp() {
    if (!host::com::isNumericText(Text(txtNumbering)))
        txtNumbering->setText("1");
}

// ---- the series creation ----------------------------------------------------------------

void frmMapSeriesWiz::CreateSeries() {
    // Three values outlive the try block for the sake of the catch: the step for the report, and
    // the panel and flag that tell whether the tree needs cleaning up.
    int step = 0;
    frmMapSeries* panel = nullptr;
    bool seriesNodeAdded = false;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        // Without the book extension there is nothing to add a series to, so the method ends
        // before it has changed anything.
        if (!book)
            return;
        step = 2;
        model::SetEnableBook(book.get(), true);
        step = 3;
        auto doc = need(m_pApp.get())->document();
        step = 4;
        // The series stays outside the book until the last step. Its interfaces props and options
        // are views of this same object, so what is put through them ends up in it.
        auto series = model::NewSeries();
        model::SetEnableSeries(series.get(), true);
        auto props = model::Query<IOruMapSeriesProps>(series.get());
        auto options = model::Query<IOruMapSeriesOptions>(series.get());
        step = 5;
        // Frame and layer are looked up afresh by the names in the controls rather than taken from
        // m_pDetailFrame and m_pIndexLayer.
        auto frame = FindDataFrame(doc, Text(cmbDetailFrame));
        if (!frame) {
            host::ui::messageBox("Detail frame not found!!!");
            return;
        }
        step = 6;
        model::PutText(props.get(), &IOruMapSeriesProps::put_DataFrameName, frame->name());
        step = 7;
        auto layer = FindLayer(Text(cmbIndexLayer), frame);
        if (!layer) {
            host::ui::messageBox("Index layer not found!!!");
            return;
        }
        step = 8;
        const std::string indexField = Text(cmbIndexField);
        model::PutText(props.get(), &IOruMapSeriesProps::put_IndexLayerName,
                       Require<IHostLayer>(layer)->name());
        model::PutText(props.get(), &IOruMapSeriesProps::put_IndexFieldName, indexField);

        step = 9;
        auto featureClass = Need(layer->featureClass());
        ComPtr<IHostFeatureCursor> cursor;
        // Starts as 2, the visible tiles, which is the last branch below; the other two branches
        // overwrite it with 0 or 1.
        LONG method = 2;
        auto filter = host::geodatabase::createQueryFilter();
        filter->setSubFields(indexField);
        // Leaves out tiles whose name is null, since a page needs a name.
        filter->setWhereClause(QuotedName(indexField) + " is not null");
        if (optTiles[0]->isChecked()) {
            method = 0;
            cursor = layer->search(filter, true);
        } else if (optTiles[1]->isChecked()) {
            method = 1;
            auto selection = Need(Require<IHostFeatureSelection>(layer)->selectionSet());
            cursor = Require<IHostFeatureCursor>(selection->search(filter.get(), true));
        } else {
            auto spatial = host::geodatabase::createSpatialFilter();
            spatial->setSubFields(indexField);
            spatial->setSpatialRel(SpatialRelIntersects);
            // The visible tiles are those that intersect the extent the detail frame shows at this
            // moment.
            auto visible = Require<IHostActiveView>(frame)->extent();
            spatial->setGeometry(visible.get());
            spatial->setWhereClause(QuotedName(indexField) + " <> ''");
            spatial->setGeometryField(featureClass->shapeFieldName());
            cursor = layer->search(spatial, true);
        }
        model::PutValue(props.get(), &IOruMapSeriesProps::put_TileSelectionMethod, method);

        step = 10;
        model::PutValue(props.get(), &IOruMapSeriesProps::put_StartNumber,
                        LONG(Whole(Text(txtNumbering))));
        // Packs two boxes into one value: 0 without clipping, 1 for clipping, 2 for clipping with
        // the outside hatched. Box 3 alone would give 0.
        LONG clip = Ticked(chkOptions[1]) ? (Ticked(chkOptions[3]) ? 2 : 1) : 0;
        model::PutValue(model::Query<IOruMapSeriesOptions2>(series.get()).get(),
                        &IOruMapSeriesOptions2::put_ClipData, clip);
        const bool rotate = Ticked(chkOptions[0]);
        model::PutValue(options.get(), &IOruMapSeriesOptions::put_RotateFrame, model::Flag(rotate));
        // Stays -1 unless rotation is chosen and its field is found; the tile loop reads the field
        // only for an index of 0 or more. scaleIndex works alike.
        std::int32_t rotationIndex = -1;
        if (rotate) {
            model::PutText(options.get(), &IOruMapSeriesOptions::put_RotationField,
                           Text(cmbRotateField));
            rotationIndex = featureClass->findField(Text(cmbRotateField));
        }
        model::PutValue(options.get(), &IOruMapSeriesOptions::put_LabelNeighbors,
                        model::Flag(Ticked(chkOptions[2])));
        IHostSymbol* label = m_pTextSym.get();
        host::com::throwIfFailed(options->putref_LabelSymbol(&label));
        model::PutValue(model::Query<IOruMapSeriesOptions3>(series.get()).get(),
                        &IOruMapSeriesOptions3::put_SelectTile, model::Flag(Ticked(chkOptions[4])));
        const bool dataDriven = !optExtent[0]->isChecked() && !optExtent[1]->isChecked();
        std::int32_t scaleIndex = -1;
        if (optExtent[0]->isChecked()) {
            model::PutValue(options.get(), &IOruMapSeriesOptions::put_ExtentType, LONG(0));
            // An empty margin box counts as 0, so only the fixed scale insists on a typed number.
            double margin = txtMargin->text().isEmpty() ? 0.0 : Number(Text(txtMargin));
            model::PutValue(options.get(), &IOruMapSeriesOptions::put_Margin, margin);
            // The margin unit is stored as its list position in text form: "0" for percent, "1"
            // for mapunits. The order of the entries added in Form_Load therefore matters.
            model::PutText(options.get(), &IOruMapSeriesOptions::put_MarginType,
                           std::to_string(cmbMargin->currentIndex()));
        } else if (optExtent[1]->isChecked()) {
            model::PutValue(options.get(), &IOruMapSeriesOptions::put_ExtentType, LONG(1));
            model::PutValue(options.get(), &IOruMapSeriesOptions::put_FixedScale,
                            Number(Text(txtFixed)));
        } else {
            model::PutValue(options.get(), &IOruMapSeriesOptions::put_ExtentType, LONG(2));
            model::PutText(options.get(), &IOruMapSeriesOptions::put_DataDrivenField,
                           Text(cmbDataDriven));
            scaleIndex = featureClass->findField(Text(cmbDataDriven));
        }
        // Collects the ticked layers first, because the flag stored below depends on whether there
        // are any.
        std::vector<std::string> suppressing;
        if (Ticked(chkSuppress))
            for (int i = 0; i < lstSuppressTiles->count(); ++i)
                if (lstSuppressTiles->item(i)->checkState() == Qt::Checked)
                    suppressing.push_back(lstSuppressTiles->item(i)->text().toStdString());
        // Ticking the box without choosing a layer suppresses nothing. Otherwise FeaturesInTile
        // would find no layer to search, answer false for every tile and leave the series without
        // pages.
        const bool suppress = !suppressing.empty();
        host::com::throwIfFailed(props->put_SuppressLayers(model::Flag(suppress)));
        for (const std::string& name : suppressing)
            host::com::throwIfFailed(props->AddLayerToSuppress(host::com::Bstr(name).get()));

        step = 11;
        auto records = host::com::newCollection();
        const std::int32_t nameIndex = featureClass->findField(indexField);
        const std::int32_t fromIndex = featureClass->findField("FROM_STAT");
        const std::int32_t toIndex = featureClass->findField("TO_STAT");
        // Fetches the first tile before the panel is touched, so a query that fails leaves the
        // tree as it was.
        auto tile = cursor->nextFeature();

        step = 12;
        panel = need(g_frmMapSeries.get());
        auto& tree = panel->tvwMapBook();
        auto& sorter = panel->lstSorter();
        tree.add("VodEded", "MapSeries", "Map Series", SeriesOn)
            .setTag(Variant(std::string("MapSeries")));
        // Set only after the node was added. If adding it fails, the flag stays false and the
        // catch block leaves alone whatever node already had that key.
        seriesNodeAdded = true;
        sorter.clearEntries();

        step = 13;
        // A station, rotation or scale that is Null keeps its default.
        auto number = [&](std::int32_t at, double& out) {
            Variant v = tile->value(at);
            if (!v.isNull())
                out = v.toDouble();
        };
        // First pass: turns each tile into a record keyed by page name and puts the name into the
        // sorter list. Pages can't be made yet, because their numbers depend on the order of the
        // complete list.
        for (; tile; tile = cursor->nextFeature()) {
            std::string pageName = PageNameOf(tile->value(nameIndex));
            double rotation = 0, scale = 1.0, from = 0.0001, to = 0.0001;
            if (fromIndex >= 0)
                number(fromIndex, from);
            if (toIndex >= 0)
                number(toIndex, to);
            if (rotate && rotationIndex >= 0)
                number(rotationIndex, rotation);
            if (dataDriven && scaleIndex >= 0)
                number(scaleIndex, scale);
            // The record gets a copy of the shape, so it doesn't share the geometry of the tile
            // the cursor handed out.
            auto shape = Require<IHostCopy>(Need(tile->shape()))->copy().as<IHostPolygon>();
            // A suppressed tile is skipped before its name enters the list or the collection, so
            // it leaves no gap in the page numbers.
            if (suppress && !FeaturesInTile(tile, frame))
                continue;
            auto record = NewRecord();
            model::PutText(record.get(), &_tmpPageClass::put_PageName, pageName);
            model::PutValue(record.get(), &_tmpPageClass::put_PageRotation, rotation);
            model::PutValue(record.get(), &_tmpPageClass::put_PageScale, scale);
            model::PutValue(record.get(), &_tmpPageClass::put_FromStation, from);
            model::PutValue(record.get(), &_tmpPageClass::put_ToStation, to);
            IHostPolygon* rawShape = Need(shape).get();
            host::com::throwIfFailed(record->putref_PageShape(&rawShape));
            sorter.addEntry(pageName);
            Variant item(ComPtr<IDispatch>(record.get()));
            Variant key(pageName);
            // The page name is the key by which the second pass finds the record. A name that
            // occurs twice fails here and ends the creation.
            host::com::throwIfFailed(records->Add(&item.raw(), &key.raw()));
        }

        step = 14;
        // The start number may be any 32-bit value, zero and negatives included.
        const std::int32_t start = Whole(Text(txtNumbering));
        const int count = sorter.entryCount();
        // Every page's number must be a Long before the first page is made.
        if (count > 0 && std::int64_t(start) + (count - 1) > INT32_MAX)
            throw host::Error(DISP_E_OVERFLOW, "", "Overflow");
        // Second pass: takes the names in the order of the sorter list and numbers them without
        // gaps. With start 5 and the names A1 and A2, the nodes read "5 - A1" and "6 - A2" and
        // carry the tags 0 and 1.
        for (int i = 0; i < count; ++i) {
            auto page = model::NewPage();
            const std::int32_t pageNumber = start + i;
            const std::string pageName = sorter.entry(i);
            // The "a" in front keeps page keys apart from the series key: a page named MapSeries
            // gets the key "aMapSeries".
            auto node = tree.add("MapSeries", "a" + pageName,
                                 std::to_string(pageNumber) + " - " + pageName, PageOn);
            Variant key(pageName);
            Variant item;
            host::com::throwIfFailed(records->get_Item(&key.raw(), item.put()));
            auto record = Require<_tmpPageClass>(item.toUnknown());
            // The tag is the position within the series counted from 0, not the page number shown
            // in the node's text.
            node.setTag(Variant(std::int32_t(i)));

            host::com::Bstr name;
            host::com::throwIfFailed(record->get_PageName(name.put()));
            BSTR rawName = name.get();
            host::com::throwIfFailed(page->put_PageName(&rawName));
            // One variable serves all four numbers; each get must be followed by its put before
            // the next get overwrites it.
            double value = 0;
            host::com::throwIfFailed(record->get_PageRotation(&value));
            host::com::throwIfFailed(page->put_PageRotation(&value));
            host::com::throwIfFailed(record->get_PageScale(&value));
            host::com::throwIfFailed(page->put_PageScale(&value));
            host::com::throwIfFailed(record->get_FromStation(&value));
            host::com::throwIfFailed(page->put_FromStation(&value));
            host::com::throwIfFailed(record->get_ToStation(&value));
            host::com::throwIfFailed(page->put_ToStation(&value));
            ComPtr<IHostPolygon> shape;
            host::com::throwIfFailed(record->get_PageShape(shape.put()));
            IHostPolygon* rawShape = shape.get();
            host::com::throwIfFailed(page->putref_PageShape(&rawShape));
            model::PutValue(page.get(), &IOruMapPage::put_LastOutputted, NeverOutput);
            model::SetEnablePage(page.get(), true);
            model::SetPageNumber(page.get(), pageNumber);
            model::AddPage(series.get(), page.get());
        }

        step = 15;
        tree.node("VodEded").setExpanded(true);
        tree.node("MapSeries").setExpanded(true);

        step = 16;
        // Comes last, so the book only ever receives a series with all its pages. A failure in an
        // earlier step leaves the book's content without it.
        model::AddContent(book.get(), series.get());
    } catch (...) {
        // The error's details are read before the cleanup, which runs code that may raise errors
        // of its own.
        HRESULT number = CurrentErrorNumber();
        std::string description = CurrentErrorDescription();
        std::string source;
        try {
            // Rethrows the current error only to reach its source text, which host::Error alone
            // carries here; for other types the source stays empty.
            throw;
        } catch (const host::Error& e) {
            source = e.source();
        } catch (...) {
        }
        // The tree must match the book again: the series never joined it.
        if (seriesNodeAdded && panel) {
            // A failing cleanup is swallowed, so that the user gets to see the first error and not
            // a later one.
            try {
                auto& tree = panel->tvwMapBook();
                if (auto node = tree.find("MapSeries"))
                    tree.remove(node.index());
                panel->lstSorter().clearEntries();
            } catch (...) {
            }
        }
        HandleError(false, "CreateSeries frmMapSeriesWiz " + ErrorLineText(step), number, source,
                    description);
    }
}

// Tells whether a ticked layer has a feature that intersects the tile, which decides if the tile
// gets a page. It stops at the first hit. An error is shown and the answer is then false, so that
// tile is left out of the series.
bool frmMapSeriesWiz::FeaturesInTile(const ComPtr<IHostFeature>& tile,
                                     const ComPtr<IHostDataFrame>& frame) {
    bool result = false;
    int step = 0;
    try {
        step = 1;
        // One filter serves all layers: the tile's shape and the relation stay the same, and only
        // the geometry field changes from layer to layer.
        auto filter = host::geodatabase::createSpatialFilter();
        filter->setSpatialRel(SpatialRelIntersects);
        auto shape = need(tile.get())->shape();
        filter->setGeometry(shape.get());
        step = 2;
        for (int i = 0; i < lstSuppressTiles->count(); ++i) {
            if (lstSuppressTiles->item(i)->checkState() != Qt::Checked)
                continue;
            step = 3;
            auto layer = FindLayer(lstSuppressTiles->item(i)->text().toStdString(), frame);
            step = 4;
            // Set anew for each layer, since the shape field may have another name in each feature
            // class. A layer that can't be found raises here.
            filter->setGeometryField(
                need(need(layer.get())->featureClass().get())->shapeFieldName());
            step = 5;
            auto cursor = layer->search(filter, true);
            // One feature is enough, so the rest of this layer and the remaining layers are not
            // searched.
            if (cursor->nextFeature())
                return true;
        }
    } catch (...) {
        ShowError("FeaturesInTile - ", step);
    }
    return result;
}

} // namespace kolt
