// The mouse pointer object: the pointer it sets holds while the object lives, so a
// procedure that makes one and returns (normally or by an exception) restores the pointer.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Variant.h"

struct IHostMousePointer : IUnknown {
    PV_IID("{F22104D8-0558-4CC7-91E3-CD968A55C7CF}");
    virtual int pointer() const = 0;
    // codes.h MousePointer: 0 default (restores), 2 busy.
    virtual void setPointer(int code) = 0;
    // The code in a variant (an integer, or what converts to one).
    virtual void setPointer(const host::com::Variant& code) = 0;
};

namespace host::framework {

struct HostMousePointer {
    static ComPtr<IHostMousePointer> create();
};

// How many pointer objects currently hold a pointer other than the default (tests check
// that runs leave none).
int activeMousePointers();

} // namespace host::framework
