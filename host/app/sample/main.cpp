// plotvane-sample <folder>: writes the sample document and its GeoPackage into folder. The
// map book extension stores the book, so PLOTVANE_HOME must hold the libraries' registrations.
#include "host/app/sample/SampleBuilder.h"
#include "host/com/Error.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: plotvane-sample <folder>\n";
        return 2;
    }
    // The extension makes its panel's widgets; nothing is ever shown.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Plotvane");
    try {
        std::cout << plotvane::sample::buildSample(argv[1]) << '\n';
        return 0;
    } catch (const host::Error& e) {
        std::cerr << "plotvane-sample: " << e.description() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "plotvane-sample: " << e.what() << '\n';
    }
    return 1;
}
