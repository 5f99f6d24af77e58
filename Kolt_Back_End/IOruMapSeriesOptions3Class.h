// The creatable class IOruMapSeriesOptions3: its interface's members do nothing.
#pragma once

#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/NullMembers.h"
#include "host/com/ComObject.h"

class IOruMapSeriesOptions3Class final
    : public host::com::ComObject<
          KoltModule,
          host::com::DispatchImpl<IOruMapSeriesOptions3Class, IOruMapSeriesOptions3, true>> {
public:
    static const auto& dispatchTable() { return kolt::noMembers<IOruMapSeriesOptions3Class>(); }

    HRESULT get_SelectTile(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT put_SelectTile(VARIANT_BOOL*) override { return S_OK; }
};
