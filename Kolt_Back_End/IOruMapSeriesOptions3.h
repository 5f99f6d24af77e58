// Whether drawing selects the page's tile. Dual interface; slot order is binding.
#pragma once

#include "host/com/ComBase.h"

struct IOruMapSeriesOptions3 : IDispatch {
    PV_IID("{10B94C0D-DDEA-4070-98C1-D53D3FFE60D2}");
    using Base = IDispatch;
    virtual HRESULT get_SelectTile(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_SelectTile(VARIANT_BOOL* value) = 0;

protected:
    ~IOruMapSeriesOptions3() = default;
};
