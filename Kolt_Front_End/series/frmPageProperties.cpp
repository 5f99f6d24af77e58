/*
 * Shows one grid row per page of the series and lets a single cell at a time be changed through
 * one text box. Load reads the pages; entering a cell copies its value into the box, typing checks
 * the text and switches the Update button, and Update writes to both the grid cell and the page.
 * The grid's current cell is the state these steps share, read through Row() and Col(), so row
 * order has to match page order. Load and the editing handlers catch their own exceptions and
 * report the last step number reached.
 */
#include "Kolt_Front_End/series/frmPageProperties.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "host/com/Variant.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace kolt {

using host::ComPtr;
using host::com::need;

namespace {

// These values index Headers, ColumnWidths and the cells array in Load, so adding or moving a
// column means changing all of them and ColumnCount. NumberColumn has to stay first:
// grdPages_EnterCell treats a column up to it as not editable.
enum Column { NumberColumn, NameColumn, ScaleColumn, RotationColumn, LastOutputColumn };
constexpr int ColumnCount = 5;
// Widths in twips, 15 to a pixel.
constexpr int ColumnWidths[ColumnCount] = {750, 2500, 1000, 1000, 1400};
const char* const Headers[ColumnCount] = {"Number", "Tile Name", "Scale", "Rotation",
                                          "Last Output"};

// One text form for dates, so cells filled by Load, the edit box and a cell rewritten by Update
// look alike.
std::string DateText(DATE d) {
    return host::com::formatDateGeneral(d);
}

// Refuses empty text itself rather than leaving that case to isNumericText.
bool Numeric(const std::string& text) {
    return !text.empty() && host::com::isNumericText(text);
}

} // namespace

frmPageProperties::frmPageProperties()
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      grdPages(new QTableWidget(this)), lblTile(new QLabel("Tile:", this)),
      lblType(new QLabel("Scale:", this)), txtUpdate(new QLineEdit(this)),
      cmdUpdate(new QPushButton("&Update", this)), cmdOK(new QPushButton("&OK", this)) {
    FrontEndModule::formMade();
    setObjectName("frmPageProperties");
    setWindowTitle("Page Properties");
    grdPages->setObjectName("grdPages");
    grdPages->setColumnCount(ColumnCount);
    // Cells cannot be edited in place; changes go through txtUpdate, where txtUpdate_KeyUp checks
    // them.
    grdPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPages->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPages->verticalHeader()->hide();
    // Room for the five columns and a dozen rows.
    int width = 0;
    // Divides column by column as Load does, dropping each remainder: 50 + 166 + 66 + 66 + 93 =
    // 441 pixels, and with the 24 added below the minimum width is 465.
    for (int twips : ColumnWidths)
        width += twips / 15;
    grdPages->setMinimumSize(width + 24, 320);
    lblTile->setObjectName("lblTile");
    lblType->setObjectName("lblType");
    lblType->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtUpdate->setObjectName("txtUpdate");
    cmdUpdate->setObjectName("cmdUpdate");
    cmdOK->setObjectName("cmdOK");

    auto* layout = new QGridLayout(this);
    layout->addWidget(grdPages, 0, 0, 1, 4);
    layout->addWidget(lblTile, 1, 0, 1, 4);
    layout->addWidget(lblType, 2, 0);
    layout->addWidget(txtUpdate, 2, 1);
    layout->addWidget(cmdUpdate, 2, 2);
    layout->addWidget(cmdOK, 2, 3);

    // The signal's cell arguments are ignored; the handler asks Row() and Col(). The signal also
    // fires when code moves the current cell, which is why Load raises m_bLoading.
    QObject::connect(grdPages, &QTableWidget::currentCellChanged, this,
                     [this] { grdPages_EnterCell(); });
    // textEdited fires for typing but not for setText, so filling the box in grdPages_EnterCell
    // does not run this check and the button state chosen there stands.
    QObject::connect(txtUpdate, &QLineEdit::textEdited, this, [this] { txtUpdate_KeyUp(); });
    QObject::connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

// Nothing to delete: the controls have this form as their parent, so Qt destroys them with it.
frmPageProperties::~frmPageProperties() = default;

int frmPageProperties::Row() const {
    // Before any page cell is entered the header row is current.
    return grdPages->currentRow() < 0 ? 0 : grdPages->currentRow() + 1;
}

// Still names a column when no cell is current, so Col() alone does not tell whether a page is
// chosen; Row() has to be tested too.
int frmPageProperties::Col() const {
    return grdPages->currentRow() < 0 ? LastOutputColumn : grdPages->currentColumn();
}

// Can run again on the same form, since old rows and headers are dropped first. Without a series
// it returns early and leaves the grid as it was.
void frmPageProperties::Load() {
    m_bLoaded = true;
    int step = 0;
    try {
        auto series = GetFirstSeries(m_pApp, step);
        if (!series)
            return;
        step = 3;
        // Raised before the grid is touched: emptying it or setting the current cell can emit
        // currentCellChanged, and the handler would then work on half-built rows.
        m_bLoading = true;
        step = 4;
        // clear() removes the header items along with the cells but keeps the row count, hence
        // setRowCount(0) and the new header items below.
        grdPages->clear();
        grdPages->setRowCount(0);
        for (int c = 0; c < ColumnCount; ++c)
            grdPages->setColumnWidth(c, ColumnWidths[c] / 15);
        step = 5;
        for (int c = 0; c < ColumnCount; ++c)
            grdPages->setHorizontalHeaderItem(c, new QTableWidgetItem(Headers[c]));
        grdPages->horizontalHeaderItem(LastOutputColumn)
            ->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        step = 6;
        for (std::int32_t i = 0; i < model::PageCount(series.get()); ++i) {
            auto page = model::Page(series.get(), i);
            need(page.get());
            // The number is the page's position counted from 1, not a stored value: index 0 shows
            // as 1.
            const std::string cells[ColumnCount] = {
                std::to_string(i + 1), model::PageName(page.get()),
                host::com::formatNumber(model::PageScale(page.get())),
                host::com::formatNumber(model::PageRotation(page.get())),
                DateText(model::LastOutputted(page.get()))};
            // Appending in page order keeps grid row i equal to page index i. Sorting the grid
            // would break this, and edits would reach the wrong page.
            int row = grdPages->rowCount();
            grdPages->insertRow(row);
            for (int c = 0; c < ColumnCount; ++c)
                grdPages->setItem(row, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
        }
        // Leaves no cell current, so Row() gives 0 until the user picks one. As m_bLoading is
        // still set, the handler stays silent and the lines below set the idle state by hand.
        grdPages->setCurrentCell(-1, -1);
        step = 7;
        m_bLoading = false;
        lblType->clear();
        txtUpdate->clear();
        lblTile->setText("Page:");
        cmdUpdate->setEnabled(false);
        step = 8;
        SetFormTopmost(this);
    } catch (...) {
        // Without this reset a failed load would leave grdPages_EnterCell ignoring later cell
        // changes.
        m_bLoading = false;
        ShowError("frmPageProperties_Load - ", step);
    }
}

// Skips the current row's page so that a page may keep its own name: with Row() at 3, index 2 is
// passed over.
bool frmPageProperties::NameTaken(const std::string& name) {
    auto book = GetMapBookExtension(m_pApp);
    auto series = model::ContentItem(need(book.get()), 0);
    for (std::int32_t i = 0; i < model::PageCount(need(series.get())); ++i)
        if (i != Row() - 1 && model::PageName(need(model::Page(series.get(), i).get())) == name)
            return true;
    return false;
}

void frmPageProperties::grdPages_EnterCell() {
    if (m_bLoading)
        return;
    int step = 0;
    try {
        auto series = GetFirstSeries(m_pApp, step);
        if (!series)
            return;
        const int col = Col(), row = Row();
        step = 3;
        // The row is tested as well because Col() reports LastOutputColumn when no cell is
        // current.
        if (col <= NumberColumn || row < 1) {
            lblType->clear();
            txtUpdate->clear();
            lblTile->setText("Page:");
            cmdUpdate->setEnabled(false);
            return;
        }
        step = 4;
        auto page = model::Page(series.get(), row - 1);
        need(page.get());
        lblTile->setText(QString::fromStdString("Page: " + model::PageName(page.get())));
        step = 5;
        std::string value;
        switch (col) {
        case NameColumn:
            lblType->setText("Name:");
            value = model::PageName(page.get());
            break;
        case ScaleColumn:
            lblType->setText("Scale:");
            value = host::com::formatNumber(model::PageScale(page.get()));
            break;
        case RotationColumn:
            lblType->setText("Rotation:");
            value = host::com::formatNumber(model::PageRotation(page.get()));
            break;
        default:
            lblType->setText("Last Output:");
            value = DateText(model::LastOutputted(page.get()));
            break;
        }
        txtUpdate->setText(QString::fromStdString(value));
        step = 6;
        // A value just read from the page may be written back unchecked, except a name another
        // page also has: then the button stays off until the user types a free one.
        cmdUpdate->setEnabled(col != NameColumn || !NameTaken(value));
    } catch (...) {
        ShowError("grdPages_EnterCell - ", step);
    }
}

void frmPageProperties::txtUpdate_KeyUp() {
    int step = 0;
    try {
        step = 1;
        // Switched off first, so an early return or an exception leaves Update disabled.
        cmdUpdate->setEnabled(false);
        // Nothing to write to until a page's cell has been entered.
        if (Row() < 1)
            return;
        step = 2;
        const std::string text = txtUpdate->text().toStdString();
        bool valid = false;
        switch (Col()) {
        case NameColumn:
            // Page nodes are keyed by name: two pages of one name would break the tree.
            valid = !text.empty() && !NameTaken(text);
            break;
        case ScaleColumn:
        case RotationColumn:
            valid = Numeric(text);
            break;
        case LastOutputColumn:
            // Text that cannot be read as a date gives an empty optional, so a half-typed date
            // merely keeps the button off.
            valid = !text.empty() && host::com::tryParseDate(text).has_value();
            break;
        default:
            break;
        }
        cmdUpdate->setEnabled(valid);
    } catch (...) {
        ShowError("txtUpdate_KeyUp - ", step);
    }
}

// Does not check the text again; it relies on the button having been enabled by grdPages_EnterCell
// or txtUpdate_KeyUp.
void frmPageProperties::cmdUpdate_Click() {
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book)
            return;
        auto series = model::ContentItem(book.get(), 0);
        auto page = model::Page(need(series.get()), Row() - 1);
        need(page.get());
        step = 2;
        auto* cell = need(grdPages->item(grdPages->currentRow(), grdPages->currentColumn()));
        const std::string text = txtUpdate->text().toStdString();
        switch (Col()) {
        case NameColumn:
            cell->setText(QString::fromStdString(text));
            model::SetPageName(page.get(), text);
            break;
        case ScaleColumn:
            cell->setText(QString::fromStdString(text));
            model::SetPageScale(page.get(), host::com::Variant(text).toDouble());
            break;
        case RotationColumn:
            cell->setText(QString::fromStdString(text));
            model::SetPageRotation(page.get(), host::com::Variant(text).toDouble());
            break;
        // Typing 05/05/2021 15:30 stores 05/05/2021, and the cell shows that stored day rather
        // than the typed text. Both parses come before the cell or the page is changed.
        case LastOutputColumn: {
            // Through "mm/dd/yyyy": the time of day is dropped.
            DATE day = host::com::parseDate(
                host::com::formatDate(host::com::parseDate(text), "mm/dd/yyyy"));
            cell->setText(QString::fromStdString(DateText(day)));
            model::SetLastOutputted(page.get(), day);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        ShowError("cmdUpdate_Click - ", step);
    }
}

// Nothing is left to save, as Update has already written each change. The form is hidden, not
// destroyed, so Load can fill it again.
void frmPageProperties::cmdOK_Click() {
    m_bLoaded = false;
    hide();
}

} // namespace kolt
