/*
 * Runs the application from start-up to shutdown. Start-up makes the document, then creates
 * extensions, contents views, toolbars and commands from their component categories; each is
 * created under guarded, so one that fails is reported and the rest still load. Every command
 * becomes an entry in buttons_, with an action if it sits on a toolbar, and clicks, polling and
 * tool switching work from that list. Tabs of the host stand before those of the views, so a tab
 * index less hostTabs_ is an index into views_. Shutdown closes the document while everything is
 * alive, then releases the parts.
 */
#include "host/framework/HostApplication.h"

#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/com/Guid.h"
#include "host/com/Runtime.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/framework/ErrorReportWindow.h"
#include "host/framework/Handles.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"
#include "host/framework/ApplicationFace.h"
#include "host/framework/ApplicationObjects.h"

#include <QAction>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <iostream>

namespace host::framework {

using detail::ItemDef;

namespace {

// Not owning. startup sets it before any extension is created, so runningApplication already works
// inside their start-up code.
HostApplication* g_running = nullptr;

std::string describeFailure() { return host::com::currentExceptionDescription(); }

// A failure numbered E_ABORT has been told to the user by whoever raised it.
bool reportedAlready() {
    // Rethrows the exception being handled in order to look at its type, so this may be called
    // only from a catch block; elsewhere the bare throw would end the program.
    try {
        throw;
    } catch (const host::Error& e) {
        return e.number() == E_ABORT;
    } catch (...) {
        return false;
    }
}

} // namespace

namespace {

// Stands in for the user while the document saves only to compare: boxes answer their
// default unseen, nothing waits.
class QuietUi final : public host::ui::Service {
public:
    QuietUi() : previous_(host::ui::setService(this)) {}
    ~QuietUi() override { host::ui::setService(previous_); }
    QuietUi(const QuietUi&) = delete;
    QuietUi& operator=(const QuietUi&) = delete;

    host::ui::Answer message(const std::string&, const std::string&, host::ui::Buttons buttons,
                             host::ui::Icon) override {
        // Only a plain Ok box is answered Ok. Any other set of buttons gets Cancel, so nothing is
        // agreed to in the user's name.
        return buttons == host::ui::Buttons::Ok ? host::ui::Answer::Ok : host::ui::Answer::Cancel;
    }
    void beep() override {}
    int execModal(QWidget*) override { return -1; }
    void showModeless(QWidget*, QWidget*) override {}
    void setTopmost(QWidget*, bool) override {}
    std::optional<host::ui::FileChoice> saveFileName(const host::ui::FileDialog&) override {
        return std::nullopt;
    }
    std::optional<host::ui::FileChoice> openFileName(const host::ui::FileDialog&) override {
        return std::nullopt;
    }
    void processEvents() override {}
    void setScreenPointer(int) override {}
    host::ui::Date today() override { return outer_.today(); }

private:
    // Members are initialized in order of declaration, so outer_ is bound to the service in force
    // before the constructor installs this one. With the order reversed, today would call itself.
    host::ui::Service& outer_ = host::ui::service();
    host::ui::Service* previous_;
};

// What the framework lends the document: its command bars and the shown contents view.
class Services final : public host::carto::DocumentServices {
public:
    explicit Services(HostApplication* app) : app_(app) {}
    ComPtr<IUnknown> commandBars() override {
        return app_->application() ? app_->application()->commandBars() : nullptr;
    }
    ComPtr<IUnknown> currentContentsView() override { return app_->currentContentsView(); }
    void quietly(const std::function<void()>& f) override {
        // The destructor puts the previous service back, also when f throws.
        QuietUi quiet;
        f();
    }

private:
    HostApplication* app_;
};

// Owns the services object of each running application. The document is given only a plain pointer
// to it, so shutdown must clear that pointer before erasing the entry.
std::map<HostApplication*, std::unique_ptr<Services>>& services() {
    static std::map<HostApplication*, std::unique_ptr<Services>> s;
    return s;
}

} // namespace

HostApplication* runningApplication() {
    return g_running;
}

// Runs f and lets no exception out; the result tells whether f finished. A failure is shown as
// what, a dash and the description, except E_ABORT, which stays silent. If showing the box throws
// as well, that is swallowed, so callers can go on with the next component.
bool HostApplication::guarded(const std::string& what, const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (...) {
        if (reportedAlready())
            return false;
        std::string text = describeFailure();
        try {
            host::ui::service().message(what + " - " + text, "", host::ui::Buttons::Ok,
                                        host::ui::Icon::Exclamation);
        } catch (...) {
        }
        return false;
    }
}

HostApplication::HostApplication() : object_(makeObject<Object>(this)) {
    object_->status().progress().listener = [this](const Progress& progress) {
        if (onProgress)
            onProgress(progress);
    };
    object_->status().listener = [this](int pane, const std::string& text) {
        // Only text for pane 0 is passed on.
        if (pane == 0 && onStatusMessage)
            onStatusMessage(text);
    };
    tabs_ = new QTabWidget();
    tabs_->setObjectName("contents");
    tabs_->setDocumentMode(true);
    tabSwitch_ = QObject::connect(tabs_.data(), &QTabWidget::currentChanged,
                                  [this](int i) { tabChanged(i); });
}

HostApplication::~HostApplication() {
    // shutdown still needs the tabs and the document, so it comes before the rest is taken apart.
    shutdown();
    object_->detach();
    // The tab widget may belong to a parent by now and live on, so the handler that captured this
    // is cut off first. Without a parent the widget is deleted here.
    QObject::disconnect(tabSwitch_);
    if (tabs_ && !tabs_->parent())
        delete tabs_.data();
}

ComPtr<IHostApplication> HostApplication::application() const {
    return object_;
}
ComPtr<IHostDocument> HostApplication::document() const {
    return document_;
}

bool HostApplication::documentModified() const {
    auto file = document_.as<IHostDocumentFile>();
    return file && file->modified();
}

std::string HostApplication::documentPath() const {
    auto file = document_.as<IHostDocumentFile>();
    return file ? file->filePath() : "";
}

void HostApplication::setMainWindow(QWidget* window) {
    mainWindow_ = window;
}

void HostApplication::setHostDialogs(std::unique_ptr<HostDialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

void HostApplication::addHostTab(QWidget* page, const QString& caption) {
    // Inserts after the host's earlier pages and before the views. With one host tab and two
    // views, the new page gets index 1 and the views move to 2 and 3.
    if (tabs_)
        tabs_->insertTab(hostTabs_++, page, caption);
}

void HostApplication::startup(const std::string& documentPath) {
    if (running_)
        return;
    running_ = true;
    g_running = this;
    // The host's own classes that the system creates by identifier.
    host::geodatabase::registerFactories();
    registerErrorReportWindow();
    // The document must exist before the extensions, since those that persist are registered with
    // it as they start.
    document_ = host::carto::HostDocument::create();
    auto& s = services()[this];
    s = std::make_unique<Services>(this);
    host::carto::setDocumentServices(document_, s.get());

    createExtensions();
    createContentsViews();
    createToolBars();
    updateCommands();

    // Opened last, so that the persistent extensions are registered and the views are there to be
    // refreshed.
    if (!documentPath.empty())
        guarded("Open document " + documentPath, [&] { openDocument(documentPath); });
}

void HostApplication::createExtensions() {
    auto app = ComPtr<IUnknown>(object_.as<IUnknown>());
    for (const CLSID& clsid : host::com::categoryClasses(CATID_HostExtensions)) {
        std::string what = "Extension " + host::com::guidToString(clsid);
        guarded(what, [&] {
            auto ext = host::com::create<IExtension>(clsid);
            // Findable by name from its own start-up on; left out when that fails.
            extensions_.push_back(ext);
            try {
                ext->startup(host::com::Variant(app));
            } catch (...) {
                extensions_.pop_back();
                throw;
            }
            // Reached only when startup succeeded, so a failed extension takes no part in the
            // document file.
            if (auto persist = ext.as<IPersistVariant>())
                if (auto file = document_.as<IHostDocumentFile>())
                    file->addPersistentExtension(persist);
        });
    }
}

void HostApplication::createContentsViews() {
    for (const CLSID& clsid : host::com::categoryClasses(CATID_HostContentsViews)) {
        std::string what = "Contents view " + host::com::guidToString(clsid);
        guarded(what, [&] {
            auto view = host::com::create<IContentsView>(clsid);
            std::string caption = view->name();
            QWidget* page = widget(view->hWnd());
            if (!page)
                fail(E_HANDLE, "The contents view has no window");
            auto tab = std::make_unique<ContentsTab>();
            tab->view = view;
            tab->page = page;
            // Listed before its tab is added: the first tab put into an empty QTabWidget becomes
            // current at once, and tabChanged then looks the view up in views_. Both are appended
            // together, so view i sits at tab hostTabs_ + i.
            views_.push_back(std::move(tab));
            if (tabs_)
                tabs_->addTab(page, QString::fromStdString(caption));
        });
    }
    // The tab shown first is active from the start.
    if (tabs_)
        tabChanged(tabs_->currentIndex());
}

// Makes one command and, if bar is given, its button. A null bar makes a command that can only be
// found and run through the command bars.
void HostApplication::createCommand(const std::string& progId, QToolBar* bar, bool group) {
    auto app = ComPtr<IUnknown>(object_.as<IUnknown>());
    auto clsid = host::com::clsidFromProgId(progId);
    if (!clsid) {
        // A slot whose class is not installed keeps its place as a disabled button; it
        // is not worth a box at every start.
        std::cerr << "plotvane: note: " << progId << " is not installed\n";
        if (bar) {
            // A separator is added only after another item, so a bar never starts with one.
            if (group && !bar->actions().isEmpty())
                bar->addSeparator();
            QAction* placeholder = bar->addAction(QString::fromStdString(progId));
            placeholder->setObjectName(QString::fromStdString(progId));
            placeholder->setToolTip(QString::fromStdString(progId + " (not installed)"));
            placeholder->setEnabled(false);
        }
        return;
    }
    guarded("Command " + progId, [&] {
        auto command = host::com::create<ICommand>(*clsid);
        auto item = makeObject<CommandItem>(progId, *clsid, command);
        auto button = std::make_unique<Button>();
        button->item = item;
        // Listed before onCreate runs, so the command can already be looked up from there.
        buttons_.push_back(std::move(button));
        command->onCreate(app);
        if (!bar)
            return;
        if (group && !bar->actions().isEmpty())
            bar->addSeparator();
        QAction* action = bar->addAction(QString::fromStdString(command->caption()));
        action->setObjectName(QString::fromStdString(progId));
        action->setToolTip(QString::fromStdString(command->tooltip()));
        action->setStatusTip(QString::fromStdString(command->message()));
        // Handle 0 means no icon; an unknown handle throws and is reported by guarded.
        if (std::int32_t h = command->bitmap())
            action->setIcon(QIcon(bitmap(h)));
        action->setCheckable(bool(command.as<ITool>()));
        buttons_.back()->action = action;
        // The handler holds its own reference, so the item lives at least as long as the
        // connection.
        ComPtr<CommandItem> keep = item;
        QObject::connect(action, &QAction::triggered, [this, keep] {
            guarded(keep->id(), [&] {
                auto command = keep->command();
                // Asked again because the state may have changed since the last poll; a command
                // now disabled only gets its button refreshed.
                if (!command->enabled()) {
                    updateCommands();
                    return;
                }
                command->onClick();
                if (command.as<ITool>())
                    setCurrentTool(command);
            });
            // Runs after a failed click too. Qt toggles a checkable action when it is clicked, so
            // clicking the current tool would leave its button unpressed without this.
            updateCommands();
        });
    });
}

void HostApplication::createToolBars() {
    for (const CLSID& clsid : host::com::categoryClasses(CATID_HostToolBars)) {
        guarded("Toolbar " + host::com::guidToString(clsid), [&] {
            auto def = host::com::create<IToolBarDef>(clsid);
            auto* bar = new QToolBar(QString::fromStdString(def->caption()));
            bar->setObjectName(QString::fromStdString(def->name()));
            toolBars_.push_back(bar);
            int n = def->itemCount();
            for (int i = 0; i < n; ++i) {
                // A fresh definition for each slot, so an id or separator flag cannot carry over
                // from the one before. A slot left with an empty id gets no button.
                auto itemDef = makeObject<ItemDef>();
                def->itemInfo(i, itemDef);
                if (!itemDef->id().empty())
                    createCommand(itemDef->id(), bar, itemDef->group());
            }
        });
    }
    // Commands of the category that no toolbar named are made too, so the command bars
    // find them.
    for (const CLSID& clsid : host::com::categoryClasses(CATID_HostCommands)) {
        // Compared by class, since an identifier may be written in more than one way.
        bool made = std::any_of(buttons_.begin(), buttons_.end(),
                                [&](auto& b) { return b->item->clsid() == clsid; });
        if (made)
            continue;
        auto progId = host::com::progIdFromClsid(clsid);
        createCommand(progId ? *progId : host::com::guidToString(clsid), nullptr, false);
    }
}

std::vector<ComPtr<IContentsView>> HostApplication::contentsViews() const {
    std::vector<ComPtr<IContentsView>> out;
    for (auto& t : views_)
        out.push_back(t->view);
    return out;
}

std::vector<QToolBar*> HostApplication::toolBars() const {
    return toolBars_;
}

// Gives the first match in order of creation. An identifier used in two toolbar slots has two
// command objects, and the earlier one is returned.
ComPtr<ICommand> HostApplication::command(const std::string& progId) const {
    for (auto& b : buttons_)
        if (b->item->id() == progId)
            return b->item->command();
    return nullptr;
}

QAction* HostApplication::commandAction(const std::string& progId) const {
    for (auto& b : buttons_)
        if (b->item->id() == progId)
            return b->action.data();
    return nullptr;
}

ComPtr<IContentsView> HostApplication::currentContentsView() const {
    // With one host tab, tab 2 is view 1, while tab 0 gives -1 and so no view.
    int i = tabs_ ? tabs_->currentIndex() - hostTabs_ : -1;
    if (i < 0 || i >= int(views_.size()))
        return nullptr;
    return views_[std::size_t(i)]->view;
}

void HostApplication::tabChanged(int index) {
    if (!running_)
        return;
    auto viewAt = [&](int tab) -> ComPtr<IContentsView> {
        int i = tab - hostTabs_;
        return i >= 0 && i < int(views_.size()) ? views_[std::size_t(i)]->view : nullptr;
    };
    // The old view is told first. activeTab_ moves on even if its deactivate fails, and a host tab
    // on either side simply has no view to call.
    if (auto old = viewAt(activeTab_))
        guarded("IContentsView::deactivate", [&] { old->deactivate(); });
    activeTab_ = index;
    if (auto now = viewAt(index))
        guarded("IContentsView::activate", [&] { now->activate(hwndOf(tabs_.data()), document_); });
}

ComPtr<ITool> HostApplication::currentTool() const {
    return currentTool_.as<ITool>();
}

ComPtr<ICommand> HostApplication::currentToolCommand() const {
    return currentTool_.as<ICommand>();
}

void HostApplication::setCurrentTool(const ComPtr<IUnknown>& tool) {
    ComPtr<IUnknown> next;
    if (tool) {
        // A command item stands for its command.
        if (auto item = tool.as<IHostCommandItem>()) {
            // Found by object identity, because two interface pointers to the same object may
            // differ in value.
            for (auto& b : buttons_)
                if (host::com::sameObject(b->item.get(), item.get()))
                    next = b->item->command();
        } else {
            next = tool;
        }
        if (!next.as<ITool>())
            fail(E_INVALIDARG, "The command is not a tool");
    }
    // Choosing the current tool again neither deactivates it nor calls onToolChanged.
    if (host::com::sameObject(next.get(), currentTool_.get()))
        return;
    if (auto old = currentTool()) {
        // Starts as true, so a tool whose deactivate throws is still replaced; only an explicit
        // false keeps it.
        bool off = true;
        guarded("ITool::deactivate", [&] { off = old->deactivate(); });
        if (!off)
            return;
    }
    currentTool_ = next;
    updateCommands();
    if (onToolChanged)
        onToolChanged();
}

void HostApplication::updateCommands() {
    for (auto& b : buttons_) {
        if (!b->action)
            continue;
        auto& command = b->item->command();
        // These stand when polling fails: if enabled throws, the button is enabled and unchecked,
        // and if only checked throws, the answer from enabled is kept.
        bool enabled = true, checked = false;
        guarded(b->item->id(), [&] {
            enabled = command->enabled();
            checked = command->checked();
        });
        // A tool's button is also pressed while it is the current tool, whatever checked says.
        if (command.as<ITool>())
            checked = checked || host::com::sameObject(command.get(), currentTool_.get());
        b->action->setEnabled(enabled);
        b->action->setChecked(checked);
    }
}

void HostApplication::newDocument() {
    host::com::need(document_.get());
    document_.as<IHostDocumentFile>()->newDocument();
    refreshContentsViews();
}

void HostApplication::openDocument(const std::string& path) {
    host::com::need(document_.get());
    // A failure to open goes to the caller and skips the refresh; startup catches it with guarded.
    document_.as<IHostDocumentFile>()->open(path);
    refreshContentsViews();
}

void HostApplication::refreshContentsViews() {
    for (auto& t : views_)
        guarded("IContentsView::refresh", [&] { t->view->refresh(host::com::Variant()); });
}

void HostApplication::saveDocument() {
    host::com::need(document_.get());
    document_.as<IHostDocumentFile>()->save();
}

void HostApplication::saveDocumentAs(const std::string& path) {
    host::com::need(document_.get());
    document_.as<IHostDocumentFile>()->saveAs(path);
}

void HostApplication::closeForExit() {
    // closeDocument while every view and extension is still alive.
    if (auto file = document_.as<IHostDocumentFile>())
        guarded("Close document", [&] { file->close(); });
}

void HostApplication::shutdown() {
    if (!running_)
        return;
    // running_ is still true here, so a tab change during the close still reaches the views.
    closeForExit();

    // Contents views: the tab shown is deactivated, each page leaves the table of contents
    // (the view's maker owns it), then the views are released.
    if (auto view = currentContentsView())
        guarded("IContentsView::deactivate", [&] { view->deactivate(); });
    activeTab_ = -1;
    running_ = false; // no activation while tabs go
    for (auto& t : views_) {
        if (t->page && tabs_) {
            int i = tabs_->indexOf(t->page.data());
            if (i >= 0)
                tabs_->removeTab(i);
        }
        // removeTab does not delete the page; dropping the parent keeps it from being destroyed
        // with the tab widget.
        if (t->page)
            t->page->setParent(nullptr);
    }
    while (!views_.empty()) {
        // Taken off the list before it is released, so code run by the release no longer finds the
        // view in views_.
        auto tab = std::move(views_.back());
        views_.pop_back();
        tab->view = nullptr;
    }

    // Toolbars and commands.
    currentTool_ = nullptr;
    // Deleting a bar also deletes the actions it made, and with them the item references held by
    // their click handlers; clearing buttons_ then drops the list's own.
    for (QToolBar* bar : toolBars_)
        delete bar;
    toolBars_.clear();
    buttons_.clear();

    // Extensions last, in the order they started.
    auto file = document_.as<IHostDocumentFile>();
    for (auto& ext : extensions_) {
        // Unregistered before shutdown, so the document no longer refers to an extension that has
        // stopped.
        if (auto persist = ext.as<IPersistVariant>(); persist && file)
            file->removePersistentExtension(persist);
        guarded("IExtension::shutdown", [&] { ext->shutdown(); });
    }
    extensions_.clear();

    host::carto::setDocumentServices(document_, nullptr);
    services().erase(this);
    document_ = nullptr;
    // Left alone if another application object has started since and taken its place.
    if (g_running == this)
        g_running = nullptr;
}

} // namespace host::framework
