// plotvane-sample <folder>: writes the sample document and its GeoPackage into folder.
#include "host/app/sample/SampleBuilder.h"
#include "host/com/Error.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: plotvane-sample <folder>\n";
        return 2;
    }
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
