// plotvane-sample [--no-book] <folder>: writes the sample document and its GeoPackage into
// folder. The map book extension stores the book, so PLOTVANE_HOME must hold the libraries'
// registrations; with --no-book the document has no book (one can be made in the program).
#include "host/app/sample/SampleBuilder.h"
#include "host/com/Error.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    bool withBook = !(argc == 3 && std::string(argv[1]) == "--no-book");
    if (argc != (withBook ? 2 : 3)) {
        std::cerr << "usage: plotvane-sample [--no-book] <folder>\n";
        return 2;
    }
    // The extension makes its panel's widgets; nothing is ever shown.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Plotvane");
    try {
        std::cout << plotvane::sample::buildSample(argv[argc - 1], withBook) << '\n';
        return 0;
    } catch (const host::Error& e) {
        std::cerr << "plotvane-sample: " << e.description() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "plotvane-sample: " << e.what() << '\n';
    }
    return 1;
}
