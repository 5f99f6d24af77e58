// The clip mode of a series. Dual interface; slot order is binding.
#pragma once

#include "host/com/ComBase.h"

struct IOruMapSeriesOptions2 : IDispatch {
    PV_IID("{D1AF99E1-9E8A-450F-9DA3-70F02608CD49}");
    using Base = IDispatch;
    // 0 nothing, 1 clip the data frame to the tile, 2 mask the data outside the tile.
    virtual HRESULT get_ClipData(LONG* result) = 0;
    virtual HRESULT put_ClipData(LONG* value) = 0;

protected:
    ~IOruMapSeriesOptions2() = default;
};
