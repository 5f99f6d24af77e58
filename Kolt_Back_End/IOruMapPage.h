// One page of a series: one tile of the index layer with its values, its page items and
// the drawing operations. Dual interface; slot order is binding (routeLine first, the
// stations let before get).
#pragma once

#include "host/com/ComBase.h"

// Host types of the signatures; their headers are in host/.
struct IAutomationCollection;
struct IFeatureLayer;
struct IHostDocument;
struct IHostElement;
struct IHostPolygon;
struct IHostPolyline;
struct IOruMapSeries;

struct IOruMapPage : IDispatch {
    PV_IID("{97D17D44-B372-4825-B47D-D6014F91A5BE}");
    using Base = IDispatch;
    // Kept by reference; there is no get.
    virtual HRESULT put_routeLine(IHostPolyline** value) = 0;
    virtual HRESULT get_PageName(BSTR* result) = 0;
    virtual HRESULT put_PageName(BSTR* value) = 0;
    virtual HRESULT get_PageNumber(LONG* result) = 0;
    virtual HRESULT put_PageNumber(LONG* value) = 0;
    // Degrees.
    virtual HRESULT get_PageRotation(double* result) = 0;
    virtual HRESULT put_PageRotation(double* value) = 0;
    virtual HRESULT get_PageScale(double* result) = 0;
    virtual HRESULT put_PageScale(double* value) = 0;
    virtual HRESULT get_PageShape(IHostPolygon** result) = 0;
    // Keeps the caller's polygon (shared, not copied).
    virtual HRESULT putref_PageShape(IHostPolygon** value) = 0;
    // Days since 30 December 1899.
    virtual HRESULT get_LastOutputted(DATE* result) = 0;
    virtual HRESULT put_LastOutputted(DATE* value) = 0;
    virtual HRESULT get_EnablePage(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_EnablePage(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_PageItemCount(LONG* result) = 0;
    // The item at a zero-based index; null outside the list.
    virtual HRESULT get_PageItem(LONG* Index, IHostElement** result) = 0;
    virtual HRESULT AddPageItem(IHostElement** PageItem) = 0;
    virtual HRESULT RemovePageItem(LONG* Index) = 0;
    virtual HRESULT DrawPage(IHostDocument** pDoc, IOruMapSeries** pOruMapSeries,
                             VARIANT_BOOL* bRefreshFlag) = 0;
    // The distinct values of a field under the page, as an automation collection of texts.
    virtual HRESULT IndexPage(IFeatureLayer** pIndexLayer, BSTR* sFieldName,
                              IAutomationCollection** result) = 0;
    virtual HRESULT put_FromStation(double* value) = 0;
    virtual HRESULT get_FromStation(double* result) = 0;
    virtual HRESULT put_ToStation(double* value) = 0;
    virtual HRESULT get_ToStation(double* result) = 0;

protected:
    ~IOruMapPage() = default;
};
