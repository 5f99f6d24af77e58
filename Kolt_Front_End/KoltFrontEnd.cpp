// The library's four entry points: class factories for its classes, the count that says
// whether it may be unloaded, and self-registration into the host's categories.
#include "Kolt_Front_End/FrontEndClasses.h"
#include "Kolt_Front_End/FrontEndModule.h"
#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/com/Registration.h"

#include <new>

#define KOLT_EXPORT extern "C" __attribute__((visibility("default")))

KOLT_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
KOLT_EXPORT HRESULT DllCanUnloadNow();
KOLT_EXPORT HRESULT DllRegisterServer();
KOLT_EXPORT HRESULT DllUnregisterServer();

namespace {

using kolt::FrontEndClass;
using kolt::FrontEndModule;

// Makes the objects of one class; a failure while making one (the contents tab without a
// panel, say) becomes the factory's HRESULT with its error info.
class Factory final : public host::com::ComObject<FrontEndModule, IClassFactory> {
public:
    explicit Factory(const FrontEndClass& c) : m_class(c) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            host::ComPtr<IUnknown> object = m_class.make();
            return object->QueryInterface(iid, ppv);
        } catch (...) {
            return host::com::toHresult(m_class.progId().c_str());
        }
    }
    HRESULT LockServer(int lock) override {
        if (lock)
            FrontEndModule::lock();
        else
            FrontEndModule::unlock();
        return S_OK;
    }

private:
    const FrontEndClass& m_class;
};

} // namespace

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const FrontEndClass& c : kolt::FrontEndClasses()) {
        if (!(c.clsid == rclsid))
            continue;
        auto* f = new (std::nothrow) Factory(c);
        if (!f)
            return E_OUTOFMEMORY;
        HRESULT hr = f->QueryInterface(riid, ppv);
        f->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() {
    return FrontEndModule::liveCount() == 0 && !FrontEndModule::madeForms() ? S_OK : S_FALSE;
}

HRESULT DllRegisterServer() {
    try {
        std::string path = host::com::modulePath(reinterpret_cast<const void*>(&DllGetClassObject));
        for (const FrontEndClass& c : kolt::FrontEndClasses()) {
            host::com::ClassRegistration r;
            r.clsid = c.clsid;
            r.progId = c.progId();
            r.libraryPath = path;
            r.threadingModel = "Apartment";
            r.categories = c.categories;
            HRESULT hr = host::com::registerClass(r);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

// Removes everything it can and reports the first failure.
HRESULT DllUnregisterServer() {
    try {
        HRESULT first = S_OK;
        for (const FrontEndClass& c : kolt::FrontEndClasses()) {
            HRESULT hr = host::com::unregisterClass(c.clsid, c.progId());
            if (FAILED(hr) && SUCCEEDED(first))
                first = hr;
        }
        return first;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
