// The extension's toolbar: its name, caption and five items named by programmatic id.
#pragma once

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/OwnInterfaces.h"
#include "host/com/ComObject.h"
#include "host/framework/Commands.h"

namespace kolt {

constexpr CLSID CLSID_RazIdoZureBar = makeGuid("{F19131EB-52C8-4DED-A22E-6C9083154869}");

class RazIdoZureBar final
    : public host::com::ComObject<FrontEndModule, EmptyDispatch<_RazIdoZureBar>, IToolBarDef> {
public:
    int itemCount() override;
    void itemInfo(int pos, const host::ComPtr<IHostItemDef>& itemDef) override;
    std::string name() override;
    std::string caption() override;
};

} // namespace kolt
