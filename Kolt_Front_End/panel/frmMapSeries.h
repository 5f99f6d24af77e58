// The map book panel: the book, its series and the series' pages as a tree, which the
// contents tab shows. Clicking a node's output mark switches the object's enable flag,
// right-clicking elsewhere asks for the node's menu, double-clicking a page views it.
//
// Tree layout: root "VodEded" ("Map Book", image 1/2), series "MapSeries" ("Map Series",
// image 3/4) under it, page i as node i + 3 under the series (key "a" + name, text
// "<number> - <name>", image 5/6, tag i). A node's kind is read from its image alone.
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/framework/Application.h"
#include "host/framework/FormFrame.h"
#include "host/framework/forms/KeyedTree.h"
#include "host/framework/forms/PopupMenu.h"
#include "host/framework/forms/SortedList.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>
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

    // The right-click menus over the root, the series node and a page node; the switch
    // entries show the captions the last node click chose.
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
    // The menus' entries (1-based as the menu counts them; the handlers take the index
    // from 0). Using one loads the form first.
    host::forms::PopupMenu& mnuBook();
    host::forms::PopupMenu& mnuPage();
    host::forms::PopupMenu& mnuSeries();
    void mnuBook_Click(int index);
    void mnuPage_Click(int index);
    void mnuSeries_Click(int index);

    // Tagging the elements selected in the page layout; each is true when it tagged one.
    // Text elements get the date, title, page-number or index-field tag:
    bool TagItem(const host::ComPtr<IHostDocument>& doc, const std::string& tag,
                 const std::string& fieldName);
    // Any element shows on this page only, or on all pages but this one:
    bool TagItemForPage(const host::ComPtr<IHostDocument>& doc, const std::string& tag,
                        const std::string& pageNumber);
    // Data graphs:
    bool TagDataGraph(const host::ComPtr<IHostDocument>& doc, const std::string& tag);

    // The frame the print and export dialogs are shown in (made by the load).
    host::ComPtr<IHostFormFrame> ExportFrame() const { return m_pExportFrame; }

    // The eight images of ImageList1, 33 x 15 each: output mark at the left (printer when
    // enabled, red cross when not), then the kind's icon.
    static std::vector<QPixmap> ImageList1();

    host::ComPtr<IHostApplication> m_pApp;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void MakeControls();
    void TagWithIndexLayerField(IOruMapSeries* series, const host::ComPtr<IHostDocument>& doc,
                                int& step);
    void ClearTagForSelected(const host::ComPtr<IHostDocument>& doc);
    void DeleteSeries(IRazIdoZure* book, IOruMapSeries* series);
    void DeletePage(IOruMapSeries* series, std::int32_t index);
    // The menus' print and export entries: material null gives the series, a book the
    // whole book, a page that page.
    void OpenPrinterDialog(IOruMapSeries* series, IUnknown* material);
    void OpenExporterDialog(IOruMapSeries* series, IUnknown* material);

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
    std::unique_ptr<host::forms::PopupMenu> m_mnuBook;
    std::unique_ptr<host::forms::PopupMenu> m_mnuPage;
    std::unique_ptr<host::forms::PopupMenu> m_mnuSeries;
};

} // namespace kolt
