// The creatable class IOruMapSeriesOptions3: its interface's members do nothing.
#pragma once

#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/NullMembers.h"
#include "host/com/ComObject.h"

// Holds no flag: put_SelectTile with VARIANT_TRUE succeeds, yet the next get_SelectTile gives the
// empty Boolean, VARIANT_FALSE.
class IOruMapSeriesOptions3Class final
    : public host::com::ComObject<
          KoltModule,
          host::com::DispatchImpl<IOruMapSeriesOptions3Class, IOruMapSeriesOptions3, true>> {
public:
    static const auto& dispatchTable() {
        // The single row is SelectTile under id 29, the number after the last id of the options
        // rows, so the two sets do not collide in one table.
        static const auto rows = kolt::dispatch::options3<IOruMapSeriesOptions3Class>();
        static const host::com::DispatchTable<IOruMapSeriesOptions3Class> table{rows};
        return table;
    }

    HRESULT get_SelectTile(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT put_SelectTile(VARIANT_BOOL*) override { return S_OK; }
};
