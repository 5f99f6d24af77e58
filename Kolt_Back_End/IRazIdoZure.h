// The map book: an ordered list of series and one flag. Dual interface; the slot order
// below is the binary contract.
#pragma once

#include "host/com/ComBase.h"

struct IRazIdoZure : IDispatch {
    PV_IID("{6478896D-3FB8-4AF2-97D1-1DE2A03EEAFD}");
    using Base = IDispatch;
    virtual HRESULT get_ContentCount(LONG* result) = 0;
    // The series at a zero-based index as a plain object; null outside the list.
    virtual HRESULT get_ContentItem(LONG* Index, IDispatch** result) = 0;
    virtual HRESULT put_EnableBook(VARIANT_BOOL value) = 0;
    virtual HRESULT get_EnableBook(VARIANT_BOOL* result) = 0;
    virtual HRESULT AddContent(IDispatch* Content) = 0;
    virtual HRESULT RemoveContent(LONG* Index) = 0;

protected:
    ~IRazIdoZure() = default;
};
