// The extension's own interface: the book it holds and the removal of the book's first
// series. Dual interface; the slot order below is the binary contract.
#pragma once

#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/com/ComBase.h"

struct _RazIdoZureExt : IDispatch {
    PV_IID("{99BFE5DB-C19B-4C23-AFD5-A9318EF1FCD6}");
    using Base = IDispatch;
    // Never null after start-up: the empty book of start-up or the book read last.
    virtual HRESULT get_VodEded(IRazIdoZure** result) = 0;
    virtual HRESULT DeleteSeries() = 0;

protected:
    ~_RazIdoZureExt() = default;
};
