// The document loader: any bytes as a .kvd file either open or fail with host::Error, and
// whatever opened saves into a document that opens again.
#include "FuzzSupport.h"

#include "host/carto/Carto.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pvfuzz::setUp();
    // Beside the store, so relative data sources resolve inside a folder of our own.
    static const std::string folder = std::getenv("PLOTVANE_HOME");
    static const std::string path = folder + "/input-" + std::to_string(::getpid()) + ".kvd";
    static const std::string saved = folder + "/saved-" + std::to_string(::getpid()) + ".kvd";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto document = host::carto::HostDocument::create();
    auto file = document.as<IHostDocumentFile>();
    try {
        file->open(path);
    } catch (const host::Error&) {
        return 0;
    }
    try {
        file->saveAs(saved);
    } catch (const host::Error&) {
        return 0; // refused: the last good file stays
    }
    try {
        host::carto::HostDocument::create().as<IHostDocumentFile>()->open(saved);
    } catch (const host::Error& e) {
        std::fprintf(stderr, "saved a document that does not open again: %s\n",
                     e.description().c_str());
        std::abort();
    }
    return 0;
}
