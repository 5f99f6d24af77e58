// The variant stream: any bytes read value by value, component frames creating the model's
// own objects, either give values or fail with host::Error.
#include "FuzzSupport.h"

#include "host/carto/Carto.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pvfuzz::setUp();
    auto stream =
        host::carto::HostVariantStream::fromBytes(std::vector<std::uint8_t>(data, data + size));
    auto buffer = stream.as<IHostVariantStreamBuffer>();
    try {
        while (!buffer->atEnd())
            stream->read();
    } catch (const host::Error&) {
    }
    return 0;
}
