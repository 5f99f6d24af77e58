#include "Kolt_Front_End/clsStripMapButton.h"

#include "Kolt_Front_End/frmResources.h"

namespace kolt {

std::int32_t clsStripMapButton::bitmap() {
    auto& resources = frmResources::Instance();
    return resources.Bitmap(resources.picCreateStripMap);
}

} // namespace kolt
