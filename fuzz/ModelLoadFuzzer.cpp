// The model's loads: the first byte picks the book, a series or a page, the rest is the
// stream it loads from. A load either succeeds or answers a failing code, and what loaded
// saves into a stream a new object loads again.
#include "FuzzSupport.h"

#include "Kolt_Back_End/KoltBackEnd.h"
#include "host/carto/Carto.h"
#include "host/com/Runtime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pvfuzz::setUp();
    if (size == 0)
        return 0;
    static const CLSID classes[] = {CLSID_RazIdoZure, CLSID_OruMapSeries, CLSID_OruMapPage};
    const CLSID& clsid = classes[data[0] % 3];
    try {
        auto persist = host::com::createInstance(clsid, IPersistVariant::iid).as<IPersistVariant>();
        auto stream = host::carto::HostVariantStream::fromBytes(
            std::vector<std::uint8_t>(data + 1, data + size));
        if (FAILED(persist->Load(stream.get()))) {
            host::com::clearError();
            return 0;
        }
        auto out = host::carto::HostVariantStream::create();
        if (FAILED(persist->Save(out.get()))) {
            host::com::clearError();
            return 0;
        }
        auto again = host::com::createInstance(clsid, IPersistVariant::iid).as<IPersistVariant>();
        auto in =
            host::carto::HostVariantStream::fromBytes(out.as<IHostVariantStreamBuffer>()->bytes());
        if (FAILED(again->Load(in.get()))) {
            std::fprintf(stderr, "saved a model object that does not load again\n");
            std::abort();
        }
    } catch (const host::Error&) {
    }
    return 0;
}
