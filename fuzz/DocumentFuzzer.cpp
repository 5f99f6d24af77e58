// The document loader: any bytes as a .kvd file either open or fail with host::Error.
#include "FuzzSupport.h"

#include "host/carto/Carto.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pvfuzz::setUp();
    // Beside the store, so relative data sources resolve inside a folder of our own.
    static const std::string path =
        std::string(std::getenv("PLOTVANE_HOME")) + "/input-" + std::to_string(::getpid()) + ".kvd";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    try {
        auto document = host::carto::HostDocument::create();
        document.as<IHostDocumentFile>()->open(path);
    } catch (const host::Error&) {
    }
    return 0;
}
