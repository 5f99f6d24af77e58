// The model's loads: the first byte picks the book, a series or a page, the rest is the
// stream it loads from. A load either succeeds or answers a failing code; none crashes.
#include "FuzzSupport.h"

#include "Kolt_Back_End/KoltBackEnd.h"
#include "host/carto/Carto.h"
#include "host/com/Runtime.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pvfuzz::setUp();
    if (size == 0)
        return 0;
    static const CLSID classes[] = {CLSID_RazIdoZure, CLSID_OruMapSeries, CLSID_OruMapPage};
    try {
        auto object = host::com::createInstance(classes[data[0] % 3], IPersistVariant::iid);
        auto persist = object.as<IPersistVariant>();
        auto stream = host::carto::HostVariantStream::fromBytes(
            std::vector<std::uint8_t>(data + 1, data + size));
        (void)persist->Load(stream.get());
        host::com::clearError();
    } catch (const host::Error&) {
    }
    return 0;
}
