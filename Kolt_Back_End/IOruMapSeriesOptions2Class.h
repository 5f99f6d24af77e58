// The creatable class IOruMapSeriesOptions2: its interface's members do nothing.
#pragma once

#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/NullMembers.h"
#include "host/com/ComObject.h"

// Holds no clip mode: put_ClipData returns S_OK without storing, so writing 2 and reading back
// gives 0, which the interface defines as no clipping.
class IOruMapSeriesOptions2Class final
    : public host::com::ComObject<
          KoltModule,
          host::com::DispatchImpl<IOruMapSeriesOptions2Class, IOruMapSeriesOptions2, true>> {
public:
    static const auto& dispatchTable() {
        // options2 supplies a single row, ClipData as a Long with id 1; rows is built once, and
        // before table.
        static const auto rows = kolt::dispatch::options2<IOruMapSeriesOptions2Class>();
        static const host::com::DispatchTable<IOruMapSeriesOptions2Class> table{rows};
        return table;
    }

    HRESULT get_ClipData(LONG* result) override { return kolt::emptyValue(result); }
    HRESULT put_ClipData(LONG*) override { return S_OK; }
};
