// The creatable class IOruMapSeriesOptions: its interface's members do nothing.
#pragma once

#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/NullMembers.h"
#include "host/com/ComObject.h"

// Accepts a full set of drawing options and keeps none of them. Each getter gives the empty value
// of its type whatever was put before, so the object reads as extent type 0, margin 0 and no label
// symbol. Nothing checks the arguments: an extent type outside 0 to 2 also returns S_OK.
class IOruMapSeriesOptionsClass final
    : public host::com::ComObject<KoltModule, host::com::DispatchImpl<IOruMapSeriesOptionsClass,
                                                                      IOruMapSeriesOptions, true>> {
public:
    static const auto& dispatchTable() {
        // The ten rows carry the ids 19 to 28; rows precedes table because the table is
        // constructed from it.
        static const auto rows = kolt::dispatch::options<IOruMapSeriesOptionsClass>();
        static const host::com::DispatchTable<IOruMapSeriesOptionsClass> table{rows};
        return table;
    }

    HRESULT get_ExtentType(LONG* result) override { return kolt::emptyValue(result); }
    HRESULT put_ExtentType(LONG*) override { return S_OK; }
    HRESULT get_Margin(double* result) override { return kolt::emptyValue(result); }
    HRESULT put_Margin(double*) override { return S_OK; }
    HRESULT get_MarginType(BSTR* result) override { return kolt::emptyValue(result); }
    HRESULT put_MarginType(BSTR*) override { return S_OK; }
    // A scale of 0 is what comes back here, so a caller has to test it before dividing by it.
    HRESULT get_FixedScale(double* result) override { return kolt::emptyValue(result); }
    HRESULT put_FixedScale(double*) override { return S_OK; }
    HRESULT get_DataDrivenField(BSTR* result) override { return kolt::emptyValue(result); }
    HRESULT put_DataDrivenField(BSTR*) override { return S_OK; }
    HRESULT get_RotateFrame(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT put_RotateFrame(VARIANT_BOOL*) override { return S_OK; }
    HRESULT get_RotationField(BSTR* result) override { return kolt::emptyValue(result); }
    HRESULT put_RotationField(BSTR*) override { return S_OK; }
    // This is the Boolean flag; the three-valued mode of the same name is answered by
    // IOruMapSeriesOptions2Class.
    HRESULT get_ClipData(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT put_ClipData(VARIANT_BOOL*) override { return S_OK; }
    HRESULT get_LabelNeighbors(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT put_LabelNeighbors(VARIANT_BOOL*) override { return S_OK; }
    HRESULT get_LabelSymbol(IHostSymbol** result) override { return kolt::emptyValue(result); }
    // No reference to the symbol is taken, so the caller's ownership is unchanged.
    HRESULT putref_LabelSymbol(IHostSymbol**) override { return S_OK; }
};
