#include "Kolt_Back_End/RazIdoZure.h"

#include "Kolt_Back_End/ModelMembers.h"

using namespace kolt;

const host::com::DispatchTable<RazIdoZure>& RazIdoZure::dispatchTable() {
    using D = host::com::Dispatch<RazIdoZure>;
    using I = IRazIdoZure;
    static const host::com::DispatchMember<RazIdoZure> rows[] = {
        {"ContentCount", 1, D::get<&I::get_ContentCount, VT_I4>, nullptr, nullptr, &I::iid},
        {"ContentItem", 2, D::call<&I::get_ContentItem, VT_DISPATCH, VT_I4>, nullptr, nullptr,
         &I::iid},
        {"EnableBook", 3, D::get<&I::get_EnableBook, VT_BOOL>, D::put<&I::put_EnableBook, VT_BOOL>,
         nullptr, &I::iid},
        {"AddContent", 4, D::call<&I::AddContent, VT_EMPTY, VT_DISPATCH>, nullptr, nullptr,
         &I::iid},
        {"RemoveContent", 5, D::call<&I::RemoveContent, VT_EMPTY, VT_I4>, nullptr, nullptr,
         &I::iid},
    };
    static const host::com::DispatchTable<RazIdoZure> table{rows};
    return table;
}

HRESULT RazIdoZure::get_ContentCount(LONG* result) {
    return valueOut(LONG(m_series.size()), result);
}

HRESULT RazIdoZure::get_ContentItem(LONG* Index, IDispatch** result) {
    return itemOut(m_series, Index, result);
}

HRESULT RazIdoZure::put_EnableBook(VARIANT_BOOL value) {
    m_bEnabled = value;
    return S_OK;
}

HRESULT RazIdoZure::get_EnableBook(VARIANT_BOOL* result) {
    return valueOut(m_bEnabled, result);
}

// The book does not check that the object is a series.
HRESULT RazIdoZure::AddContent(IDispatch* Content) {
    return append(m_series, host::ComPtr<IDispatch>(Content));
}

HRESULT RazIdoZure::RemoveContent(LONG* Index) {
    return removeAt(m_series, Index);
}

HRESULT RazIdoZure::get_ID(IHostUid** ppUid) {
    if (ppUid)
        *ppUid = nullptr;
    return E_NOTIMPL;
}

HRESULT RazIdoZure::Load(IHostVariantStream*) {
    return E_NOTIMPL;
}

HRESULT RazIdoZure::Save(IHostVariantStream*) {
    return E_NOTIMPL;
}
