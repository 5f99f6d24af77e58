#include "Kolt_Back_End/OruMapPage.h"

#include "Kolt_Back_End/ModelMembers.h"

using namespace kolt;

const host::com::DispatchTable<OruMapPage>& OruMapPage::dispatchTable() {
    using D = host::com::Dispatch<OruMapPage>;
    using P = IOruMapPage;
    static const host::com::DispatchMember<OruMapPage> rows[] = {
        {"routeLine", 1, nullptr, nullptr, D::putRef<&P::put_routeLine>, &P::iid},
        {"PageName", 2, D::get<&P::get_PageName, VT_BSTR>, D::put<&P::put_PageName, VT_BSTR>,
         nullptr, &P::iid},
        {"PageNumber", 3, D::get<&P::get_PageNumber, VT_I4>, D::put<&P::put_PageNumber, VT_I4>,
         nullptr, &P::iid},
        {"PageRotation", 4, D::get<&P::get_PageRotation, VT_R8>,
         D::put<&P::put_PageRotation, VT_R8>, nullptr, &P::iid},
        {"PageScale", 5, D::get<&P::get_PageScale, VT_R8>, D::put<&P::put_PageScale, VT_R8>,
         nullptr, &P::iid},
        {"PageShape", 6, D::get<&P::get_PageShape, VT_UNKNOWN>, nullptr,
         D::putRef<&P::putref_PageShape>, &P::iid},
        {"LastOutputted", 7, D::get<&P::get_LastOutputted, VT_DATE>,
         D::put<&P::put_LastOutputted, VT_DATE>, nullptr, &P::iid},
        {"EnablePage", 8, D::get<&P::get_EnablePage, VT_BOOL>, D::put<&P::put_EnablePage, VT_BOOL>,
         nullptr, &P::iid},
        {"PageItemCount", 9, D::get<&P::get_PageItemCount, VT_I4>, nullptr, nullptr, &P::iid},
        {"PageItem", 10, D::call<&P::get_PageItem, VT_UNKNOWN, VT_I4>, nullptr, nullptr, &P::iid},
        {"AddPageItem", 11, D::call<&P::AddPageItem, VT_EMPTY, VT_UNKNOWN>, nullptr, nullptr,
         &P::iid},
        {"RemovePageItem", 12, D::call<&P::RemovePageItem, VT_EMPTY, VT_I4>, nullptr, nullptr,
         &P::iid},
        {"FromStation", 13, D::get<&P::get_FromStation, VT_R8>, D::put<&P::put_FromStation, VT_R8>,
         nullptr, &P::iid},
        {"ToStation", 14, D::get<&P::get_ToStation, VT_R8>, D::put<&P::put_ToStation, VT_R8>,
         nullptr, &P::iid},
    };
    static const host::com::DispatchTable<OruMapPage> table{rows};
    return table;
}

// ---- IOruMapPage values ----------------------------------------------------------------
HRESULT OruMapPage::put_routeLine(IHostPolyline** value) {
    return refIn(value, m_pRouteLine);
}
HRESULT OruMapPage::get_PageName(BSTR* result) {
    return textOut(m_sPageName, result);
}
HRESULT OruMapPage::put_PageName(BSTR* value) {
    return textIn(value, m_sPageName);
}
HRESULT OruMapPage::get_PageNumber(LONG* result) {
    return valueOut(m_lPageNumber, result);
}
HRESULT OruMapPage::put_PageNumber(LONG* value) {
    return valueIn(value, m_lPageNumber);
}
HRESULT OruMapPage::get_PageRotation(double* result) {
    return valueOut(m_dRotation, result);
}
HRESULT OruMapPage::put_PageRotation(double* value) {
    return valueIn(value, m_dRotation);
}
HRESULT OruMapPage::get_PageScale(double* result) {
    return valueOut(m_dScale, result);
}
HRESULT OruMapPage::put_PageScale(double* value) {
    return valueIn(value, m_dScale);
}
HRESULT OruMapPage::get_PageShape(IHostPolygon** result) {
    return refOut(m_pShape, result);
}
HRESULT OruMapPage::putref_PageShape(IHostPolygon** value) {
    return refIn(value, m_pShape);
}
HRESULT OruMapPage::get_LastOutputted(DATE* result) {
    return valueOut(m_dLastOutput, result);
}
HRESULT OruMapPage::put_LastOutputted(DATE* value) {
    return valueIn(value, m_dLastOutput);
}
HRESULT OruMapPage::get_EnablePage(VARIANT_BOOL* result) {
    return valueOut(m_bEnabled, result);
}
HRESULT OruMapPage::put_EnablePage(VARIANT_BOOL* value) {
    return valueIn(value, m_bEnabled);
}
HRESULT OruMapPage::put_FromStation(double* value) {
    return valueIn(value, m_dFromStation);
}
HRESULT OruMapPage::get_FromStation(double* result) {
    return valueOut(m_dFromStation, result);
}
HRESULT OruMapPage::put_ToStation(double* value) {
    return valueIn(value, m_dToStation);
}
HRESULT OruMapPage::get_ToStation(double* result) {
    return valueOut(m_dToStation, result);
}

// ---- page items ------------------------------------------------------------------------
HRESULT OruMapPage::get_PageItemCount(LONG* result) {
    return valueOut(LONG(m_pageItems.size()), result);
}
HRESULT OruMapPage::get_PageItem(LONG* Index, IHostElement** result) {
    return itemOut(m_pageItems, Index, result);
}
HRESULT OruMapPage::AddPageItem(IHostElement** PageItem) {
    if (!PageItem)
        return E_POINTER;
    return append(m_pageItems, host::ComPtr<IHostElement>(*PageItem));
}
HRESULT OruMapPage::RemovePageItem(LONG* Index) {
    return removeAt(m_pageItems, Index);
}

// DrawPage and FindDataFrame: PageDrawing.cpp; LabelAdjacent: NeighbourLabels.cpp;
// IndexPage: PageIndex.cpp.

// ---- IPersistVariant -------------------------------------------------------------------
HRESULT OruMapPage::get_ID(IHostUid** ppUid) {
    if (ppUid)
        *ppUid = nullptr;
    return E_NOTIMPL;
}
HRESULT OruMapPage::Load(IHostVariantStream*) {
    return E_NOTIMPL;
}
HRESULT OruMapPage::Save(IHostVariantStream*) {
    return E_NOTIMPL;
}
