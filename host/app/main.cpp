// plotvane: the host program. Usage:
//   plotvane [document.kvd] [--exit-after-load] [--screenshot file.png] [--data-view]
//            [--tab caption]
// --exit-after-load and --screenshot run without waiting for anybody: boxes go to standard
// error, and the program ends once the document is shown (after writing the screenshot).
#include "LayersTab.h"
#include "MainWindow.h"
#include "StartupSettings.h"
#include "ViewWidget.h"

#include "host/framework/ExportPropertyPages.h"
#include "host/framework/HostApplication.h"
#include "host/framework/QtUiService.h"
#include "host/output/Install.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Holds the parsed command line. An empty string means the option was not given, so a later test
// on empty() decides whether the step runs at all.
struct Arguments {
    std::string document;
    std::string screenshot;
    std::string tab; // the contents tab shown first
    bool exitAfterLoad = false;
    bool dataView = false;
    bool ok = true;
};

Arguments parse(int argc, char** argv) {
    Arguments a;
    // Options that take a value match only when another argument follows. A trailing --tab
    // therefore falls through to the dash test and clears ok, as an unknown option does. A lone
    // "-" counts as a document name, and a second document name clears ok.
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--exit-after-load")
            a.exitAfterLoad = true;
        else if (s == "--data-view")
            a.dataView = true;
        else if (s == "--tab" && i + 1 < argc)
            a.tab = argv[++i];
        else if (s == "--screenshot" && i + 1 < argc)
            a.screenshot = argv[++i];
        else if (!s.empty() && s[0] == '-' && s != "-")
            a.ok = false;
        else if (a.document.empty())
            a.document = s;
        else
            a.ok = false;
    }
    return a;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args = parse(argc, argv);
    if (!args.ok) {
        std::cerr << "usage: plotvane [document.kvd] [--exit-after-load] [--screenshot file.png]"
                     " [--data-view] [--tab caption]\n";
        return 2;
    }
    // --data-view and --tab alone leave the run attended; they only change what is shown first.
    bool unattended = args.exitAfterLoad || !args.screenshot.empty();

    // The application object first: the system's objects make widgets.
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Plotvane");
    // Declared outside the inner block, so the service is destroyed after the window and the
    // application that are created there.
    std::unique_ptr<host::framework::QtUiService> ui;
    if (!unattended)
        ui = std::make_unique<host::framework::QtUiService>();
    host::output::install();
    host::framework::registerExportPropertyPages();

    int status = 0;
    {
        // Locals die in reverse order: the window goes before the application it refers to, and
        // both go before qapp.
        host::framework::HostApplication app;
        plotvane::MainWindow window(app);
        if (ui)
            ui->setOwner(&window);
        app.startup();
        plotvane::installCurrentPrinter(app);
        plotvane::prepareExportSettings();
        window.attach();
        if (!args.document.empty()) {
            bool opened = host::framework::HostApplication::guarded(
                "Open " + args.document, [&] { app.openDocument(args.document); });
            // A failed open sets the exit code but does not end the run: the window is still
            // refreshed, shown and, if asked for, captured.
            if (!opened)
                status = 1;
            window.documentReplaced();
        }
        if (args.dataView)
            window.showLayout(false);
        if (!args.tab.empty()) {
            auto* tabs = app.contentsTabs();
            // Captions must match exactly. Without a match the current tab stays; with several
            // equal captions the last one wins.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).toStdString() == args.tab)
                    tabs->setCurrentIndex(i);
        }
        window.show();

        if (unattended) {
            // The zero timer fires only once exec() runs, where quit() can take effect. The
            // processEvents call lets pending show and paint events finish before the window is
            // grabbed.
            QTimer::singleShot(0, [&] {
                QApplication::processEvents();
                if (!args.screenshot.empty() &&
                    !window.grab().save(QString::fromStdString(args.screenshot))) {
                    std::cerr << "Could not write " << args.screenshot << '\n';
                    status = 1;
                }
                QApplication::quit();
            });
        }
        // The loop's result counts only if nothing failed earlier, so an open or screenshot
        // failure still reaches the caller as 1.
        int loop = QApplication::exec();
        if (status == 0)
            status = loop;
        // Exit order: the document closes while views and extensions live, then they go.
        window.detach();
        app.shutdown();
    }
    return status;
}
