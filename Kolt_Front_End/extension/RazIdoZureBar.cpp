#include "Kolt_Front_End/extension/RazIdoZureBar.h"

#include "host/com/Error.h"

namespace kolt {
namespace {

const char* const Items[] = {
    "Kolt_Front_End.CreateMapBook",    "Kolt_Front_End.PageIdentifier",
    "Kolt_Front_End.clsMapGridButton", "Kolt_Front_End.clsStripMapButton",
    "Kolt_Front_End.clsHelpButton",
};
constexpr int ItemCount = int(sizeof(Items) / sizeof(Items[0]));

} // namespace

int RazIdoZureBar::itemCount() {
    return ItemCount;
}

void RazIdoZureBar::itemInfo(int pos, const host::ComPtr<IHostItemDef>& itemDef) {
    if (pos < 0 || pos >= ItemCount)
        return;
    host::com::need(itemDef.get())->setId(Items[pos]);
}

std::string RazIdoZureBar::name() {
    return "Kolt_Front_End.TARVO_KOLT_MapSeriesBar";
}

std::string RazIdoZureBar::caption() {
    return "TARVO KOLT Map Series";
}

} // namespace kolt
