// A server library as small as the runtime allows: two classes, one category.
#include "TestServer.h"

#include "host/com/Bstr.h"
#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/com/ServerModule.h"

namespace {

// Both classes and the server module name this one type, which ties live objects to the library's
// answer on unloading.
struct Module : host::com::ModuleCount<Module> {};

class Widget : public host::com::ComObject<Module, ITestWidget> {
public:
    HRESULT Echo(BSTR text, BSTR* result) override {
        // guard turns an exception from the lambda into a failed HRESULT, so it does not cross the
        // interface.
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

const host::com::ServerModule<Module>& serverModule() {
    using host::com::makeUnknown;
    // Built on first use and then kept. The table's order is the category order the tests expect,
    // so Widget must stay before Gadget.
    static const host::com::ServerModule<Module> module{
        {
            {CLSID_TestWidget, "PvTest.Widget", makeUnknown<Widget>, {CATID_TestThings}},
            {CLSID_TestGadget, "PvTest.Gadget", makeUnknown<Gadget>, {CATID_TestThings}},
        },
        host::com::ServerTypeLib{LIBID_TestServer, "TestServer", "1.0", 0},
    };
    return module;
}

} // namespace

PV_SERVER_ENTRY_POINTS(serverModule())
