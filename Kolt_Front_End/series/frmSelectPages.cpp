/*
 * Enables or disables the pages of the book's first series by one of four rules: all, none, date
 * of last output, or scale. Load fetches the series and has to run before OK, whose handler passes
 * the chosen rule to one of the Select methods. These walk the pages in order and hand each result
 * to SetPage, which changes the page and its icon in the panel's tree together. The option and
 * text box handlers only decide whether OK can be pressed.
 */
#include "Kolt_Front_End/series/frmSelectPages.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/panel/frmMapSeries.h"
#include "host/com/Variant.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kolt {

using host::ComPtr;
using host::com::need;

namespace {

// Pages the wizard made and nothing has output since carry this date.
const DATE NeverOutput = host::com::makeDate(1900, 1, 1);

// Tests without converting, so callers can ask this before using DateOf on the same box.
bool HoldsDate(const QLineEdit* box) {
    return host::com::tryParseDate(box->text().toStdString()).has_value();
}

DATE DateOf(const QLineEdit* box) {
    return host::com::parseDate(box->text().toStdString());
}

} // namespace

frmSelectPages::frmSelectPages()
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      txtBefore(new QLineEdit(this)), txtAfter(new QLineEdit(this)), cmbScale(new QComboBox(this)),
      txtScale(new QLineEdit(this)), cmdOK(new QPushButton("&OK", this)),
      cmdCancel(new QPushButton("&Cancel", this)) {
    FrontEndModule::formMade();
    setObjectName("frmSelectPages");
    setWindowTitle("Select/Enable Pages");
    const char* captions[] = {
        "Select all", "Unselect all",
        "Select by date last printed/exported (use format 01/01/02):", "Select with scale "};
    // Buttons under one parent exclude each other in Qt, so no button group is needed. The lambda
    // copies i, giving each button its own index.
    for (int i = 0; i < 4; ++i) {
        optSelection[i] = new QRadioButton(captions[i], this);
        optSelection[i]->setObjectName(QString("optSelection%1").arg(i));
        QObject::connect(optSelection[i], &QRadioButton::clicked, this,
                         [this, i] { optSelection_Click(i); });
    }
    txtBefore->setObjectName("txtBefore");
    txtAfter->setObjectName("txtAfter");
    cmbScale->setObjectName("cmbScale");
    txtScale->setObjectName("txtScale");
    cmdOK->setObjectName("cmdOK");
    cmdCancel->setObjectName("cmdCancel");

    auto* layout = new QGridLayout(this);
    auto* intro = new QLabel("Selecting pages through this menu will enable them for "
                             "printing/exporting.  Pages that are not selected by the query will "
                             "be disabled for printing/exporting.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro, 0, 0, 1, 4);
    layout->addWidget(optSelection[0], 1, 0, 1, 4);
    layout->addWidget(optSelection[1], 2, 0, 1, 4);
    layout->addWidget(optSelection[2], 3, 0, 1, 4);
    layout->addWidget(new QLabel("before:", this), 4, 0, Qt::AlignRight);
    layout->addWidget(txtBefore, 4, 1);
    layout->addWidget(new QLabel("after:", this), 4, 2, Qt::AlignRight);
    layout->addWidget(txtAfter, 4, 3);
    layout->addWidget(optSelection[3], 5, 0, 1, 2);
    layout->addWidget(cmbScale, 5, 2);
    layout->addWidget(txtScale, 5, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 6, 0, 1, 4);

    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    QObject::connect(txtBefore, &QLineEdit::textEdited, this, [this] { txtBefore_KeyUp(); });
    QObject::connect(txtAfter, &QLineEdit::textEdited, this, [this] { txtAfter_KeyUp(); });
    QObject::connect(txtScale, &QLineEdit::textEdited, this, [this] { txtScale_KeyUp(); });
}

frmSelectPages::~frmSelectPages() = default;

// Runs at each opening and sets the choice back to "Select all"; the text boxes keep what was
// typed before.
void frmSelectPages::Load() {
    m_bLoaded = true;
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book)
            return;
        step = 2;
        // Kept in a member because the Select methods need it later, when OK is pressed.
        m_pSeries = model::ContentItem(book.get(), 0);
        need(m_pSeries.get());
        step = 3;
        // Choosing by scale is offered only for a series of extent type 2.
        optSelection[3]->setEnabled(model::ExtentType(m_pSeries.get()) == 2);
        step = 4;
        optSelection[0]->setChecked(true);
        // setChecked does not emit clicked, so the handler is called by hand to set the OK button.
        optSelection_Click(0);
        step = 5;
        // Emptied first, or a second Load would list the operators twice. SelectByScale compares
        // these exact texts, so a change here has to be made there too.
        cmbScale->clear();
        for (const char* op : {"=", "<>", ">", ">=", "<", "<="})
            cmbScale->addItem(op);
        cmbScale->setCurrentIndex(0);
    } catch (...) {
        ShowError("frmSelectPages_Load - ", step);
    }
}

void frmSelectPages::Unload() {
    m_bLoaded = false;
    hide();
}

// The rule is read from the radio buttons at this moment, and the form closes once the chosen
// method returns.
void frmSelectPages::cmdOK_Click() {
    int step = 0;
    try {
        step = 1;
        if (optSelection[0]->isChecked())
            SelectAllPages(true);
        else if (optSelection[1]->isChecked())
            SelectAllPages(false);
        else if (optSelection[2]->isChecked())
            SelectByDate();
        else if (optSelection[3]->isChecked())
            SelectByScale();
        step = 2;
        Unload();
    } catch (...) {
        ShowError("frmSelectPages_Click - ", step);
    }
}

void frmSelectPages::cmdCancel_Click() {
    Unload();
}

// Changes the page first, then its tree icon: 5 for enabled, 6 for disabled. The page at index 0
// has node 3 and index 4 has node 7, so the tree has to list pages in series order from node 3 on.
void frmSelectPages::SetPage(std::int32_t index, bool flag, const ComPtr<IOruMapPage>& page) {
    model::SetEnablePage(need(page.get()), flag);
    need(g_frmMapSeries.get())->tvwMapBook().node(index + 3).setImage(flag ? 5 : 6);
}

void frmSelectPages::SelectAllPages(bool flag) {
    int step = 0;
    try {
        step = 1;
        auto* series = need(m_pSeries.get());
        for (std::int32_t i = 0; i < model::PageCount(series); ++i) {
            step = 2;
            // The result is unused; looking the node up here means that, should the lookup throw,
            // step 2 is reported and this page is still unchanged.
            need(g_frmMapSeries.get())->tvwMapBook().node(i + 3);
            step = 3;
            SetPage(i, flag, model::Page(series, i));
        }
    } catch (...) {
        // The error is caught outside the loop, so one failure ends the run and pages already
        // handled keep their new state.
        ShowError("SelectAllPages - ", step);
    }
}

void frmSelectPages::SelectByDate() {
    int step = 0;
    try {
        step = 1;
        auto* series = need(m_pSeries.get());
        for (std::int32_t i = 0; i < model::PageCount(series); ++i) {
            step = 2;
            need(g_frmMapSeries.get())->tvwMapBook().node(i + 3);
            auto page = model::Page(series, i);
            DATE last = model::LastOutputted(need(page.get()));
            step = 3;
            bool flag;
            // Three cases: only a before date, both dates, or only an after date. A single bound
            // is strict while a pair includes both ends: before 05/05/2021 leaves out a page dated
            // 05/05/2021, but 05/01/2021 to 05/05/2021 takes it. The NeverOutput test matters when
            // the before date is itself 01/01/1900 or earlier, where the comparison alone would
            // miss such pages.
            if (txtAfter->text().isEmpty() && HoldsDate(txtBefore))
                flag = last < DateOf(txtBefore) || last == NeverOutput;
            else if (HoldsDate(txtAfter) && HoldsDate(txtBefore))
                flag = DateOf(txtAfter) <= last && last <= DateOf(txtBefore);
            else
                flag = last > DateOf(txtAfter);
            step = 4;
            SetPage(i, flag, page);
        }
    } catch (...) {
        ShowError("SelectByDate - ", step);
    }
}

// Compares doubles exactly, so "=" with 24000 takes a page at 24000 but not one at 24000.5.
void frmSelectPages::SelectByScale() {
    int step = 0;
    try {
        step = 1;
        auto* series = need(m_pSeries.get());
        const std::string op = cmbScale->currentText().toStdString();
        for (std::int32_t i = 0; i < model::PageCount(series); ++i) {
            step = 2;
            need(g_frmMapSeries.get())->tvwMapBook().node(i + 3);
            auto page = model::Page(series, i);
            double scale = model::PageScale(need(page.get()));
            step = 3;
            double value = host::com::Variant(txtScale->text().toStdString()).toDouble();
            // The last branch stands for "<=" and catches whatever the tests above do not match,
            // so a new operator needs its own test before it.
            bool flag = op == "="    ? scale == value
                        : op == "<>" ? scale != value
                        : op == ">"  ? scale > value
                        : op == ">=" ? scale >= value
                        : op == "<"  ? scale < value
                                     : scale <= value;
            step = 4;
            SetPage(i, flag, page);
        }
    } catch (...) {
        ShowError("SelectByScale - ", step);
    }
}

// Zero passes and negative numbers do not. The optional is tested before it is read, as text that
// is not a number gives no value.
bool frmSelectPages::IsScaleEntryValid() {
    auto value = host::com::parseNumber(txtScale->text().toStdString());
    return !txtScale->text().isEmpty() && value && *value >= 0;
}

// One date is enough if the other box is empty. Two empty boxes fail, and so does a valid date
// beside text that is not a date.
bool frmSelectPages::AreDateEntriesValid() {
    const bool noAfter = txtAfter->text().isEmpty(), noBefore = txtBefore->text().isEmpty();
    return (noAfter && HoldsDate(txtBefore)) || (HoldsDate(txtAfter) && HoldsDate(txtBefore)) ||
           (noBefore && HoldsDate(txtAfter));
}

// Judges the text already in the boxes, so returning to an option with a valid entry enables OK at
// once.
void frmSelectPages::optSelection_Click(int index) {
    if (index == 2)
        cmdOK->setEnabled(AreDateEntriesValid());
    else if (index == 3)
        cmdOK->setEnabled(IsScaleEntryValid());
    else
        cmdOK->setEnabled(true);
}

void frmSelectPages::txtBefore_KeyUp() {
    cmdOK->setEnabled(AreDateEntriesValid());
}

void frmSelectPages::txtAfter_KeyUp() {
    cmdOK->setEnabled(AreDateEntriesValid());
}

// One bad character empties the whole box: typing x after 24 leaves nothing, and OK goes off.
// clear() does not emit textEdited, so this handler is not entered again.
void frmSelectPages::txtScale_KeyUp() {
    if (!host::com::isNumericText(txtScale->text().toStdString()))
        txtScale->clear();
    cmdOK->setEnabled(IsScaleEntryValid());
}

} // namespace kolt
