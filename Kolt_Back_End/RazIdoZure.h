// The map book: the root of the model, an ordered list of series and one flag.
#pragma once

#include "Kolt_Back_End/IRazIdoZure.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/_RazIdoZure.h"
#include "host/com/ComObject.h"
#include "host/com/DispatchTable.h"
#include "host/com/Persist.h"

#include <vector>

// One object answers for its own default interface, for IRazIdoZure and for persistence. Both
// dispatch bases take this class as their parameter, and dispatchTable() supplies its members by
// name.
class RazIdoZure final : public host::com::ComObject<
                             KoltModule, host::com::DispatchImpl<RazIdoZure, _RazIdoZure, true>,
                             host::com::DispatchImpl<RazIdoZure, IRazIdoZure>, IPersistVariant> {
public:
    static const host::com::DispatchTable<RazIdoZure>& dispatchTable();

    // IRazIdoZure
    HRESULT get_ContentCount(LONG* result) override;
    HRESULT get_ContentItem(LONG* Index, IDispatch** result) override;
    HRESULT put_EnableBook(VARIANT_BOOL value) override;
    HRESULT get_EnableBook(VARIANT_BOOL* result) override;
    HRESULT AddContent(IDispatch* Content) override;
    HRESULT RemoveContent(LONG* Index) override;

    // IPersistVariant
    HRESULT get_ID(IHostUid** ppUid) override;
    HRESULT Load(IHostVariantStream* stream) override;
    HRESULT Save(IHostVariantStream* stream) override;

private:
    // In book order, which is also the order Save writes. Each entry holds a reference, so a
    // listed series stays alive until it is removed or the list is replaced.
    std::vector<host::ComPtr<IDispatch>> m_series;
    // Stored just as the caller passed it.
    VARIANT_BOOL m_bEnabled = VARIANT_FALSE;
};
