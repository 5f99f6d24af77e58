// Where a series comes from: detail data frame, index layer and field, suppressing
// layers, tile selection and first page number. Dual interface; slot order is binding.
#pragma once

#include "host/com/ComBase.h"

struct IOruMapSeriesProps : IDispatch {
    PV_IID("{D6F33B40-E66C-4F13-82A4-B1A554F7BCFB}");
    using Base = IDispatch;
    virtual HRESULT get_DataFrameName(BSTR* result) = 0;
    virtual HRESULT put_DataFrameName(BSTR* value) = 0;
    virtual HRESULT get_IndexLayerName(BSTR* result) = 0;
    virtual HRESULT put_IndexLayerName(BSTR* value) = 0;
    virtual HRESULT get_IndexFieldName(BSTR* result) = 0;
    virtual HRESULT put_IndexFieldName(BSTR* value) = 0;
    virtual HRESULT put_SuppressLayers(VARIANT_BOOL value) = 0;
    virtual HRESULT get_SuppressLayers(VARIANT_BOOL* result) = 0;
    virtual HRESULT get_SuppressLayerCount(LONG* result) = 0;
    // The layer name at a zero-based index; the empty text outside the list.
    virtual HRESULT get_SuppressLayer(LONG* Index, BSTR* result) = 0;
    virtual HRESULT AddLayerToSuppress(BSTR LayerName) = 0;
    virtual HRESULT RemoveLayerToSuppress(LONG* Index) = 0;
    // 0 all features, 1 the selected ones, 2 those in the visible extent.
    virtual HRESULT get_TileSelectionMethod(LONG* result) = 0;
    virtual HRESULT put_TileSelectionMethod(LONG* value) = 0;
    // Number of the page at index 0.
    virtual HRESULT get_StartNumber(LONG* result) = 0;
    virtual HRESULT put_StartNumber(LONG* value) = 0;

protected:
    ~IOruMapSeriesProps() = default;
};
