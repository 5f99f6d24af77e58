/*
 * Builds the window around the view and the contents dock, and keeps the title, the layer list and
 * the view switch in step with the document. The constructor sets callbacks on the application,
 * attach() adds the tool bars, registers the document sink and starts the idle timer, and detach()
 * stops the timer and unregisters the sink. Document events, and New and Open after their work,
 * lead to documentReplaced(), which reads the layers and the view again. New, Open and closing the
 * window go on only when closeDocumentAsked() returns true.
 */
#include "MainWindow.h"

#include "LayersTab.h"
#include "PageSetupDialog.h"
#include "ViewWidget.h"

#include "host/com/ComObject.h"
#include "host/framework/HostApplication.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <utility>

namespace plotvane {

using host::framework::HostApplication;

namespace {

const char* const DocumentFilter = "Plotvane Documents (*.kvd)|*.kvd";

// Passes document events on to the window through a plain pointer. The sink is reference counted
// and can outlive the window, so detach() clears the pointer and the handlers that use it test it
// first.
class DocumentSink final : public host::com::ComObject<host::com::NoModule, IHostDocumentEvents> {
public:
    explicit DocumentSink(MainWindow* w) : window_(w) {}
    void activeViewChanged() override {
        if (window_)
            window_->activeViewChanged();
    }
    void newDocument() override {
        if (window_)
            window_->documentReplaced();
    }
    void openDocument() override {
        if (window_)
            window_->documentReplaced();
    }
    void closeDocument() override {}
    void focusMapChanged() override {
        if (window_)
            window_->documentReplaced();
    }
    void detach() { window_ = nullptr; }

private:
    MainWindow* window_;
};

} // namespace

MainWindow::MainWindow(HostApplication& app)
    : app_(app), view_(new ViewWidget(app)), layers_(new LayersTab(app)) {
    setObjectName("plotvane");
    setWindowTitle("Plotvane");
    resize(1280, 860);
    setCentralWidget(view_);
    app_.addHostTab(layers_, "Layers");
    // A refresh may follow an added or removed layer, so the list is compared right away and does
    // not wait for the idle timer.
    view_->onRefresh = [this] { layers_->follow(); };
    layers_->onVisibilityChanged = [this] {
        if (auto doc = app_.document())
            if (auto view = doc->activeView())
                view->refresh();
        view_->update();
    };

    auto* dock = new QDockWidget("Table Of Contents", this);
    dock->setObjectName("tableOfContents");
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setWidget(app_.contentsTabs());
    dock->setMinimumWidth(260);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    buildMenus();
    buildHostTools();
    statusBar()->showMessage("Ready");
    app_.onStatusMessage = [this](const std::string& text) {
        statusBar()->showMessage(QString::fromStdString(text));
    };
    // The step progressor: its message and bar at the status bar's right end while shown.
    auto* progressMessage = new QLabel(this);
    progressMessage->setObjectName("progressMessage");
    auto* progressBar = new QProgressBar(this);
    progressBar->setObjectName("progressBar");
    progressBar->setMaximumWidth(200);
    statusBar()->addPermanentWidget(progressMessage);
    statusBar()->addPermanentWidget(progressBar);
    progressMessage->hide();
    progressBar->hide();
    app_.onProgress = [progressMessage, progressBar](const HostApplication::Progress& p) {
        progressMessage->setText(QString::fromStdString(p.message));
        // Keeps the range valid when the maximum lies below the minimum: 5 to 3 becomes 5 to 5.
        progressBar->setRange(p.minimum, std::max(p.minimum, p.maximum));
        progressBar->setValue(p.position);
        progressMessage->setVisible(p.visible);
        progressBar->setVisible(p.visible);
        // Long runs let no events through: paint now.
        if (p.visible) {
            progressMessage->repaint();
            progressBar->repaint();
        }
    };

    // The host's own menu over the table of contents (a contents view may keep it off its
    // window while it is active).
    app_.contentsTabs()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(app_.contentsTabs(), &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu(this);
        menu.setObjectName("contentsMenu");
        menu.addAction("Refresh", this, [this] { documentReplaced(); });
        menu.exec(app_.contentsTabs()->mapToGlobal(at));
    });
    app_.setMainWindow(this);
    // The application owns the dialogs from here on. They hold this window through a QPointer,
    // which turns null if the window goes first.
    app_.setHostDialogs(std::make_unique<HostDialogs>(app_, this));
}

// Covers a window destroyed without a call to detach(); after an earlier call, sink_ is null and
// the second one returns early.
MainWindow::~MainWindow() {
    detach();
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("menuFile");
    // The window is the context object of each connection, so the slots stop with it. An empty key
    // sequence leaves an entry without a shortcut.
    auto add = [&](const char* text, QKeySequence key, auto slot) {
        QAction* a = file->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("&New", QKeySequence::New, [this] { fileNew(); });
    add("&Open...", QKeySequence::Open, [this] { fileOpen(); });
    add("&Save", QKeySequence::Save, [this] { fileSave(); });
    add("Save &As...", QKeySequence::SaveAs, [this] { fileSaveAs(); });
    file->addSeparator();
    add("Page and &Print Setup...", QKeySequence(), [this] {
        HostApplication::guarded("Page and Print Setup", [&] {
            app_.application()->showDialog(host::framework::DialogPageAndPrintSetup,
                                           host::com::Variant());
        });
    });
    file->addSeparator();
    add("E&xit", QKeySequence::Quit, [this] { close(); });
}

void MainWindow::buildHostTools() {
    auto* views = addToolBar("Views");
    views->setObjectName("views");
    auto* switchGroup = new QActionGroup(this);
    layoutAction_ = views->addAction("Layout View");
    dataAction_ = views->addAction("Data View");
    for (QAction* a : {layoutAction_, dataAction_}) {
        a->setCheckable(true);
        switchGroup->addAction(a);
    }
    layoutAction_->setObjectName("layoutView");
    dataAction_->setObjectName("dataView");
    // triggered comes from the user's click and not from setChecked(), so activeViewChanged() can
    // set the check marks without calling showLayout() again.
    connect(layoutAction_, &QAction::triggered, this, [this] { showLayout(true); });
    connect(dataAction_, &QAction::triggered, this, [this] { showLayout(false); });

    auto* tools = addToolBar("Tools");
    tools->setObjectName("hostTools");
    hostTools_ = new QActionGroup(this);
    struct Entry {
        const char* text;
        const char* name;
        HostTool tool;
    } entries[] = {
        {"Select Elements", "selectElements", HostTool::SelectElements},
        {"Select Features", "selectFeatures", HostTool::SelectFeatures},
        {"Zoom In", "zoomIn", HostTool::ZoomIn},
        {"Zoom Out", "zoomOut", HostTool::ZoomOut},
        {"Pan", "pan", HostTool::Pan},
    };
    for (auto& e : entries) {
        QAction* a = tools->addAction(e.text);
        a->setObjectName(e.name);
        a->setCheckable(true);
        hostTools_->addAction(a);
        // Copied because entries is local to this method, while the lambda runs long after it has
        // returned.
        HostTool tool = e.tool;
        connect(a, &QAction::triggered, this, [this, tool] {
            // The view offers input to the application's current tool before its own, so that tool
            // has to go first. If it is still current afterwards, the view's host tool stays as it
            // was.
            HostApplication::guarded("Tools", [&] { app_.setCurrentTool(nullptr); });
            if (!app_.currentTool())
                view_->setHostTool(tool);
        });
    }
    hostTools_->actions().front()->setChecked(true);
    QAction* full = tools->addAction("Full Extent");
    full->setObjectName("fullExtent");
    connect(full, &QAction::triggered, this,
            [this] { HostApplication::guarded("Full Extent", [&] { view_->fullExtent(); }); });

    // A system tool taking over unchecks the host's; returning to none checks the host's again.
    app_.onToolChanged = [this] {
        bool systemTool = bool(app_.currentTool());
        // The optional policy allows a group with nothing checked, the state wanted while a system
        // tool is current; the strict rule is put back after the loop. When a click on a host tool
        // caused the change, its action is already checked and stays so.
        hostTools_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (QAction* a : hostTools_->actions())
            if (systemTool)
                a->setChecked(false);
        hostTools_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        if (!systemTool && !hostTools_->checkedAction())
            hostTools_->actions().front()->setChecked(true);
    };
}

void MainWindow::attach() {
    for (QToolBar* bar : app_.toolBars()) {
        // The break starts each registered bar on a new row.
        addToolBarBreak();
        addToolBar(bar);
    }
    if (auto doc = app_.document()) {
        auto sink = host::com::makeObject<DocumentSink>(this);
        sink_ = sink;
        doc.as<IHostBaseDocument>()->advise(sink_);
    }
    // The modified test saves the whole book into scratch streams: on idle it runs only
    // after the user did something.
    qApp->installEventFilter(this);
    idle_ = new QTimer(this);
    // The flag is cleared as it is read, so a burst of input between two ticks costs one modified
    // test. The commands and the layer list are checked on each tick, input or not.
    connect(idle_, &QTimer::timeout, this, [this] {
        app_.updateCommands();
        if (std::exchange(userActed_, false))
            updateTitle();
        layers_->follow();
    });
    idle_->start(400);
    // A document that was open before the sink was registered sent its events unheard, so its
    // first display is asked for here.
    documentReplaced();
}

void MainWindow::detach() {
    if (idle_)
        idle_->stop();
    qApp->removeEventFilter(this);
    app_.onStatusMessage = nullptr;
    app_.onToolChanged = nullptr;
    // Without a sink there is nothing to unregister: attach() found no document, or detach() has
    // run before.
    if (!sink_)
        return;
    // The downcast holds because attach() stores nothing but a DocumentSink in sink_. The window
    // pointer is cleared before unadvise(), so an event that arrives in between does nothing.
    static_cast<DocumentSink*>(sink_.get())->detach();
    if (auto doc = app_.document())
        doc.as<IHostBaseDocument>()->unadvise(sink_);
    sink_ = nullptr;
}

void MainWindow::showLayout(bool layout) {
    HostApplication::guarded(layout ? "Layout View" : "Data View", [&] {
        auto doc = app_.document();
        if (layout)
            doc->setActiveView(doc->pageLayout().as<IHostActiveView>());
        else if (auto frame = doc->focusMap())
            doc->setActiveView(frame.as<IHostActiveView>());
    });
    // Runs also when the switch failed or there is no focus map: the clicked action is already
    // checked by then, and this sets both actions back to the view that is really active.
    activeViewChanged();
}

void MainWindow::activeViewChanged() {
    bool layout = view_->layoutActive();
    layoutAction_->setChecked(layout);
    dataAction_->setChecked(!layout);
    view_->update();
    updateTitle();
}

void MainWindow::documentReplaced() {
    layers_->reload();
    // Makes the view register its refresh listener with the new document's layout and maps;
    // without this their refreshes would go unnoticed.
    view_->documentChanged();
    activeViewChanged();
    updateTitle();
}

QString MainWindow::documentName() const {
    std::string path = app_.documentPath();
    return path.empty() ? "Untitled" : QFileInfo(QString::fromStdString(path)).fileName();
}

void MainWindow::updateTitle() {
    // "[*]" is Qt's placeholder for the modified mark: setWindowModified(true) shows the mark at
    // that place and false hides it.
    setWindowTitle(documentName() + "[*] - Plotvane");
    setWindowModified(app_.documentModified());
}

// Save comes back as Answer::Yes and Don't Save as Answer::No; another answer returns false. After
// Yes the result is that of fileSave(), so a Save As the user cancels also stops the New, Open or
// close that asked.
bool MainWindow::closeDocumentAsked() {
    if (!app_.documentModified())
        return true;
    auto answer = host::ui::service().message(
        "Save changes to " + documentName().toStdString() + "?", "",
        host::ui::Buttons::SaveDontSaveCancel, host::ui::Icon::Exclamation);
    if (answer == host::ui::Answer::Yes)
        return fileSave();
    return answer == host::ui::Answer::No;
}

void MainWindow::fileNew() {
    if (!closeDocumentAsked())
        return;
    HostApplication::guarded("New", [&] { app_.newDocument(); });
    // Runs also when newDocument() failed, so the window shows whatever document the application
    // now holds.
    documentReplaced();
}

void MainWindow::fileOpen() {
    if (!closeDocumentAsked())
        return;
    host::ui::FileDialog request{"Open", DocumentFilter, 1, "", false};
    auto choice = host::ui::service().openFileName(request);
    if (!choice)
        return;
    HostApplication::guarded("Open", [&] { app_.openDocument(choice->path); });
    documentReplaced();
}

bool MainWindow::fileSave() {
    if (app_.documentPath().empty())
        return fileSaveAs();
    bool done = HostApplication::guarded("Save", [&] { app_.saveDocument(); });
    updateTitle();
    return done;
}

bool MainWindow::fileSaveAs() {
    host::ui::FileDialog request{"Save As", DocumentFilter, 1, "Untitled.kvd", true};
    auto choice = host::ui::service().saveFileName(request);
    if (!choice)
        return false;
    std::string path = choice->path;
    // Only a name without a suffix gets one: "plan" becomes "plan.kvd", while "plan.v2" stays as
    // typed.
    if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
        path += ".kvd";
    bool done = HostApplication::guarded("Save As", [&] { app_.saveDocumentAs(path); });
    updateTitle();
    return done;
}

// Notes the input and passes the event on unchanged; the idle timer reads the flag later. Keys and
// buttons count on release, the wheel on its one event.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        userActed_ = true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closeDocumentAsked()) {
        // Ignoring the event keeps the window open with its document.
        event->ignore();
        return;
    }
    event->accept();
    // Accepting the event closes only this window; quit() asks the whole application to end.
    QApplication::quit();
}

} // namespace plotvane
