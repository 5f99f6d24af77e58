// The toolbar command that shows the extension's version.
#pragma once

#include "Kolt_Front_End/extension/CommandBase.h"

namespace kolt {

// Declares the help command under its class id. The name, caption, tooltip and message are fixed
// texts answered inline; the picture and the click are implemented in the source file.
constexpr CLSID CLSID_clsHelpButton = makeGuid("{0AE1CEF9-5C1E-45F4-8690-989E26F00353}");

class clsHelpButton final : public CommandBase<_clsHelpButton> {
public:
    std::string name() override { return "Kolt_Front_End.clsHelpButton"; }
    std::string caption() override { return "KOLT Help"; }
    std::string tooltip() override { return "KOLT Help"; }
    std::string message() override { return "Help for KOLT"; }
    std::int32_t bitmap() override;
    void onClick() override;
};

} // namespace kolt
