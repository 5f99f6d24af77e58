/*
 * Runs the map book tree, its three popup menus and the print and export dialogs. A mouse-down
 * stores position and button, the node click that follows reads them with the node's image to
 * switch output on or off or to open a menu, and the menu handlers act on the node kept in
 * m_pCurrentNode. Tree order mirrors the model: the book is node 1, the series node 2 and the page
 * with index i node i + 3, so deleting pages must change both and then renumber. Controls are
 * built on first access and live until Unload. The print and export dialogs share one frame, one
 * dialog at a time.
 */
#include "Kolt_Front_End/panel/frmMapSeries.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/CreateMapBook.h"
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/modSharedConstants.h"
#include "Kolt_Front_End/output/OutputForm.h"
#include "Kolt_Front_End/output/frmExport.h"
#include "Kolt_Front_End/output/frmPrint.h"
#include "Kolt_Front_End/panel/ModalForm.h"
#include "Kolt_Front_End/series/frmAnnotationDialog.h"
#include "Kolt_Front_End/series/frmCreateIndex.h"
#include "Kolt_Front_End/series/frmDeleteAnnotationDialog.h"
#include "Kolt_Front_End/series/frmPageProperties.h"
#include "Kolt_Front_End/series/frmSelectPages.h"
#include "Kolt_Front_End/series/frmSeriesProperties.h"
#include "Kolt_Front_End/series/frmTagIndexField.h"
#include "host/carto/codes.h"
#include "host/com/Variant.h"
#include "host/framework/UiService.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

namespace kolt {

using host::ComPtr;
using host::com::need;
using host::forms::KeyedTree;
using host::forms::TreeNode;
namespace names = modSharedConstants;

namespace {

// Node images, 1-based as the tree counts them.
enum Image : int {
    // The numbers must follow the order in which ImageList1 adds its pictures, enabled before
    // disabled for each icon. The click code reads a node's level and its state from this number
    // alone.
    BookOn = 1,
    BookOff = 2,
    SeriesOn = 3,
    SeriesOff = 4,
    PageOn = 5,
    PageOff = 6,
};

// Each level's output mark lies in its switch zone (twips from the tree's left edge): the
// tree indents a level by 38 pixels (570 twips) and draws the mark in the image's first
// eight columns.
constexpr int LevelIndent = 38;
// Columns 0 to 7 hold the output mark and the level's icon starts at column 13, so mark and icon
// do not touch.
constexpr int ImageWidth = 33;
constexpr int ImageHeight = 15;

void DrawPrinter(QPainter& g) {
    // Paper feeding in at the top, the body, a printed sheet coming out at the bottom.
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::white);
    g.drawRect(2, 1, 3, 4);
    g.setBrush(QColor(80, 80, 80));
    // A one-pixel pen makes drawRect cover one column more than the width given: x 0 and width 7
    // fill columns 0 to 7, exactly the eight kept for the mark.
    g.drawRect(0, 5, 7, 4);
    g.setBrush(Qt::white);
    g.drawRect(2, 9, 3, 4);
    g.setPen(QColor(0, 200, 0));
    g.drawPoint(6, 7);
}

void DrawCross(QPainter& g) {
    // The flat cap ends the two-pixel strokes at their end points; a square cap would lengthen
    // them.
    g.setPen(QPen(QColor(255, 0, 0), 2, Qt::SolidLine, Qt::FlatCap));
    g.drawLine(2, 3, 7, 11);
    g.drawLine(7, 3, 2, 11);
}

enum class Icon { Book, Series, Page, Sheet };

void DrawIcon(QPainter& g, Icon icon) {
    g.setPen(QPen(Qt::black, 1));
    switch (icon) {
    case Icon::Book:
        g.setBrush(QColor(0, 64, 160));
        g.drawRect(13, 2, 8, 11);
        g.drawRect(21, 2, 8, 11);
        g.setPen(Qt::white);
        for (int y = 5; y < 12; y += 2) {
            g.drawLine(15, y, 19, y);
            g.drawLine(23, y, 27, y);
        }
        break;
    case Icon::Series:
        g.setBrush(Qt::white);
        // Drawn from back to front so that nearer sheets cover farther ones: i = 2 at (20, 5),
        // then (17, 3), then (14, 1) on top.
        for (int i = 2; i >= 0; --i)
            g.drawRect(14 + 3 * i, 1 + 2 * i, 9, 10);
        break;
    case Icon::Page:
        g.setBrush(Qt::white);
        g.drawRect(16, 1, 11, 13);
        g.setPen(QColor(0, 0, 160));
        for (int y = 4; y < 13; y += 3)
            g.drawLine(18, y, 25, y);
        break;
    // The page outline without its text lines. It takes images 7 and 8, which have no name in
    // Image.
    case Icon::Sheet:
        g.setBrush(Qt::white);
        g.drawRect(16, 1, 11, 13);
        break;
    }
}

QPixmap NodeImage(bool enabled, Icon icon) {
    QPixmap p(ImageWidth, ImageHeight);
    // A new pixmap has undefined content, so it is cleared before the mark and icon are painted on
    // it.
    p.fill(Qt::transparent);
    QPainter g(&p);
    if (enabled)
        DrawPrinter(g);
    else
        DrawCross(g);
    DrawIcon(g, icon);
    return p;
}

} // namespace

// Two images for each icon, enabled first. Page is the third icon, so its pair lands at 5 and 6,
// the values of PageOn and PageOff. A new icon belongs at the end, or the numbers in Image must
// move with it.
std::vector<QPixmap> frmMapSeries::ImageList1() {
    std::vector<QPixmap> images;
    for (Icon icon : {Icon::Book, Icon::Series, Icon::Page, Icon::Sheet}) {
        images.push_back(NodeImage(true, icon));
        images.push_back(NodeImage(false, icon));
    }
    return images;
}

frmMapSeries::frmMapSeries() {
    setObjectName("frmMapSeries");
}

frmMapSeries::~frmMapSeries() {
    Unload();
}

void frmMapSeries::MakeControls() {
    m_picBook = new QWidget(this);
    m_picBook->setObjectName("picBook");
    // picBook is a plain widget, so its resize events are picked up through eventFilter instead of
    // an override.
    m_picBook->installEventFilter(this);

    auto* tree = new KeyedTree(m_picBook);
    tree->setObjectName("tvwMapBook");
    tree->setImages(ImageList1());
    tree->setIndentation(LevelIndent);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    // The tree's handlers hold a bare this. Unload deletes the tree, and the destructor calls
    // Unload, so they do not outlive the form.
    tree->onMouseDown = [this](int button, int shift, float x, float y) {
        tvwMapBook_MouseDown(button, shift, x, y);
    };
    tree->onNodeClick = [this](TreeNode node) { tvwMapBook_NodeClick(node); };
    tree->onDblClick = [this] { tvwMapBook_DblClick(); };
    m_tvwMapBook = tree;

    m_lstSorter = new host::forms::SortedList(this);
    m_lstSorter->setObjectName("lstSorter");
    m_lstSorter->hide();

    // Each caption is bound to its position from 0, and a "-" takes a number too: in the Book menu
    // "Print Map Book..." arrives as 2, after the "-" at 1. Inserting or removing a caption
    // therefore shifts the case numbers in the click handler and, for the Series menu, the indexes
    // in SeriesDialogs.
    auto makeMenu = [this](const char* heading, std::initializer_list<const char*> captions,
                           void (frmMapSeries::*click)(int)) {
        auto menu = std::make_unique<host::forms::PopupMenu>(this);
        menu->menu()->setTitle(heading);
        int index = 0;
        for (const char* caption : captions) {
            menu->add(caption, [this, click, index] { (this->*click)(index); });
            ++index;
        }
        return menu;
    };
    m_mnuBook =
        makeMenu("Book", {"Add Map Series...", "-", "Print Map Book...", "Export Map Book..."},
                 &frmMapSeries::mnuBook_Click);
    // "Disable Page" is entry 4 for mnuPage_Click and 5 for PopupPageMenu, which replaces its
    // caption before the menu opens.
    m_mnuPage = makeMenu("Page",
                         {"View Page", "-", "Delete Page", "-", "Disable Page", "-",
                          "Print Page...", "Export Page..."},
                         &frmMapSeries::mnuPage_Click);
    // "Disable Series" is entry 14 for mnuSeries_Click and 15 for PopupSeriesMenu, so both move if
    // an entry is added above it.
    m_mnuSeries = makeMenu("Series",
                           {"Select/Enable Pages...",
                            "-",
                            "Tag as Date",
                            "Tag as Title",
                            "Tag as Page Number",
                            "Tag with Index Layer Field...",
                            "Tag to Show on this Page only",
                            "Tag to Show on  all pages except this one.",
                            "Tag Data Graph",
                            "Clear Tag for Selected",
                            "-",
                            "Delete Series",
                            "Delete Disabled Pages",
                            "-",
                            "Disable Series",
                            "-",
                            "Print Series...",
                            "Export Series...",
                            "Create Series Index...",
                            "-",
                            "Series Properties...",
                            "Page Properties...",
                            "-",
                            "Convert Labels To Annotation...",
                            "Delete Annotation Groups..."},
                           &frmMapSeries::mnuSeries_Click);
}

// This accessor and the four after it call Load first, so a caller may ask for a control before
// the form was loaded. They also load the form anew when used after Unload.
host::forms::PopupMenu& frmMapSeries::mnuBook() {
    Load();
    return *m_mnuBook;
}

host::forms::PopupMenu& frmMapSeries::mnuPage() {
    Load();
    return *m_mnuPage;
}

host::forms::PopupMenu& frmMapSeries::mnuSeries() {
    Load();
    return *m_mnuSeries;
}

QWidget& frmMapSeries::picBook() {
    Load();
    return *m_picBook;
}

KeyedTree& frmMapSeries::tvwMapBook() {
    Load();
    return *host::com::need(m_tvwMapBook.data());
}

host::forms::SortedList& frmMapSeries::lstSorter() {
    Load();
    return *m_lstSorter;
}

// Repeated calls do nothing until Unload has cleared the flag.
void frmMapSeries::Load() {
    if (m_bLoaded)
        return;
    // Set before the controls are made, so an accessor reached during loading does not start a
    // second load.
    m_bLoaded = true;
    MakeControls();
    m_tvwMapBook->clearNodes();
    // The book's root node has no parent. DeleteSeries puts the same node back after clearing the
    // tree, so key, text and image must stay alike in both places.
    m_tvwMapBook->add("", "VodEded", "Map Book", BookOn);
    m_pExportFrame = host::framework::HostFormFrame::create();
}

void frmMapSeries::Unload() {
    if (!m_bLoaded)
        return;
    // With the flag down an accessor would build everything again, so the lines below use the
    // members directly.
    m_bLoaded = false;
    // The frame holds the last print or export dialog. It is handed to Dispose while the frame can
    // still name it, before the frame is let go.
    if (m_pExportFrame)
        OutputForm::Dispose(m_pExportFrame->form());
    m_pExportFrame = nullptr;
    // Cleared before the tree goes, so no reference to one of its nodes is kept.
    m_pCurrentNode = {};
    m_mnuBook.reset();
    m_mnuPage.reset();
    m_mnuSeries.reset();
    // The contents tab may have taken the tree out of picBook.
    delete m_tvwMapBook.data();
    // The tree has gone before its usual parent, picBook. A Qt child that is deleted first leaves
    // its parent's child list, so deleting picBook does not delete it a second time.
    delete m_lstSorter.data();
    delete m_picBook.data();
}

// The event is passed on in either case, so picBook still does its own resize handling.
bool frmMapSeries::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picBook.data() && event->type() == QEvent::Resize)
        picBook_Resize();
    return QWidget::eventFilter(watched, event);
}

void frmMapSeries::picBook_Resize() {
    // Once the tree has been moved to another parent, its size is that parent's affair and picBook
    // leaves it alone.
    if (m_tvwMapBook && m_tvwMapBook->parentWidget() == m_picBook.data())
        m_tvwMapBook->resize(m_picBook->width(), m_picBook->height());
}

// The node click is told neither place nor button, so both are kept here for it and for the double
// click. This relies on the tree reporting the mouse-down first.
void frmMapSeries::tvwMapBook_MouseDown(int button, int, float x, float) {
    try {
        m_MouseX = x;
        m_MouseButton = float(button);
    } catch (...) {
        ShowError("tvwMapBook_MouseDown - ", 0);
    }
}

// Each level has a switch zone around its mark, where a click with either button flips output; a
// right click elsewhere opens the level's menu. With 15 twips to a pixel, a page mark two indents
// in starts at 2 * 570 = 1140 and ends at 1140 + 8 * 15 = 1260, inside the zone from 1080 to 1320.
// The series mark, 570 to 690, lies the same way between 510 and 760. A change of LevelIndent must
// move these limits.
void frmMapSeries::tvwMapBook_NodeClick(TreeNode node) {
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book)
            return;
        step = 2;
        auto series = model::ContentItem(book.get(), 0);
        step = 3;
        // Stored before a menu can open, because the menu handlers look up their node through it.
        m_pCurrentNode = node;
        step = 4;
        const float x = m_MouseX;
        const bool right = m_MouseButton == 2;
        int image = node.image();
        if (image == BookOn || image == BookOff) {
            if (x < 180) {
                step = 5;
                // The new state is the opposite of what the image shows, and image and model are
                // then both given it. With BookOff, on becomes true and the node gets BookOn.
                bool on = image != BookOn;
                node.setImage(on ? BookOn : BookOff);
                model::SetEnableBook(book.get(), on);
            } else if (right) {
                PopupBookMenu();
            }
        } else if (image == SeriesOn || image == SeriesOff) {
            if (x > 510 && x < 760) {
                step = 6;
                bool on = image != SeriesOn;
                node.setImage(on ? SeriesOn : SeriesOff);
                model::SetEnableSeries(series.get(), on);
            } else if (right) {
                // The caption names what choosing the entry will do, so an enabled series offers
                // "Disable Series".
                m_seriesSwitchCaption = image == SeriesOn ? "Disable Series" : "Enable Series";
                PopupSeriesMenu();
            }
        } else if (image == PageOn || image == PageOff) {
            if (x > 1080 && x <= 1320) {
                step = 7;
                // The tag holds the page's index in the series, from 0. RenumberPages rewrites it
                // after deletions; without that a click would reach the wrong page.
                std::int32_t index = node.tag().toInt32();
                bool on = image != PageOn;
                node.setImage(on ? PageOn : PageOff);
                model::SetEnablePage(host::com::need(model::Page(series.get(), index).get()), on);
            } else if (x > 1320 && right) {
                // Unlike the book and the series, a page opens its menu only to the right of its
                // zone; a right click to the left of it does nothing.
                m_pageSwitchCaption = image == PageOn ? "Disable Page" : "Enable Page";
                PopupPageMenu();
            }
        }
    } catch (...) {
        ShowError("twvMapBook_NodeClick - ", step);
    }
}

// Opens the page of the last clicked node. The place and button come from the last mouse-down.
void frmMapSeries::tvwMapBook_DblClick() {
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book)
            return;
        step = 2;
        auto series = model::ContentItem(book.get(), 0);
        step = 3;
        // The node of the last click, if it is still in the tree.
        TreeNode node = tvwMapBook().nodeOf(m_pCurrentNode.item());
        if (!node)
            return;
        int image = node.image();
        // The limit at 1320 leaves out the switch zone, so two quick clicks on the mark flip
        // output twice without also drawing the page.
        if ((image == PageOn || image == PageOff) && m_MouseX > 1320 && m_MouseButton == 1) {
            std::int32_t index = node.tag().toInt32();
            ViewPage(m_pApp, series.get(), index);
            ShowPageSpecificAnnotation(m_pApp, model::PageNumberAt(series.get(), index));
        }
    } catch (...) {
        ShowError("tvwMapBook_DblClick - ", step);
    }
}

// Brings node tags, keys and texts and the pages' own numbers in line with the series' present
// order. The tree must already hold one node for each page in the same order, which is why
// DeletePage removes the node along with the page. A failure is shown and ends the loop, with the
// earlier pages already done.
void frmMapSeries::RenumberPages(IOruMapSeries* series) {
    int step = 0;
    try {
        KeyedTree& tree = tvwMapBook();
        std::int32_t count = model::PageCount(series);
        for (std::int32_t i = 0; i < count; ++i) {
            step = 1;
            auto page = model::Page(series, i);
            step = 2;
            TreeNode node = tree.node(i + 3);
            // The key is the page name behind a one-letter prefix: "aB4" gives "B4", and with
            // number 3 the node then reads "3 - B4". An empty key makes substr throw, which ends
            // in the error below.
            std::string name = node.key().substr(1);
            step = 3;
            std::int32_t number = model::PageNumberAt(series, i);
            node.setTag(host::com::Variant(i));
            node.setKey("a" + name);
            node.setText(std::to_string(number) + " - " + name);
            step = 4;
            model::SetPageNumber(host::com::need(page.get()), number);
        }
        tree.viewport()->update();
    } catch (...) {
        ShowError("RenumberPages - ", step);
    }
}

namespace {
// Hands the dialog the host and the frame and puts it in the frame. A dialog already there
// is replaced by the new one; it goes unless its run is on.
void GiveToFrame(const ComPtr<IHostFormFrame>& frame, OutputForm* form,
                 const ComPtr<IHostApplication>& application) {
    form->Application = application;
    form->ExportFrame = frame;
    QWidget* old = need(frame.get())->form();
    frame->create(form);
    if (old != form)
        OutputForm::Dispose(old);
}
} // namespace

// The material decides what is printed: none means the series, a book means the whole book, and a
// page means that page within its series. Choices that make no sense for it are disabled. The
// printer is checked before a dialog is made, so without one a dialog already in the frame stays
// there.
void frmMapSeries::ShowPrinterDialog(const host::ComPtr<IHostApplication>& application,
                                     IOruMapSeries* series, host::ComPtr<IUnknown>& material) {
    int step = 0;
    try {
        step = 1;
        auto output = model::Query<IHostApplicationOutput>(need(application.get()));
        auto printer = output->printer();
        if (!printer) {
            host::ui::messageBox(
                "You must have at least one printer defined before using this command!!!");
            return;
        }
        step = 2;
        // Made with new because it outlives this call. GiveToFrame places it in the frame, and it
        // goes when another dialog replaces it or Unload disposes of it.
        auto* dialog = new frmPrint;
        GiveToFrame(m_pExportFrame, dialog, application);
        step = 3;
        auto page = application->document()->pageLayout()->page();
        // What a run that tiles prints, not what the mapping left by the last run gives.
        dialog->txtTo->setText(QString::number(frmPrint::TileCount(page.get(), printer.get())));
        step = 4;
        dialog->lblName->setText(QString::fromStdString(need(printer->paper().get())->name()));
        dialog->lblType->setText(QString::fromStdString(printer->name()));
        step = 5;
        // Printing to a file needs a printer with the file interface. For others the box is
        // cleared as well as disabled, so it cannot stay checked out of the user's reach.
        if (printer.as<IHostFilePrinter>()) {
            dialog->chkPrintToFile->setEnabled(true);
        } else {
            dialog->chkPrintToFile->setChecked(false);
            dialog->chkPrintToFile->setEnabled(false);
        }
        step = 6;
        auto book = material.as<IRazIdoZure>();
        auto one = material.as<IOruMapPage>();
        if (!material) {
            dialog->aOruMapSeries = series;
            dialog->optPrintCurrentPage->setEnabled(false);
            m_pExportFrame->show(true);
            return;
        } else if (book) {
            dialog->aRazIdoZure = book;
            dialog->optPrintCurrentPage->setEnabled(false);
            dialog->optPrintPages->setEnabled(false);
            dialog->txtPrintPages->setEnabled(false);
        } else if (one) {
            dialog->aOruMapPage = one;
            dialog->aOruMapSeries = series;
            // The current page is checked before the other choices are disabled, so the one left
            // on is the one that can be used.
            dialog->optPrintCurrentPage->setChecked(true);
            dialog->optPrintAll->setEnabled(false);
            dialog->optPrintPages->setEnabled(false);
            dialog->txtPrintPages->setEnabled(false);
        }
        step = 7;
        m_pExportFrame->show(true);
        // The reference is given up after the dialog is shown; if a step above fails, the caller's
        // pointer is left as it was.
        material = nullptr;
    } catch (...) {
        ShowError("ShowPrinterDialog - ", step);
    }
}

// Chooses by material as ShowPrinterDialog does, but needs no printer. In each branch
// InitializeTheForm runs after the source and the radio buttons are set and before the frame is
// shown, so the form can start from the final choice.
void frmMapSeries::ShowExporterDialog(const host::ComPtr<IHostApplication>& application,
                                      IOruMapSeries* series, host::ComPtr<IUnknown>& material) {
    int step = 0;
    try {
        step = 1;
        auto* dialog = new frmExport;
        GiveToFrame(m_pExportFrame, dialog, application);
        step = 2;
        auto book = material.as<IRazIdoZure>();
        auto one = material.as<IOruMapPage>();
        if (!material) {
            dialog->aOruMapSeries = series;
            dialog->optCurrentPage->setEnabled(false);
            dialog->InitializeTheForm();
            m_pExportFrame->show(true);
            return;
        } else if (book) {
            dialog->aRazIdoZure = book;
            dialog->optCurrentPage->setEnabled(false);
            dialog->optPages->setEnabled(false);
            dialog->txtPages->setEnabled(false);
            dialog->InitializeTheForm();
        } else if (one) {
            dialog->aOruMapPage = one;
            dialog->aOruMapSeries = series;
            dialog->optCurrentPage->setChecked(true);
            dialog->optAll->setEnabled(false);
            dialog->optPages->setEnabled(false);
            dialog->txtPages->setEnabled(false);
            dialog->InitializeTheForm();
        }
        step = 3;
        m_pExportFrame->show(true);
        material = nullptr;
    } catch (...) {
        ShowError("ShowExporterDialog - ", step);
    }
}

void frmMapSeries::PopupBookMenu() {
    mnuBook().popup();
}

void frmMapSeries::PopupSeriesMenu() {
    // setCaption counts entries from 1 and the click handler from 0, so 15 here is the entry
    // handled as case 14.
    mnuSeries().setCaption(15, m_seriesSwitchCaption);
    mnuSeries().popup();
}

void frmMapSeries::PopupPageMenu() {
    // Entry 5 counted from 1, the one mnuPage_Click handles as case 4.
    mnuPage().setCaption(5, m_pageSwitchCaption);
    mnuPage().popup();
}

void frmMapSeries::OpenPrinterDialog(IOruMapSeries* series, IUnknown* material) {
    // ShowPrinterDialog clears the pointer it is given, so it gets this local one and the caller's
    // own is not touched.
    host::ComPtr<IUnknown> held(material);
    ShowPrinterDialog(m_pApp, series, held);
}

void frmMapSeries::OpenExporterDialog(IOruMapSeries* series, IUnknown* material) {
    host::ComPtr<IUnknown> held(material);
    ShowExporterDialog(m_pApp, series, held);
}

// The cases are caption positions from MakeControls; 1 is the separator and falls to default.
void frmMapSeries::mnuBook_Click(int index) {
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book)
            return;
        switch (index) {
        case 0:
            step = 2;
            // Both sides are asked, since the model may be empty while the tree still shows a
            // series. The tree's root alone counts as 1.
            if (model::ContentCount(book.get()) > 0 || tvwMapBook().count() > 1) {
                host::ui::messageBox(
                    "You must remove the existing Map Series before adding another.");
                return;
            }
            step = 3;
            ShowMapSeriesWizard(m_pApp);
            break;
        case 2:
            step = 4;
            // The book itself is the material, so the dialog covers the whole book and needs no
            // series.
            OpenPrinterDialog(nullptr, book.get());
            break;
        case 3:
            step = 5;
            OpenExporterDialog(nullptr, book.get());
            break;
        default:
            break;
        }
    } catch (...) {
        ShowError("mnuBook_Click - ", step);
    }
}

namespace {

// The page and series entries of a book without a series (the tree can be out of step).
constexpr const char* NoSeries = "The Map Book does not contain a Map Series.";

// The book and its first series for the page and tagging menus; false, having said why,
// without either. step is 1 while the book is got and 2 for its series.
bool MenuBookAndSeries(const ComPtr<IHostApplication>& app, int& step, ComPtr<IRazIdoZure>& book,
                       ComPtr<IOruMapSeries>& series) {
    step = 1;
    book = GetMapBookExtension(app);
    if (!book)
        return false;
    step = 2;
    series = model::ContentItem(book.get(), 0);
    if (!series) {
        host::ui::messageBox(NoSeries);
        return false;
    }
    return true;
}

// What a deletion does to the viewed page's number: none once that page is gone, one less
// when a page below it went.
void KeepCurrentPage(IOruMapSeries* series, std::int32_t deleted) {
    // With page 5 viewed, deleting page 3 makes it 4, deleting page 5 makes it -1 and deleting
    // page 7 leaves it at 5. -1 stands for no viewed page and is left alone.
    std::int32_t current = model::CurrentPageNumber(series);
    if (current == -1)
        return;
    if (current == deleted)
        model::SetCurrentPageNumber(series, -1);
    else if (current > deleted)
        model::SetCurrentPageNumber(series, current - 1);
}

} // namespace

// The page's annotation groups and page-only elements go with it, those of the pages after
// it move down a number; the caller renumbers the pages.
void frmMapSeries::DeletePage(IOruMapSeries* series, std::int32_t index) {
    // A page without a number of its own is refused before anything of it goes.
    const std::int32_t number = model::PageNumberAt(series, index);
    const std::string n = std::to_string(number);
    // The page's own annotation and elements go before the later ones are renumbered. The other
    // way round, those of page n + 1 would already bear the number n and be deleted with them.
    DeletePageSpecificAnnotation(m_pApp, n);
    DeletePageSpecificMapElements(m_pApp, n);
    model::RemovePage(series, index);
    KeepCurrentPage(series, number);
    // The book and the series are the first two nodes, so page index 0 is node 3. Nodes and pages
    // must lose the same entry, or RenumberPages would pair names with the wrong pages.
    tvwMapBook().remove(index + 3);
    ReNumberPageSpecificAnnotation(m_pApp, n);
    ReNumberPageSpecificMapElements(m_pApp, n);
}

// Works on the page whose node was clicked last. That node is looked up in the tree again, since
// it may have been removed after the click.
void frmMapSeries::mnuPage_Click(int index) {
    int step = 0;
    try {
        ComPtr<IRazIdoZure> book;
        ComPtr<IOruMapSeries> series;
        if (!MenuBookAndSeries(m_pApp, step, book, series))
            return;
        TreeNode node = tvwMapBook().nodeOf(m_pCurrentNode.item());
        need(node.item());
        std::int32_t i = node.tag().toInt32();
        switch (index) {
        case 0: {
            step = 3;
            // Refused before the page is drawn when the page has no number.
            const std::int32_t n = model::PageNumberAt(series.get(), i);
            ViewPage(m_pApp, series.get(), i);
            step = 4;
            ShowPageSpecificAnnotation(m_pApp, n);
            break;
        }
        case 2:
            step = 5;
            DeletePage(series.get(), i);
            // The node went with the page, so the reference is dropped before the remaining nodes
            // get new tags and texts.
            m_pCurrentNode = {};
            step = 6;
            RenumberPages(series.get());
            break;
        case 4: {
            step = 7;
            auto page = model::Page(series.get(), i);
            // The new state comes from the page itself here, while a click in the switch zone
            // takes it from the image. Both write the two, so they stay in step.
            bool on = !model::EnablePage(need(page.get()));
            model::SetEnablePage(page.get(), on);
            node.setImage(on ? PageOn : PageOff);
            break;
        }
        case 6:
            step = 8;
            // The page returned by model::Page is a temporary that lasts until the whole statement
            // ends, so the bare pointer stays valid during the call.
            OpenPrinterDialog(series.get(), model::Page(series.get(), i).get());
            break;
        case 7:
            step = 9;
            OpenExporterDialog(series.get(), model::Page(series.get(), i).get());
            break;
        default:
            break;
        }
    } catch (...) {
        ShowError("mnuPage_Click - ", step);
    }
}

namespace {

// The Series entries that only open a series dialog with the application, with the step
// each reports a failure under.
struct SeriesDialogEntry {
    // The entry's position in the Series menu, separators counted, as mnuSeries_Click receives it.
    int index;
    int step;
    void (*open)(const ComPtr<IHostApplication>&);
};
// Each entry points to its own instance of ShowModalForm, so a new dialog of this kind needs one
// row here and no case in the switch. Its index must not be one the switch handles, because the
// table is searched first.
constexpr SeriesDialogEntry SeriesDialogs[] = {
    {0, 3, &ShowModalForm<frmSelectPages>},
    {18, 16, &ShowModalForm<frmCreateIndex>},
    {20, 17, &ShowModalForm<frmSeriesProperties>},
    {21, 18, &ShowModalForm<frmPageProperties>},
    {23, 19, &ShowModalForm<frmAnnotationDialog>},
    {24, 20, &ShowModalForm<frmDeleteAnnotationDialog>},
};

} // namespace

// Entries that only open a dialog are found in SeriesDialogs and return at once; the others go
// through the switch. One step counter serves both, so a number in an error message points to one
// entry's work.
void frmMapSeries::mnuSeries_Click(int index) {
    static constexpr const char* NoTextSelected =
        "You must have at least one Text Element selected in the Page Layout for tagging!!!";
    static constexpr const char* NoElementSelected =
        "You must have at least one Element selected in the Page Layout for tagging!!!";
    int step = 0;
    try {
        ComPtr<IRazIdoZure> book;
        ComPtr<IOruMapSeries> series;
        if (!MenuBookAndSeries(m_pApp, step, book, series))
            return;
        auto doc = need(m_pApp.get())->document();
        for (const SeriesDialogEntry& entry : SeriesDialogs)
            if (entry.index == index) {
                step = entry.step;
                entry.open(m_pApp);
                return;
            }
        switch (index) {
        case 2:
        case 3:
        case 4: {
            step = 4;
            // Entry 2 tags as date, 3 as title and the remaining one, 4, as page number.
            const char* tag = index == 2   ? names::DATE_ELEMENT
                              : index == 3 ? names::TITLE_ELEMENT
                                           : names::PAGENUMBER_ELEMENT;
            if (!TagItem(doc, tag, ""))
                host::ui::messageBox(NoTextSelected);
            break;
        }
        case 5:
            step = 5;
            // step is passed by reference, so a failure inside is reported below with the called
            // method's own number.
            TagWithIndexLayerField(series.get(), doc, step);
            break;
        case 6:
        case 7: {
            step = 6;
            // A page-only tag is tied to the number of the page now viewed, so without a viewed
            // page there is nothing to tie it to.
            std::int32_t current = model::CurrentPageNumber(series.get());
            if (current == -1) {
                host::ui::messageBox("You must select a page first.");
                return;
            }
            const char* tag =
                index == 6 ? names::THISPAGEONLY_ELEMENT : names::ALLPAGESBUTTHIS_ELEMENT;
            // The page to redraw, found before anything is tagged.
            const std::int32_t viewed = index == 7 ? model::PageIndexOf(series.get(), current) : 0;
            if (!TagItemForPage(doc, tag, std::to_string(current))) {
                host::ui::messageBox(NoElementSelected);
                return;
            }
            // An element barred from the viewed page has to vanish at once, so that page is drawn
            // again. With entry 6 the element belongs on this page and can stay in view as it is.
            if (index == 7) {
                step = 7;
                auto page = model::Page(series.get(), viewed);
                model::DrawPage(need(page.get()), doc.get(), series.get(), false);
                need(doc->activeView().get())->refresh();
            }
            break;
        }
        case 8:
            step = 8;
            if (!TagDataGraph(doc, names::DATAGRAPH_ELEMENT))
                host::ui::messageBox("You must have at least DataGraph Element selected in the "
                                     "Page Layout for tagging!!!");
            break;
        case 9:
            step = 9;
            ClearTagForSelected(doc);
            break;
        case 11:
            step = 10;
            DeleteSeries(book.get(), series.get());
            break;
        case 12: {
            step = 11;
            // Runs from the last page down, so a removal shifts only pages already looked at. With
            // pages 1 and 3 of five disabled, 3 goes first and 1 is still at index 1. Renumbering
            // waits until all have gone.
            for (std::int32_t i = model::PageCount(series.get()) - 1; i >= 0; --i) {
                auto page = model::Page(series.get(), i);
                if (!model::EnablePage(need(page.get())))
                    DeletePage(series.get(), i);
            }
            m_pCurrentNode = {};
            step = 12;
            RenumberPages(series.get());
            break;
        }
        case 14: {
            step = 13;
            // The state is taken from the series and the node's image follows it. The node is the
            // series node whose right click opened this menu.
            bool on = !model::EnableSeries(series.get());
            model::SetEnableSeries(series.get(), on);
            TreeNode node = tvwMapBook().nodeOf(m_pCurrentNode.item());
            need(node.item());
            node.setImage(on ? SeriesOn : SeriesOff);
            break;
        }
        case 16:
            step = 14;
            // Without material the dialog takes the whole series and leaves the page range to the
            // user.
            OpenPrinterDialog(series.get(), nullptr);
            break;
        case 17:
            step = 15;
            OpenExporterDialog(series.get(), nullptr);
            break;
        default:
            break;
        }
    } catch (...) {
        ShowError("mnuSeries_Click - ", step);
    }
}

// Finds the index layer, lets the user pick one of its fields and tags the selected text elements
// with it. Steps 21 to 25 follow the caller's 1 to 20, so the numbers do not clash.
void frmMapSeries::TagWithIndexLayerField(IOruMapSeries* series, const ComPtr<IHostDocument>& doc,
                                          int& step) {
    step = 21;
    auto frame = FindDataFrame(doc, model::DataFrameName(series));
    if (!frame) {
        host::ui::messageBox("Could not find map in mnuSeries_Click routine!!!");
        return;
    }
    step = 22;
    auto layer = FindLayer(model::IndexLayerName(series), frame);
    if (!layer) {
        host::ui::messageBox("Could not find index layer in mnuSeries_Click routine!!!");
        return;
    }
    step = 23;
    frmTagIndexField dialog;
    auto featureClass = need(layer->featureClass().get());
    // The list is filled before the dialog runs, as the user has to choose from it there.
    dialog.InitializeList(model::Query<IHostRowClass>(featureClass)->fields().get());
    host::ui::service().execModal(&dialog);
    step = 24;
    if (dialog.m_bCancel)
        return;
    // Qt gives -1 for the current row when no row is chosen.
    int chosen = dialog.lstFields->currentRow();
    if (chosen < 0) {
        host::ui::messageBox("You did not pick a field to tag with!!!");
        return;
    }
    step = 25;
    std::string field = dialog.FieldName(chosen);
    if (!TagItem(doc, names::EXTRAITEM_ELEMENT, field))
        host::ui::messageBox(
            "You must have at least one Text Element selected in the Page Layout for tagging!!!");
}

namespace {

// Set only by drawing, as a Boolean; anything else reads as not moved.
bool MovedOffPage(IHostElementProperties* properties) {
    host::com::Variant v = properties->customProperty();
    // The type is tested first, so toBool is asked only of a value that holds a Boolean.
    return v.vt() == VT_BOOL && v.toBool();
}

// Drawing hides page-only elements this far off the page.
constexpr double OffPage = 9999999;

// An element drawing has moved off the page comes back before its tag changes, so it does
// not stay out of sight once the tag that would bring it back is gone.
void BringBackOnPage(const ComPtr<IHostElement>& element, IHostElementProperties* properties) {
    // The move below is relative, so it may be made once for each hiding. This test, and the flag
    // cleared at the end, keep a second call from pushing a visible element off the page.
    if (!MovedOffPage(properties))
        return;
    ComPtr<IHostGeometry> geometry = element->geometry();
    model::Query<IHostTransform>(need(geometry.get()))->move(OffPage, OffPage);
    // The moved geometry is handed back to the element, so the new place does not depend on
    // whether geometry() gave a copy.
    element->setGeometry(geometry);
    properties->setCustomProperty(host::com::Variant(false));
}

std::string Today() {
    host::ui::Date d = host::ui::service().today();
    return host::com::formatDate(host::com::makeDate(d.year, d.month, d.day), "mmm dd, yyyy");
}

} // namespace

// Tags the selected text elements, passes over others and gives each a text that fits the tag. The
// result is true once one element has been tagged, even if a later one fails and its error is
// shown.
bool frmMapSeries::TagItem(const ComPtr<IHostDocument>& doc, const std::string& tag,
                           const std::string& fieldName) {
    bool tagged = false;
    int step = 0;
    try {
        step = 1;
        auto layout = need(need(doc.get())->pageLayout().get());
        auto selection = model::Query<IHostGraphicsSelection>(layout);
        auto graphics = model::Query<IHostGraphicsContainer>(layout);
        auto view = model::Query<IHostActiveView>(layout);
        auto display = view->screenDisplay();
        step = 2;
        ComPtr<IHostElementEnum> elements = selection->selectedElements();
        need(elements.get());
        // Starts the enumeration at the first selected element, wherever it stood before.
        elements->reset();
        while (auto element = elements->next()) {
            auto text = element.as<IHostTextElement>();
            if (!text)
                continue;
            step = 3;
            auto properties = model::Query<IHostElementProperties>(element.get());
            // Must come before the name changes, and before the bounds are measured, so that the
            // area is taken at the element's place on the page.
            BringBackOnPage(element, properties.get());
            properties->setName(tag);
            step = 4;
            // The old extent is measured before the text changes and joined with the new one
            // below. Refreshing the new one alone would leave remains of a longer old text on the
            // screen.
            ComPtr<IHostEnvelope> area = element->queryBounds(display);
            need(area.get());
            step = 5;
            if (tag == names::DATE_ELEMENT) {
                text->setText(Today());
            } else if (tag == names::TITLE_ELEMENT) {
                text->setText("Title String");
            } else if (tag == names::PAGENUMBER_ELEMENT) {
                text->setText("PAGE #");
            } else if (tag == names::EXTRAITEM_ELEMENT) {
                text->setText(fieldName);
                // The field name is kept in the type as well, since the name holds the tag and the
                // visible text can change.
                properties->setType(fieldName);
            }
            step = 6;
            graphics->updateElement(element);
            step = 7;
            area->unionWith(element->queryBounds(display));
            view->partialRefresh(host::carto::phaseGraphics, nullptr, area);
            tagged = true;
            // Back to the enumeration step, so a failure in fetching the next element is not
            // reported as a redraw.
            step = 2;
        }
    } catch (...) {
        ShowError("TagItem - ", step);
    }
    return tagged;
}

namespace {

// Tags the selected layout elements that `accept` takes: each is brought back onto the page,
// named `tag` and given the rest by `mark`. Whether any was tagged.
template <class Accept, class Mark>
bool TagSelectedElements(const ComPtr<IHostDocument>& doc, const std::string& tag,
                         const char* procedure, Accept accept, Mark mark) {
    // Stays true after a later failure, so the caller learns that part of the selection was
    // tagged. accept is asked before anything of an element changes.
    bool tagged = false;
    int step = 0;
    try {
        step = 1;
        auto layout = need(need(doc.get())->pageLayout().get());
        auto selection = model::Query<IHostGraphicsSelection>(layout);
        ComPtr<IHostElementEnum> elements = selection->selectedElements();
        need(elements.get());
        elements->reset();
        step = 2;
        while (auto element = elements->next()) {
            if (!accept(element))
                continue;
            step = 3;
            auto properties = model::Query<IHostElementProperties>(element.get());
            BringBackOnPage(element, properties.get());
            properties->setName(tag);
            mark(properties.get());
            tagged = true;
            step = 2;
        }
    } catch (...) {
        ShowError(procedure, step);
    }
    return tagged;
}

} // namespace

bool frmMapSeries::TagItemForPage(const ComPtr<IHostDocument>& doc, const std::string& tag,
                                  const std::string& pageNumber) {
    // The test depends on the tag alone: with one of the two page-only tags each selected element
    // is taken, with another tag none is and the result is false.
    bool pageTag = tag == names::THISPAGEONLY_ELEMENT || tag == names::ALLPAGESBUTTHIS_ELEMENT;
    return TagSelectedElements(
        doc, tag, "TagItemForPage - ", [&](const ComPtr<IHostElement>&) { return pageTag; },
        [&](IHostElementProperties* properties) {
            // The type carries the page number as text, and the property starts as false, meaning
            // not moved off the page. That is true at this point because the element has just been
            // brought back.
            properties->setType(pageNumber);
            properties->setCustomProperty(host::com::Variant(false));
        });
}

bool frmMapSeries::TagDataGraph(const ComPtr<IHostDocument>& doc, const std::string& tag) {
    return TagSelectedElements(
        doc, tag, "TagDataGraph - ",
        [&](const ComPtr<IHostElement>& element) {
            // Both must hold: the element offers the data graph interface and the tag is the data
            // graph tag.
            return element.as<IHostDataGraphElement>() && tag == names::DATAGRAPH_ELEMENT;
        },
        [](IHostElementProperties*) {});
}

// Has no handler of its own, so a failure reaches mnuSeries_Click and is shown under its step 9,
// with the elements before it already cleared.
void frmMapSeries::ClearTagForSelected(const ComPtr<IHostDocument>& doc) {
    auto layout = need(need(doc.get())->pageLayout().get());
    auto selection = model::Query<IHostGraphicsSelection>(layout);
    auto graphics = model::Query<IHostGraphicsContainer>(layout);
    for (int i = 0; i < selection->selectedCount(); ++i) {
        ComPtr<IHostElement> element = selection->selectedElement(i);
        auto properties = model::Query<IHostElementProperties>(need(element.get()));
        std::string name = properties->name();
        bool pageOnly =
            name == names::THISPAGEONLY_ELEMENT || name == names::ALLPAGESBUTTHIS_ELEMENT;
        // A page-only element drawing has hidden keeps its tag, so the next page brings it back.
        if (!element.as<IHostTextElement>() && !(pageOnly && !MovedOffPage(properties.get())))
            continue;
        // For a text element hidden by a page-only tag this is the way back into view, because
        // clearing the tag takes away what drawing would go by.
        BringBackOnPage(element, properties.get());
        properties->setName("");
        // The type held the page number or field name that went with the tag, so it is emptied
        // together with the name.
        properties->setType("");
        graphics->updateElement(element);
    }
}

// Takes the series out of the book and returns the tree to its bare root.
void frmMapSeries::DeleteSeries(IRazIdoZure* book, IOruMapSeries* series) {
    auto doc = need(m_pApp.get())->document();
    auto view = model::Query<IHostActiveView>(need(need(doc.get())->focusMap().get()));
    // Clipping is turned off while the series is still in the book, since this call works from the
    // series.
    TurnOffClipping(series, m_pApp);
    model::RemoveContent(book, 0);
    // Dropped before the tree is cleared, as the node it refers to is about to go.
    m_pCurrentNode = {};
    KeyedTree& tree = tvwMapBook();
    tree.clearNodes();
    tree.add("", "VodEded", "Map Book", BookOn);
    RemoveIndicators(m_pApp);
    // Comes last, so the map is redrawn once with the clipping, the series and the indicators
    // dealt with.
    view->refresh();
}

} // namespace kolt
