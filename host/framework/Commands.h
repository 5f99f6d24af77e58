// Toolbars, commands and tools: the system implements IToolBarDef, ICommand and ITool; the
// host builds each registered toolbar from its definition, creates the commands it names by
// programmatic identifier and lends them through IHostCommandBars.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Persist.h"

#include <cstdint>
#include <string>

// One toolbar slot as the definition fills it in (implemented by the host).
struct IHostItemDef : IUnknown {
    PV_IID("{AA67A6D6-E9DB-4748-AF17-2D71D2916B80}");
    // Programmatic identifier of the command for the slot; "" leaves the slot empty.
    virtual std::string id() const = 0;
    virtual void setId(const std::string& progId) = 0;
    // A separator before the item.
    virtual bool group() const = 0;
    virtual void setGroup(bool value) = 0;
};

// A toolbar's definition (implemented by the system).
struct IToolBarDef : IUnknown {
    PV_IID("{53456787-26E7-4DC5-9D4B-868271280B70}");
    virtual int itemCount() = 0;
    // Fills in itemDef for position pos (0-based); other positions leave it untouched.
    virtual void itemInfo(int pos, const host::ComPtr<IHostItemDef>& itemDef) = 0;
    virtual std::string name() = 0;
    virtual std::string caption() = 0;
};

// A button of a toolbar (implemented by the system). The host calls onCreate once, right
// after creating the command, with the application; enabled is polled on idle and again
// before each click.
struct ICommand : IUnknown {
    PV_IID("{9C6B650E-B07C-4CED-A5A7-75AB5E6175CB}");
    virtual bool enabled() = 0;
    virtual bool checked() = 0;
    virtual std::string name() = 0;
    virtual std::string caption() = 0;
    virtual std::string tooltip() = 0;
    virtual std::string message() = 0; // the status bar text while the pointer is over it
    virtual std::string helpFile() = 0;
    virtual std::int32_t helpContextId() = 0;
    // A handle of the host's bitmap table (host::framework::bitmapHandle), 0 = none.
    virtual std::int32_t bitmap() = 0;
    virtual std::string category() = 0;
    // hook: the application (QI IHostApplication).
    virtual void onCreate(const host::ComPtr<IUnknown>& hook) = 0;
    virtual void onClick() = 0;
};

// A command that takes over the view's mouse and keys while it is the current tool
// (implemented by the system, on the same object as its ICommand). Positions are device
// pixels of the view, origin top-left; button and shift are codes.h bit masks.
struct ITool : IUnknown {
    PV_IID("{CF1FBE29-5011-4876-9835-A65AE2F86F98}");
    // A handle of the host's cursor table (host::framework::cursorHandle), 0 = the arrow.
    virtual std::int32_t cursor() = 0;
    virtual void onMouseDown(int button, int shift, int x, int y) = 0;
    virtual void onMouseMove(int button, int shift, int x, int y) = 0;
    virtual void onMouseUp(int button, int shift, int x, int y) = 0;
    virtual void onDblClick() = 0;
    virtual void onKeyDown(int keyCode, int shift) = 0;
    virtual void onKeyUp(int keyCode, int shift) = 0;
    // True when the tool showed a menu of its own (the host then shows none).
    virtual bool onContextMenu(int x, int y) = 0;
    // hdc: a device context id of the output library, to draw the tool's feedback.
    virtual void refresh(std::int32_t hdc) = 0;
    // False refuses to be switched off.
    virtual bool deactivate() = 0;
};

// A created command as the host's command bars know it. The item also answers ICommand
// (the command's own members).
struct IHostCommandItem : IUnknown {
    PV_IID("{271492D9-E565-439E-B6F3-5091CEE7E4B9}");
    virtual std::string id() const = 0; // the programmatic identifier it was created by
    virtual std::string caption() const = 0;
    // As a click: enabled is asked first; a disabled command does nothing.
    virtual void execute() = 0;
};

struct IHostCommandBars : IUnknown {
    PV_IID("{763C097E-2AAD-4F8E-93AE-9B268C1BA4A1}");
    // The item created for the identifier (its "{...}" value names the class; the item is
    // found by class or programmatic identifier), or null. noRecurse and noCreate are
    // accepted and have no effect: every item lives on a toolbar the host built at start-up.
    virtual host::ComPtr<IHostCommandItem> find(const host::ComPtr<IHostUid>& id,
                                                bool noRecurse = false, bool noCreate = false) = 0;
};
