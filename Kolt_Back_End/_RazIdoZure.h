// Default interface of the class RazIdoZure: no members of its own; creators ask for it
// and convert to IRazIdoZure at once.
#pragma once

#include "host/com/ComBase.h"

struct _RazIdoZure : IDispatch {
    PV_IID("{9EF7C5D0-30AA-4702-8160-599C172ED2E7}");
    using Base = IDispatch;

protected:
    ~_RazIdoZure() = default;
};
