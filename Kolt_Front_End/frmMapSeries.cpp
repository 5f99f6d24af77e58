/*
 * Keeps a tree of one map book, its series and its pages, and turns mouse input on it into changes
 * of the model. The press handler stores position and button, because the click and double click
 * that follow do not carry them; the click handler stores the node for the double click. A node's
 * image gives both its kind and its enabled state, and the distance from the left edge decides
 * between switching, menu and viewing. Controls live between Load and Unload, and their accessors
 * call Load first.
 */
#include "Kolt_Front_End/frmMapSeries.h"

#include "Kolt_Front_End/ErrorHandling.h"
#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/ModelAccess.h"
#include "Kolt_Front_End/modGeneralFunctions.h"
#include "host/com/Variant.h"

#include <QEvent>
#include <QPainter>

namespace kolt {

using host::ComPtr;
using host::forms::KeyedTree;
using host::forms::TreeNode;

namespace {

// Node images, 1-based as the tree counts them.
enum Image : int {
    // The order must match ImageList1, which pushes the enabled image before the disabled one for
    // each kind: its element 0 is image 1, its element 5 image 6. The two Sheet images, 7 and 8,
    // have no name here.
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
constexpr int ImageWidth = 33;
constexpr int ImageHeight = 15;

void DrawPrinter(QPainter& g) {
    // Paper feeding in at the top, the body, a printed sheet coming out at the bottom.
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::white);
    g.drawRect(2, 1, 3, 4);
    g.setBrush(QColor(80, 80, 80));
    g.drawRect(0, 5, 7, 4);
    g.setBrush(Qt::white);
    g.drawRect(2, 9, 3, 4);
    g.setPen(QColor(0, 200, 0));
    g.drawPoint(6, 7);
}

void DrawCross(QPainter& g) {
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
        // Back to front: the sheet for i = 2 lies at 20, 5 and is drawn first; the one for i = 0
        // at 14, 1 comes last and covers the others where they overlap.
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
    case Icon::Sheet:
        g.setBrush(Qt::white);
        g.drawRect(16, 1, 11, 13);
        break;
    }
}

QPixmap NodeImage(bool enabled, Icon icon) {
    QPixmap p(ImageWidth, ImageHeight);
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
    // The tree can have a parent other than this widget, so Qt's deletion of children would not
    // reach it.
    Unload();
}

void frmMapSeries::MakeControls() {
    m_picBook = new QWidget(this);
    m_picBook->setObjectName("picBook");
    m_picBook->installEventFilter(this);

    auto* tree = new KeyedTree(m_picBook);
    tree->setObjectName("tvwMapBook");
    tree->setImages(ImageList1());
    // The click zones in tvwMapBook_NodeClick depend on this indent and on the undecorated root:
    // the marks begin at 0, 570 and 1140 twips for book, series and page.
    tree->setIndentation(LevelIndent);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->onMouseDown = [this](int button, int shift, float x, float y) {
        tvwMapBook_MouseDown(button, shift, x, y);
    };
    tree->onNodeClick = [this](TreeNode node) { tvwMapBook_NodeClick(node); };
    tree->onDblClick = [this] { tvwMapBook_DblClick(); };
    m_tvwMapBook = tree;

    m_lstSorter = new host::forms::SortedList(this);
    m_lstSorter->setObjectName("lstSorter");
    m_lstSorter->hide();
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

void frmMapSeries::Load() {
    if (m_bLoaded)
        return;
    // Set before MakeControls, so that an accessor used while the controls are being made does not
    // load again.
    m_bLoaded = true;
    MakeControls();
    m_tvwMapBook->clearNodes();
    m_tvwMapBook->add("", "VodEded", "Map Book", BookOn);
    m_pExportFrame = host::framework::HostFormFrame::create();
}

void frmMapSeries::Unload() {
    if (!m_bLoaded)
        return;
    m_bLoaded = false;
    m_pExportFrame = nullptr;
    m_pCurrentNode = {};
    // The contents tab may have taken the tree out of picBook.
    delete m_tvwMapBook.data();
    // Qt takes a deleted widget out of its parent and clears the QPointers to it, so deleting
    // picBook last does not delete the tree twice, and a later Load starts from null pointers.
    delete m_lstSorter.data();
    delete m_picBook.data();
}

bool frmMapSeries::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picBook.data() && event->type() == QEvent::Resize)
        picBook_Resize();
    return QWidget::eventFilter(watched, event);
}

// Does nothing before the tree is made or once it has moved to another parent.
void frmMapSeries::picBook_Resize() {
    if (m_tvwMapBook && m_tvwMapBook->parentWidget() == m_picBook.data())
        m_tvwMapBook->resize(m_picBook->width(), m_picBook->height());
}

void frmMapSeries::tvwMapBook_MouseDown(int button, int, float x, float) {
    try {
        m_MouseX = x;
        m_MouseButton = float(button);
    } catch (...) {
        ShowError("tvwMapBook_MouseDown - ", 0);
    }
}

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
        // Set for every kind of click, before it is known what the click does, so
        // tvwMapBook_DblClick has a node to look up.
        m_pCurrentNode = node;
        step = 4;
        const float x = m_MouseX;
        const bool right = m_MouseButton == 2;
        int image = node.image();
        if (image == BookOn || image == BookOff) {
            // At 15 twips a pixel the eight columns of the mark end at 120; the zone adds some
            // slack.
            if (x < 180) {
                step = 5;
                bool on = image != BookOn;
                node.setImage(on ? BookOn : BookOff);
                model::SetEnableBook(book.get(), on);
            } else if (right) {
                PopupBookMenu();
            }
        } else if (image == SeriesOn || image == SeriesOff) {
            // The mark lies at 570 to 690. A press at x = 600 on image 3 changes it to 4 and
            // disables the series; at x = 800 the right button opens the menu and the left one
            // switches nothing.
            if (x > 510 && x < 760) {
                step = 6;
                bool on = image != SeriesOn;
                node.setImage(on ? SeriesOn : SeriesOff);
                model::SetEnableSeries(series.get(), on);
            } else if (right) {
                m_seriesSwitchCaption = image == SeriesOn ? "Disable Series" : "Enable Series";
                PopupSeriesMenu();
            }
        } else if (image == PageOn || image == PageOff) {
            // Two indents put the mark at 1140 to 1260. Beyond 1320 the press counts as on the
            // page itself, where a right click gets the menu.
            if (x > 1080 && x <= 1320) {
                step = 7;
                std::int32_t index = node.tag().toInt32();
                bool on = image != PageOn;
                node.setImage(on ? PageOn : PageOff);
                model::SetEnablePage(host::com::need(model::Page(series.get(), index).get()), on);
            } else if (x > 1320 && right) {
                m_pageSwitchCaption = image == PageOn ? "Disable Page" : "Enable Page";
                PopupPageMenu();
            }
        }
    } catch (...) {
        ShowError("twvMapBook_NodeClick - ", step);
    }
}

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
        // The same limit as in tvwMapBook_NodeClick, so a double click on the mark does not also
        // open the page.
        if ((image == PageOn || image == PageOff) && m_MouseX > 1320 && m_MouseButton == 1) {
            std::int32_t index = node.tag().toInt32();
            ViewPage(m_pApp, series.get(), index);
            std::int32_t number = 0;
            // The page number is the start number plus the index: 5 and 2 give 7. The sum is
            // checked because signed overflow is undefined.
            if (__builtin_add_overflow(model::StartNumber(series.get()), index, &number))
                throw host::Error(DISP_E_OVERFLOW, "tvwMapBook_DblClick", "Overflow");
            ShowPageSpecificAnnotation(m_pApp, number);
        }
    } catch (...) {
        ShowError("tvwMapBook_DblClick - ", step);
    }
}

// The tree must already match the series, with the deleted page's node gone, since nodes are found
// by position. An error ends the loop: earlier pages have their new numbers, later ones are
// untouched.
void frmMapSeries::RenumberPages(IOruMapSeries* series) {
    int step = 0;
    try {
        KeyedTree& tree = tvwMapBook();
        std::int32_t count = model::PageCount(series);
        for (std::int32_t i = 0; i < count; ++i) {
            step = 1;
            std::int32_t start = model::StartNumber(series);
            auto page = model::Page(series, i);
            step = 2;
            // Nodes count from 1: the root is 1 and the series 2, so page 0 is node 3.
            TreeNode node = tree.node(i + 3);
            // The name comes from the key because the text starts with the old number. Dropping
            // the prefix turns "aNorth" into "North".
            std::string name = node.key().substr(1);
            step = 3;
            std::int32_t number = 0;
            if (__builtin_add_overflow(start, i, &number))
                throw host::Error(DISP_E_OVERFLOW, "RenumberPages", "Overflow");
            node.setTag(host::com::Variant(i));
            node.setKey("a" + name);
            // With start number 10, the page at i = 2 named North becomes "12 - North".
            node.setText(std::to_string(number) + " - " + name);
            step = 4;
            model::SetPageNumber(host::com::need(page.get()), number);
        }
        tree.viewport()->update();
    } catch (...) {
        ShowError("RenumberPages - ", step);
    }
}

void frmMapSeries::PopupBookMenu() {}
void frmMapSeries::PopupSeriesMenu() {}
void frmMapSeries::PopupPageMenu() {}

} // namespace kolt
