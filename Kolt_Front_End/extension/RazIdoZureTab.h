// The map book's tab in the host's table of contents: its window is the panel's tree, kept
// free of the host's context menu while the tab is active. Creating the tab loads the panel;
// releasing it unloads the panel and clears the panel global.
#pragma once

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/OwnInterfaces.h"
#include "host/com/ComObject.h"
#include "host/framework/Extension.h"

namespace kolt {

constexpr CLSID CLSID_RazIdoZureTab = makeGuid("{B9955046-6311-46E4-8E4D-6323F388E17E}");

class RazIdoZureTab final
    : public host::com::ComObject<FrontEndModule, EmptyDispatch<_RazIdoZureTab>, IContentsView> {
public:
    // Throws host::Error when there is no panel to load (the host then has no tab).
    RazIdoZureTab();
    ~RazIdoZureTab() override;

    std::string name() override;
    std::int32_t hWnd() override;
    void activate(std::int32_t parentHwnd, const host::ComPtr<IHostDocument>& document) override;
    void deactivate() override;
    void refresh(const host::com::Variant& item) override;
    host::com::Variant selectedItem() override;
    void setSelectedItem(const host::com::Variant& item) override;
    void addToSelectedItems(const host::com::Variant& item) override;
    void removeFromSelectedItems(const host::com::Variant& item) override;
    host::com::Variant contextItem() override;
    void setContextItem(const host::com::Variant& item) override;
    bool showLines() override;
    void setShowLines(bool value) override;
    bool visible() override;
    void setVisible(bool value) override;
    void setProcessEvents(bool value) override;

private:
    host::com::Variant m_contextItem;
    host::com::Variant m_selectedItem;
    bool m_showLines = false;
    bool m_visible = true;
};

} // namespace kolt
