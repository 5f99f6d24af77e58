// The creatable class IOruMapSeriesProps: its interface's members do nothing.
#pragma once

#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/NullMembers.h"
#include "host/com/ComObject.h"

// Describes a series source that cannot be filled: names, flags and numbers put here are dropped,
// and AddLayerToSuppress leaves SuppressLayerCount at 0. Reading the properties back gives empty
// texts, False and zeros, so the tile selection method reads as 0, all features.
class IOruMapSeriesPropsClass final
    : public host::com::ComObject<
          KoltModule, host::com::DispatchImpl<IOruMapSeriesPropsClass, IOruMapSeriesProps, true>> {
public:
    static const auto& dispatchTable() {
        // props gives the rows with ids 9 to 18; the table built from them is made on the first
        // call and shared by all objects of the class.
        static const auto rows = kolt::dispatch::props<IOruMapSeriesPropsClass>();
        static const host::com::DispatchTable<IOruMapSeriesPropsClass> table{rows};
        return table;
    }

    HRESULT get_DataFrameName(BSTR* result) override { return kolt::emptyValue(result); }
    HRESULT put_DataFrameName(BSTR*) override { return S_OK; }
    HRESULT get_IndexLayerName(BSTR* result) override { return kolt::emptyValue(result); }
    HRESULT put_IndexLayerName(BSTR*) override { return S_OK; }
    HRESULT get_IndexFieldName(BSTR* result) override { return kolt::emptyValue(result); }
    HRESULT put_IndexFieldName(BSTR*) override { return S_OK; }
    HRESULT put_SuppressLayers(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_SuppressLayers(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT get_SuppressLayerCount(LONG* result) override { return kolt::emptyValue(result); }
    // The index is ignored, so the answer is the one a real list gives for an index outside it.
    HRESULT get_SuppressLayer(LONG*, BSTR* result) override { return kolt::emptyValue(result); }
    // The text stays the caller's to free, as for any BSTR passed in by value.
    HRESULT AddLayerToSuppress(BSTR) override { return S_OK; }
    HRESULT RemoveLayerToSuppress(LONG*) override { return S_OK; }
    HRESULT get_TileSelectionMethod(LONG* result) override { return kolt::emptyValue(result); }
    HRESULT put_TileSelectionMethod(LONG*) override { return S_OK; }
    HRESULT get_StartNumber(LONG* result) override { return kolt::emptyValue(result); }
    HRESULT put_StartNumber(LONG*) override { return S_OK; }
};
