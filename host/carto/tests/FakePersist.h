// A component that persists a list of values through the variant stream, registered by code
// as the system's extensions and model objects are.
#pragma once

#include "host/carto/Carto.h"
#include "host/com/ComObject.h"
#include "host/com/Runtime.h"

#include <functional>
#include <vector>

namespace cartotest {

using host::ComPtr;
using host::com::Variant;

constexpr CLSID CLSID_FakePersist = makeGuid("{5D0A8C31-6E2B-4F7A-9C4D-1B3E5F7A9D21}");

// Saves `values`; loads `readCount` values (all when -1) back into `values`.
class FakePersist final : public host::com::ComObject<host::com::NoModule, IPersistVariant> {
public:
    std::vector<Variant> values;
    int readCount = -1;
    HRESULT saveResult = S_OK; // a failing save answers this after writing its first value
    std::function<void()> onLoad;

    HRESULT get_ID(IHostUid** out) override {
        return host::com::guard("FakePersist",
                                [&] { *out = host::com::newUid(CLSID_FakePersist).detach(); });
    }
    HRESULT Load(IHostVariantStream* stream) override {
        return host::com::guard("FakePersist", [&] {
            if (onLoad)
                onLoad();
            values.clear();
            int n = readCount < 0 ? stream->read().toInt32() : readCount;
            for (int i = 0; i < n; ++i)
                values.push_back(stream->read());
        });
    }
    HRESULT Save(IHostVariantStream* stream) override {
        if (FAILED(saveResult)) {
            stream->write(Variant("half written"));
            host::com::setErrorInfo(saveResult, "FakePersist", "Save refused");
            return saveResult;
        }
        return host::com::guard("FakePersist", [&] {
            stream->write(Variant(std::int32_t(values.size())));
            for (const auto& v : values)
                stream->write(v);
        });
    }
};

// Objects the stream creates when reading; the last one made is kept for the test.
inline ComPtr<FakePersist>& lastLoaded() {
    static ComPtr<FakePersist> last;
    return last;
}
// How many values objects made by the stream will read (-1: what they saved).
inline int& loadCount() {
    static int n = -1;
    return n;
}

inline void registerFakePersist() {
    host::com::registerFactory(CLSID_FakePersist, "CartoTest.FakePersist", [] {
        auto p = host::com::makeObject<FakePersist>();
        p->readCount = loadCount();
        lastLoaded() = p;
        return ComPtr<IUnknown>(static_cast<IPersistVariant*>(p.get()));
    });
}

} // namespace cartotest
