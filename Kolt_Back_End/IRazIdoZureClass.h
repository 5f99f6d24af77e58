// The creatable class IRazIdoZure: its interface's members do nothing.
#pragma once

#include "Kolt_Back_End/IRazIdoZure.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/NullMembers.h"
#include "host/com/ComObject.h"

// Holds no series: AddContent neither stores its argument nor takes a reference, so ContentCount
// stays 0 and the caller's object is unaffected.
class IRazIdoZureClass final
    : public host::com::ComObject<KoltModule,
                                  host::com::DispatchImpl<IRazIdoZureClass, IRazIdoZure, true>> {
public:
    static const auto& dispatchTable() {
        // book supplies ids 1 to 5 for this class; rows is initialised before table, which is
        // constructed from it.
        static const auto rows = kolt::dispatch::book<IRazIdoZureClass>();
        static const host::com::DispatchTable<IRazIdoZureClass> table{rows};
        return table;
    }

    HRESULT get_ContentCount(LONG* result) override { return kolt::emptyValue(result); }
    // With the count at 0 a loop over the content does not get here; a direct call gets null
    // whatever the index.
    HRESULT get_ContentItem(LONG*, IDispatch** result) override { return kolt::emptyValue(result); }
    HRESULT put_EnableBook(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_EnableBook(VARIANT_BOOL* result) override { return kolt::emptyValue(result); }
    HRESULT AddContent(IDispatch*) override { return S_OK; }
    HRESULT RemoveContent(LONG*) override { return S_OK; }
};
