// The creatable class IOruMapPage: its interface's members do nothing (IndexPage gives
// nothing).
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/NullMembers.h"
#include "host/com/ComObject.h"

// Answers the whole page interface without holding any state: setters and actions ignore their
// arguments and return S_OK, and getters hand their out pointer to kolt::emptyValue. A value put
// here is therefore not read back; a client that needs a working page creates OruMapPage instead.
class IOruMapPageClass final
    : public host::com::ComObject<KoltModule,
                                  host::com::DispatchImpl<IOruMapPageClass, IOruMapPage, true>> {
public:
    static const auto& dispatchTable() {
        // The rows come from the same template that serves any class implementing IOruMapPage, so
        // names and member ids have one source. Both locals are static and built once; rows has to
        // stand first because table is constructed from it.
        static const auto rows = kolt::dispatch::page<IOruMapPageClass>();
        static const host::com::DispatchTable<IOruMapPageClass> table{rows};
        return table;
    }

    HRESULT put_routeLine(IHostPolyline**) override { return S_OK; }
    HRESULT get_PageName(BSTR* result) override { return kolt::emptyValue(result); }
    HRESULT put_PageName(BSTR*) override { return S_OK; }
    HRESULT get_PageNumber(LONG* result) override { return kolt::emptyValue(result); }
    HRESULT put_PageNumber(LONG*) override { return S_OK; }
    HRESULT get_PageRotation(double* result) override { return kolt::emptyValue(result); }
    HRESULT put_PageRotation(double*) override { return S_OK; }
    HRESULT get_PageScale(double* result) override { return kolt::emptyValue(result); }
    HRESULT put_PageScale(double*) override { return S_OK; }
    // Gives the empty value even after a putref_PageShape that returned S_OK, since that call
    // keeps nothing.
    HRESULT get_PageShape(IHostPolygon** result) override { return kolt::emptyValue(result); }
    HRESULT putref_PageShape(IHostPolygon**) override { return S_OK; }
    HRESULT get_LastOutputted(DATE* result) override { return kolt::emptyValue(result); }
    HRESULT put_LastOutputted(DATE*) override { return S_OK; }
    HRESULT get_EnablePage(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT put_EnablePage(VARIANT_BOOL*) override { return S_OK; }
    HRESULT get_PageItemCount(LONG* result) override { return kolt::emptyValue(result); }
    // The index is not read, so an index in range and one out of range get the same answer.
    HRESULT get_PageItem(LONG*, IHostElement** result) override { return kolt::emptyValue(result); }
    HRESULT AddPageItem(IHostElement**) override { return S_OK; }
    HRESULT RemovePageItem(LONG*) override { return S_OK; }
    HRESULT DrawPage(IHostDocument**, IOruMapSeries**, VARIANT_BOOL*) override { return S_OK; }
    // Neither the layer nor the field name is looked at, so the call costs no search, and result
    // gets the empty value rather than a collection.
    HRESULT IndexPage(IFeatureLayer**, BSTR*, IAutomationCollection** result) override {
        return kolt::emptyValue(result);
    }
    HRESULT put_FromStation(double*) override { return S_OK; }
    HRESULT get_FromStation(double* result) override { return kolt::emptyValue(result); }
    HRESULT put_ToStation(double*) override { return S_OK; }
    HRESULT get_ToStation(double* result) override { return kolt::emptyValue(result); }
};
