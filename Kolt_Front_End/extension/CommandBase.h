// What the extension's commands share: the application kept from onCreate, the fixed texts
// of the toolbar's category, always checked False.
#pragma once

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/OwnInterfaces.h"
#include "host/com/ComObject.h"
#include "host/framework/Application.h"

namespace kolt {

inline constexpr const char* CommandCategory = "TARVO KOLT Map Series";

template <class Own>
class CommandBase : public host::com::ComObject<FrontEndModule, EmptyDispatch<Own>, ICommand> {
public:
    bool enabled() override { return true; }
    bool checked() override { return false; }
    std::string helpFile() override { return {}; }
    std::int32_t helpContextId() override { return 0; }
    std::string category() override { return CommandCategory; }
    void onCreate(const host::ComPtr<IUnknown>& hook) override {
        m_pApp = hook.as<IHostApplication>();
    }

protected:
    host::ComPtr<IHostApplication> m_pApp;
};

} // namespace kolt
