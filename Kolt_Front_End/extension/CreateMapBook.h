// The toolbar command that opens the series wizard while the book is still empty.
#pragma once

#include "Kolt_Front_End/extension/CommandBase.h"

namespace kolt {

constexpr CLSID CLSID_CreateMapBook = makeGuid("{65E07906-6651-4EFB-9382-14F729641F6B}");

class CreateMapBook final : public CommandBase<_CreateMapBook> {
public:
    std::string name() override { return "Kolt_Front_End.CreateMapBook"; }
    std::string caption() override { return "Create Map Book"; }
    std::string tooltip() override { return "Create Map Book"; }
    std::string message() override { return "Map Book Creation"; }
    std::int32_t bitmap() override;
    void onClick() override;
};

// Shows the series wizard (its default instance) modally with the application.
void ShowMapSeriesWizard(const host::ComPtr<IHostApplication>& app);

} // namespace kolt
