// The library's table of classes: each with its programmatic identifier and the host
// categories it registers into.
#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/FrontEndClasses.h"
#include "host/com/ServerModule.h"

namespace {

const host::com::ServerModule<kolt::FrontEndModule>& serverModule() {
    static const auto module = [] {
        host::com::ServerModule<kolt::FrontEndModule> m;
        for (const kolt::FrontEndClass& c : kolt::FrontEndClasses())
            m.classes.push_back({c.clsid, c.progId(), c.make, c.categories});
        return m;
    }();
    return module;
}

} // namespace

PV_SERVER_ENTRY_POINTS(serverModule())
