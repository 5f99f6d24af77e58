// Default interface of the class OruMapSeries.
#pragma once

#include "host/com/ComBase.h"

struct _OruMapSeries : IDispatch {
    PV_IID("{C024B2FB-F9F6-4054-87EC-5E4E8578539A}");
    using Base = IDispatch;
    // The same value as IOruMapSeries::CurrentPageNumber.
    virtual HRESULT put_IOruMapSeries_CurrentPageNumber(LONG value) = 0;
    virtual HRESULT get_IOruMapSeries_CurrentPageNumber(LONG* result) = 0;

protected:
    ~_OruMapSeries() = default;
};
