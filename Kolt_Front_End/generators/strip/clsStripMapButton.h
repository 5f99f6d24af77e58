// The strip map generator's toolbar command: its wizard, shown modally, hands back the filled
// settings, which then generate; the wizard is unloaded whichever way it ends.
#pragma once

#include "Kolt_Front_End/extension/CommandBase.h"

namespace kolt {

constexpr CLSID CLSID_clsStripMapButton = makeGuid("{8B6E0F51-818C-4112-AB16-F6EA3F72B22C}");

class clsStripMapButton final : public CommandBase<_clsStripMapButton> {
public:
    std::string name() override { return "Kolt_Front_End.clsStripMapButton"; }
    std::string caption() override { return "Strip Map"; }
    std::string tooltip() override { return "Create StripMap Grids"; }
    std::string message() override { return "Create Strip Map Grid polygon features in Plotvane"; }
    std::int32_t bitmap() override;
    void onClick() override;
};

} // namespace kolt
