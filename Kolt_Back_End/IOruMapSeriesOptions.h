// How a series draws its pages. Dual interface; slot order is binding.
#pragma once

#include "host/com/ComBase.h"

struct IHostSymbol;

struct IOruMapSeriesOptions : IDispatch {
    PV_IID("{84E03D17-1C11-41E0-96D3-32B55139B43B}");
    using Base = IDispatch;
    // 0 variable (tile plus margin), 1 fixed scale, 2 data driven (each page's scale).
    virtual HRESULT get_ExtentType(LONG* result) = 0;
    virtual HRESULT put_ExtentType(LONG* value) = 0;
    virtual HRESULT get_Margin(double* result) = 0;
    virtual HRESULT put_Margin(double* value) = 0;
    // "0" percent of the tile's extent, "1" map units; anything else means no margin.
    virtual HRESULT get_MarginType(BSTR* result) = 0;
    virtual HRESULT put_MarginType(BSTR* value) = 0;
    virtual HRESULT get_FixedScale(double* result) = 0;
    virtual HRESULT put_FixedScale(double* value) = 0;
    virtual HRESULT get_DataDrivenField(BSTR* result) = 0;
    virtual HRESULT put_DataDrivenField(BSTR* value) = 0;
    virtual HRESULT get_RotateFrame(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_RotateFrame(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_RotationField(BSTR* result) = 0;
    virtual HRESULT put_RotationField(BSTR* value) = 0;
    // A flag of its own, apart from the clip mode of IOruMapSeriesOptions2.
    virtual HRESULT get_ClipData(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_ClipData(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_LabelNeighbors(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_LabelNeighbors(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_LabelSymbol(IHostSymbol** result) = 0;
    // Keeps the caller's symbol (shared, not copied).
    virtual HRESULT putref_LabelSymbol(IHostSymbol** value) = 0;

protected:
    ~IOruMapSeriesOptions() = default;
};
