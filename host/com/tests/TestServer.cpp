// A server library as small as the runtime allows: two classes, one category.
#include "TestServer.h"

#include "host/com/Bstr.h"
#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/com/Registration.h"

#include <atomic>

namespace {

std::atomic<long> live{0};

struct Module {
    static void lock() { ++live; }
    static void unlock() { --live; }
};

class Widget : public host::com::ComObject<Module, ITestWidget> {
public:
    HRESULT Echo(BSTR text, BSTR* result) override {
        return host::com::guard("TestWidget.Echo", [&] {
            *host::com::need(result) = host::com::allocBstr("echo: " + host::com::toUtf8(text));
        });
    }
    HRESULT Fail() override {
        return host::com::guard("TestWidget.Fail", [] {
            throw host::Error(PV_E_SYSTEM, "TestWidget", "widget broke");
        });
    }
};

class Gadget : public host::com::ComObject<Module, IUnknown> {};

const char* kWidget = "PvTest.Widget";
const char* kGadget = "PvTest.Gadget";

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    host::ComPtr<IClassFactory> f;
    if (clsid == CLSID_TestWidget)
        f = host::com::makeObject<host::com::ClassFactory<Module, Widget>>();
    else if (clsid == CLSID_TestGadget)
        f = host::com::makeObject<host::com::ClassFactory<Module, Gadget>>();
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    return f->QueryInterface(iid, ppv);
}

extern "C" HRESULT DllCanUnloadNow() {
    return live == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer() {
    std::string path = host::com::modulePath(reinterpret_cast<const void*>(&DllRegisterServer));
    for (auto [clsid, progId] :
         {std::pair{CLSID_TestWidget, kWidget}, {CLSID_TestGadget, kGadget}}) {
        host::com::ClassRegistration reg;
        reg.clsid = clsid;
        reg.progId = progId;
        reg.libraryPath = path;
        reg.typeLib = LIBID_TestServer;
        reg.typeLibVersion = "1.0";
        reg.categories = {CATID_TestThings};
        if (HRESULT hr = host::com::registerClass(reg); FAILED(hr))
            return hr;
    }
    return host::com::registerTypeLib({LIBID_TestServer, "TestServer", "1.0", 0, path});
}

extern "C" HRESULT DllUnregisterServer() {
    host::com::unregisterClass(CLSID_TestWidget, kWidget);
    host::com::unregisterClass(CLSID_TestGadget, kGadget);
    return host::com::unregisterTypeLib(LIBID_TestServer, "1.0", 0);
}
