// The map grid generator's toolbar command: a click shows a fresh grid wizard modally and
// runs the settings it was finished with.
#pragma once

#include "Kolt_Front_End/extension/CommandBase.h"

namespace kolt {

constexpr CLSID CLSID_clsMapGridButton = makeGuid("{F59E7FBF-B378-49FF-847A-8CA09869597D}");

class clsMapGridButton final : public CommandBase<_clsMapGridButton> {
public:
    // On the layout, or over a projected focus map.
    bool enabled() override;
    std::string name() override { return "Kolt_Front_End.clsMapGridButton"; }
    std::string caption() override { return "Manage Map Grids"; }
    std::string tooltip() override { return "Create/Update Map Grids"; }
    std::string message() override {
        return "Create/Update Map Grid polygon feature classes in Plotvane";
    }
    std::int32_t bitmap() override;
    void onClick() override;
};

} // namespace kolt
