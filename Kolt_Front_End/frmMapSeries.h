// The map book panel: the book, its series and the series' pages as a tree, which the
// contents tab shows. Clicking a node's output mark switches the object's enable flag,
// right-clicking elsewhere asks for the node's menu, double-clicking a page views it.
//
// Tree layout: root "VodEded" ("Map Book", image 1/2), series "MapSeries" ("Map Series",
// image 3/4) under it, page i as node i + 3 under the series (key "a" + name, text
// "<number> - <name>", image 5/6, tag i). A node's kind is read from its image alone.
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "host/framework/Application.h"
#include "host/framework/FormFrame.h"
#include "host/framework/forms/KeyedTree.h"
#include "host/framework/forms/SortedList.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace kolt {

class frmMapSeries : public QWidget {
public:
    frmMapSeries();
    ~frmMapSeries() override;

    // Controls. Using one loads the form first.
    QWidget& picBook();
    host::forms::KeyedTree& tvwMapBook();
    // Hidden; the series creation sorts page names with it.
    host::forms::SortedList& lstSorter();

    bool loaded() const { return m_bLoaded; }
    // The form's load (runs once until an unload): the tree back to its root, a new frame
    // for the print and export dialogs.
    void Load();
    // Releases the frame and destroys the controls, the tree too wherever it is shown.
    void Unload();

    // Event handlers of the tree; x in twips from the tree's left edge.
    void tvwMapBook_MouseDown(int button, int shift, float x, float y);
    void tvwMapBook_NodeClick(host::forms::TreeNode node);
    void tvwMapBook_DblClick();
    void picBook_Resize();

    // After a page deletion: every page node and page gets the number, tag and text of its
    // position.
    void RenumberPages(IOruMapSeries* series);

    // The right-click menus; their entries come with the panel menus, until then they open
    // nothing. The captions the menus' switch entries take are kept.
    void PopupBookMenu();
    void PopupSeriesMenu();
    void PopupPageMenu();
    std::string SeriesSwitchCaption() const { return m_seriesSwitchCaption; }
    std::string PageSwitchCaption() const { return m_pageSwitchCaption; }

    // Open the print and export dialogs in the panel's frame for the series (material
    // null), the book (an IRazIdoZure) or one page of the series (an IOruMapPage). The
    // caller's material reference is cleared.
    void ShowPrinterDialog(const host::ComPtr<IHostApplication>& application, IOruMapSeries* series,
                           host::ComPtr<IUnknown>& material);
    void ShowExporterDialog(const host::ComPtr<IHostApplication>& application,
                            IOruMapSeries* series, host::ComPtr<IUnknown>& material);

    // The frame the print and export dialogs are shown in (made by the load).
    host::ComPtr<IHostFormFrame> ExportFrame() const { return m_pExportFrame; }

    // The eight images of ImageList1, 33 x 15 each: output mark at the left (printer when
    // enabled, red cross when not), then the kind's icon.
    static std::vector<QPixmap> ImageList1();

    host::ComPtr<IHostApplication> m_pApp;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void MakeControls();

    bool m_bLoaded = false;
    QPointer<QWidget> m_picBook;
    QPointer<host::forms::KeyedTree> m_tvwMapBook;
    QPointer<host::forms::SortedList> m_lstSorter;
    host::ComPtr<IHostFormFrame> m_pExportFrame;
    host::forms::TreeNode m_pCurrentNode;
    float m_MouseX = 0;
    float m_MouseButton = 0;
    std::string m_seriesSwitchCaption;
    std::string m_pageSwitchCaption;
};

} // namespace kolt
