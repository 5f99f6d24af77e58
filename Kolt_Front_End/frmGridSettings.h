#pragma once
#include "host/framework/Application.h"
namespace kolt {
class frmGridSettings {
public:
    static void RunStandardGUI(const host::ComPtr<IHostApplication>& app);
};
} // namespace kolt
