// The tool that places an identifier frame: a small overview map of the index layer's tiles
// in a new layout frame of the rectangle the user drags; drawing a page highlights its tile
// there. Picking the tool asks whether the frame is local or global; after one frame the
// tool is off again.
#pragma once

#include "Kolt_Front_End/extension/CommandBase.h"
#include "Kolt_Front_End/panel/_PageIdentifier.h"

namespace kolt {

constexpr CLSID CLSID_PageIdentifier = makeGuid("{2D5796DB-24CC-4EDF-9417-557BCE7F70C2}");

class PageIdentifier final
    : public host::com::ComObject<FrontEndModule, EmptyDispatch<_PageIdentifier>, ICommand, ITool> {
public:
    ~PageIdentifier() override;

    // ICommand
    bool enabled() override { return true; }
    bool checked() override { return false; }
    std::string name() override { return "Kolt_Front_End.PageIdentifier"; }
    std::string caption() override { return "Add Identifier Frame"; }
    std::string tooltip() override { return "Add Identifier Frame"; }
    std::string message() override { return "Identifier Frame"; }
    std::string helpFile() override { return {}; }
    std::int32_t helpContextId() override { return 0; }
    std::int32_t bitmap() override;
    std::string category() override { return CommandCategory; }
    void onCreate(const host::ComPtr<IUnknown>& hook) override {
        m_pApp = hook.as<IHostApplication>();
    }
    void onClick() override;

    // ITool
    std::int32_t cursor() override;
    void onMouseDown(int button, int shift, int x, int y) override;
    void onMouseMove(int, int, int, int) override {}
    void onMouseUp(int, int, int, int) override {}
    void onDblClick() override {}
    void onKeyDown(int, int) override {}
    void onKeyUp(int, int) override {}
    bool onContextMenu(int, int) override { return false; }
    void refresh(std::int32_t) override {}
    bool deactivate() override { return true; }

    // "Local Indicator" or "Global Indicator" after a click; empty before.
    const std::string& FrameName() const { return m_sFrameName; }

private:
    host::ComPtr<IHostApplication> m_pApp;
    std::string m_sFrameName;
    std::int32_t m_cursor = 0;
};

} // namespace kolt
