// The identifier tool's own interface: a dual interface without members.
#pragma once

#include "host/com/ComBase.h"

struct _PageIdentifier : IDispatch {
    PV_IID("{5A742FB5-1A95-4ABF-ACD8-D80FE9A858D6}");
    using Base = IDispatch;

protected:
    ~_PageIdentifier() = default;
};
