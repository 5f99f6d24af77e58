// A map series: the ordered list of its pages and the number of the page viewed last.
// Dual interface; the slot order below is the binary contract.
#pragma once

#include "host/com/ComBase.h"

struct IOruMapPage;

struct IOruMapSeries : IDispatch {
    PV_IID("{B1FF8557-6359-4777-A560-61537B2F4A2C}");
    using Base = IDispatch;
    virtual HRESULT get_PageCount(LONG* result) = 0;
    // The page at a zero-based index; null outside the list.
    virtual HRESULT get_Page(LONG* Index, IOruMapPage** result) = 0;
    virtual HRESULT put_EnableSeries(VARIANT_BOOL value) = 0;
    virtual HRESULT get_EnableSeries(VARIANT_BOOL* result) = 0;
    virtual HRESULT AddPage(IOruMapPage** Page) = 0;
    virtual HRESULT RemovePage(LONG* Index) = 0;
    virtual HRESULT put_CurrentPageNumber(LONG value) = 0;
    // -1 until a page has been viewed.
    virtual HRESULT get_CurrentPageNumber(LONG* result) = 0;

protected:
    ~IOruMapSeries() = default;
};
