// The running application: the object the system is handed (IHostApplication and its
// companions), the start-up from the registered categories and the document's life.
// Headless use (tests, QT_QPA_PLATFORM=offscreen) is the same as in the program: the
// toolbars and the table of contents are real widgets, placed by whoever shows them.
//
// Order of events:
//   startup: extensions (created, startup with the application), contents views (tabs),
//            toolbars and their commands (onCreate), then the document named, if any
//   new:     closeDocument, newDocument
//   open:    the file is read; closeDocument, the extensions' streams load, openDocument
//   save:    each extension offering IPersistVariant saves its stream with the document;
//            an extension that told the user why it failed returns E_ABORT
//   after start-up, new, open and save the document notes what a save would write (each
//            extension saves into a scratch stream, quietly), to tell it is modified
//   exit:    closeDocument, contents views released, toolbars and commands released,
//            then each extension's shutdown and release
#pragma once

#include "host/framework/Application.h"

#include <QPointer>
#include <QString>
#include <QTabWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QToolBar;
class QWidget;

namespace host::framework {

class HostApplication {
public:
    // A QApplication must exist first (the system's objects make widgets).
    HostApplication();
    // Shuts down when still running.
    ~HostApplication();
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    // Creates what the categories register and opens documentPath when it is not empty.
    // A class that fails to be created or started is reported as a message and left out;
    // a document that fails to open is reported and the empty document stays.
    void startup(const std::string& documentPath = {});
    void shutdown();
    bool running() const { return running_; }

    // The File menu's work. Failures throw host::Error and leave the document as it was.
    void newDocument();
    void openDocument(const std::string& path);
    void saveDocument(); // an untitled document throws; the program asks for a name first
    void saveDocumentAs(const std::string& path);
    // "" while untitled.
    std::string documentPath() const;
    // Whether the document, its extensions' streams included, differs from the file.
    bool documentModified() const;

    ComPtr<IHostApplication> application() const;
    ComPtr<IHostDocument> document() const;

    // What start-up made, in registration order.
    const std::vector<ComPtr<IExtension>>& extensions() const { return extensions_; }
    std::vector<ComPtr<IContentsView>> contentsViews() const;
    std::vector<QToolBar*> toolBars() const;
    // The command created for a programmatic identifier, or null.
    ComPtr<ICommand> command(const std::string& progId) const;
    // The toolbar button of a command, or null.
    QAction* commandAction(const std::string& progId) const;

    // The table of contents: host tabs first (addHostTab before startup), then one tab per
    // contents view. Switching tabs deactivates the view left and activates the one shown.
    QTabWidget* contentsTabs() const { return tabs_.data(); }
    void addHostTab(QWidget* page, const QString& caption);
    // The contents view on the shown tab, or null on a host tab.
    ComPtr<IContentsView> currentContentsView() const;

    // The window dialogs and frames belong to (the program's main window; none headless).
    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const { return mainWindow_; }

    // Tools: the current tool's command (null: the host's own tool of the view is current).
    ComPtr<ITool> currentTool() const;
    ComPtr<ICommand> currentToolCommand() const;
    void setCurrentTool(const ComPtr<IUnknown>& tool);
    // Called after the current tool changed (the program updates its tool buttons).
    std::function<void()> onToolChanged;

    // Called with the text of the status bar's message pane when the system sets it.
    std::function<void(const std::string& text)> onStatusMessage;
    // The status bar's step progressor as it stands after each change the system makes.
    struct Progress {
        std::string message;
        int minimum = 0, maximum = 100, position = 0;
        bool visible = false;
    };
    std::function<void(const Progress& progress)> onProgress;

    // Polls enabled and checked of every command into its button (done on idle).
    void updateCommands();
    // Calls into system code with a failure shown as a message instead of escaping; a
    // failure numbered E_ABORT was told to the user already and shows nothing more.
    static bool guarded(const std::string& what, const std::function<void()>& f);

    // Dialogs 2 and 8 of IHostApplication::showDialog; the program installs real ones,
    // tests a script. The opener returns at once; visible is polled.
    struct HostDialogs {
        virtual ~HostDialogs() = default;
        virtual void show(int dialog, const host::com::Variant& argument) = 0;
        virtual bool visible(int dialog) = 0;
    };
    void setHostDialogs(std::unique_ptr<HostDialogs> dialogs);
    HostDialogs* hostDialogs() const { return dialogs_.get(); }

    class Object; // the COM object behind application()

private:
    friend class Object;
    void createExtensions();
    void createContentsViews();
    void createToolBars();
    // Makes the command progId names and its button on bar (none when bar is null); a class
    // not installed keeps its slot as a disabled button.
    void createCommand(const std::string& progId, QToolBar* bar, bool group);
    void releaseAll();
    void tabChanged(int index);
    // After the document was replaced, each view shows it afresh.
    void refreshContentsViews();
    void closeForExit();

    ComPtr<Object> object_;
    ComPtr<IHostDocument> document_;
    std::vector<ComPtr<IExtension>> extensions_;
    struct ContentsTab;
    std::vector<std::unique_ptr<ContentsTab>> views_;
    struct Button;
    std::vector<std::unique_ptr<Button>> buttons_;
    std::vector<QToolBar*> toolBars_;
    QPointer<QTabWidget> tabs_; // the window that shows it may own it
    QMetaObject::Connection tabSwitch_;
    int hostTabs_ = 0;
    int activeTab_ = -1;
    QWidget* mainWindow_ = nullptr;
    ComPtr<IUnknown> currentTool_;
    std::unique_ptr<HostDialogs> dialogs_;
    bool running_ = false;
};

// The running application (the program's, or a test's), null outside one.
HostApplication* runningApplication();

} // namespace host::framework
