// plotvane-sample [--no-book] <folder>: writes the sample document and its GeoPackage into
// folder. The map book extension stores the book, so PLOTVANE_HOME must hold the libraries'
// registrations; --no-book leaves the book out (it is then made with the series wizard).
#include "host/app/sample/SampleBuilder.h"
#include "host/com/Error.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    bool withBook = true;
    bool usage = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--no-book")
            withBook = false;
        else if (folder.empty() && !arg.starts_with("--"))
            folder = arg;
        else
            usage = true; // an unknown option or a second folder
    }
    if (usage || folder.empty()) {
        std::cerr << "usage: plotvane-sample [--no-book] <folder>\n";
        return 2;
    }
    // The extension makes its panel's widgets; nothing is ever shown.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Plotvane");
    try {
        std::cout << plotvane::sample::buildSample(folder, withBook) << '\n';
        return 0;
    } catch (const host::Error& e) {
        std::cerr << "plotvane-sample: " << e.description() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "plotvane-sample: " << e.what() << '\n';
    }
    return 1;
}
