// The creatable class IOruMapSeries: its interface's members do nothing (CurrentPageNumber
// reads 0, not the -1 of a real series).
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/NullMembers.h"
#include "host/com/ComObject.h"

// Keeps no page list: AddPage accepts a page and drops it, so PageCount is still at its empty
// value afterwards.
class IOruMapSeriesClass final
    : public host::com::ComObject<
          KoltModule, host::com::DispatchImpl<IOruMapSeriesClass, IOruMapSeries, true>> {
public:
    static const auto& dispatchTable() {
        // series supplies the shared rows for this class; table is built from them, so rows has to
        // be initialised first.
        static const auto rows = kolt::dispatch::series<IOruMapSeriesClass>();
        static const host::com::DispatchTable<IOruMapSeriesClass> table{rows};
        return table;
    }

    HRESULT get_PageCount(LONG* result) override { return kolt::emptyValue(result); }
    HRESULT get_Page(LONG*, IOruMapPage** result) override { return kolt::emptyValue(result); }
    HRESULT put_EnableSeries(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_EnableSeries(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT AddPage(IOruMapPage**) override { return S_OK; }
    HRESULT RemovePage(LONG*) override { return S_OK; }
    HRESULT put_CurrentPageNumber(LONG) override { return S_OK; }
    // A caller that tests for -1 to learn whether a page has been viewed gets 0 here, which reads
    // as a page number.
    HRESULT get_CurrentPageNumber(LONG* result) override { return kolt::emptyValue(result); }
};
