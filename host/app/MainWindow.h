// The main window of plotvane: File menu, the view switch and the host's tools, every
// registered toolbar, the table of contents beside the view area, the status bar.
#pragma once

#include "host/carto/Carto.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QActionGroup;
class QTimer;

namespace host::framework {
class HostApplication;
}

namespace plotvane {

class LayersTab;
class ViewWidget;

class MainWindow : public QMainWindow {
public:
    // Make before the application starts: it adds the Layers tab.
    explicit MainWindow(host::framework::HostApplication& app);
    ~MainWindow() override;

    // After the application started: places its toolbars and listens to the document.
    void attach();
    // Before the application shuts down.
    void detach();

    ViewWidget* view() const { return view_; }
    LayersTab* layers() const { return layers_; }
    void showLayout(bool layout);

    // The File menu. New, Open and closing the window (Exit) first ask whether to save a
    // modified document: Save, Don't Save or Cancel (which keeps everything as it is).
    void fileNew();
    void fileOpen();
    bool fileSave();
    bool fileSaveAs();

    // What the document's events call.
    void documentReplaced();
    void activeViewChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Notes the user's input, after which the idle check looks for a modified document.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildHostTools();
    void updateTitle();
    QString documentName() const;
    // False when the user cancelled or the save failed.
    bool closeDocumentAsked();

    host::framework::HostApplication& app_;
    ViewWidget* view_;
    LayersTab* layers_;
    QAction* layoutAction_ = nullptr;
    QAction* dataAction_ = nullptr;
    QActionGroup* hostTools_ = nullptr;
    QTimer* idle_ = nullptr;
    bool userActed_ = false;
    host::ComPtr<IHostDocumentEvents> sink_;
};

} // namespace plotvane
