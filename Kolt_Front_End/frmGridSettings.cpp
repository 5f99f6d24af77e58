/*
 * Opening the grid wizard through RunStandardGUI raises E_NOTIMPL to the caller.
 */
#include "Kolt_Front_End/frmGridSettings.h"
namespace kolt {
void frmGridSettings::RunStandardGUI(const host::ComPtr<IHostApplication>&) {
    throw host::Error(E_NOTIMPL, "RunStandardGUI", "Not implemented");
}
} // namespace kolt
