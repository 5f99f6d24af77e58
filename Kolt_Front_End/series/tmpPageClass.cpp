/*
 * Implements one tile's record as a COM object whose properties can be reached in two ways:
 * directly through the _tmpPageClass interface, or by name and number through the dispatch table.
 * Both ways end in the same accessors, which pass the matching member to a shared in or out helper
 * and return its HRESULT.
 */
#include "Kolt_Front_End/series/tmpPageClass.h"

#include "Kolt_Back_End/ModelMembers.h"

namespace kolt {

// The table is built on the first call and then shared by all instances, since it holds member
// pointers and no object state.
const host::com::DispatchTable<tmpPageClass>& tmpPageClass::dispatchTable() {
    using D = host::com::Dispatch<tmpPageClass>;
    using I = _tmpPageClass;
    // Each row gives name, dispatch number, getter, put by value, put by reference and interface.
    // Callers may bind to the numbers, so a number must stay with its property. PageShape is an
    // object and therefore fills the by-reference column and leaves the by-value one null.
    static const host::com::DispatchMember<tmpPageClass> rows[] = {
        {"PageName", 1, D::get<&I::get_PageName, VT_BSTR>, D::put<&I::put_PageName, VT_BSTR>,
         nullptr, &I::iid},
        {"PageRotation", 2, D::get<&I::get_PageRotation, VT_R8>,
         D::put<&I::put_PageRotation, VT_R8>, nullptr, &I::iid},
        {"PageScale", 3, D::get<&I::get_PageScale, VT_R8>, D::put<&I::put_PageScale, VT_R8>,
         nullptr, &I::iid},
        {"PageShape", 4, D::get<&I::get_PageShape, VT_UNKNOWN>, nullptr,
         D::putRef<&I::putref_PageShape>, &I::iid},
        {"FromStation", 5, D::get<&I::get_FromStation, VT_R8>, D::put<&I::put_FromStation, VT_R8>,
         nullptr, &I::iid},
        {"ToStation", 6, D::get<&I::get_ToStation, VT_R8>, D::put<&I::put_ToStation, VT_R8>,
         nullptr, &I::iid},
    };
    static const host::com::DispatchTable<tmpPageClass> table{rows};
    return table;
}

HRESULT tmpPageClass::get_PageName(BSTR* result) {
    return textOut(m_sPageName, result);
}
// Setters also take an address: a caller puts the value in a variable of its own and passes a
// pointer to it.
HRESULT tmpPageClass::put_PageName(BSTR* value) {
    return textIn(value, m_sPageName);
}
HRESULT tmpPageClass::get_PageRotation(double* result) {
    return valueOut(m_dPageRotation, result);
}
HRESULT tmpPageClass::put_PageRotation(double* value) {
    return valueIn(value, m_dPageRotation);
}
HRESULT tmpPageClass::get_PageScale(double* result) {
    return valueOut(m_dPageScale, result);
}
HRESULT tmpPageClass::put_PageScale(double* value) {
    return valueIn(value, m_dPageScale);
}
HRESULT tmpPageClass::get_PageShape(IHostPolygon** result) {
    return refOut(m_pPageShape, result);
}
HRESULT tmpPageClass::putref_PageShape(IHostPolygon** value) {
    return refIn(value, m_pPageShape);
}
HRESULT tmpPageClass::put_FromStation(double* value) {
    return valueIn(value, m_dFromStation);
}
HRESULT tmpPageClass::get_FromStation(double* result) {
    return valueOut(m_dFromStation, result);
}
HRESULT tmpPageClass::put_ToStation(double* value) {
    return valueIn(value, m_dToStation);
}
HRESULT tmpPageClass::get_ToStation(double* result) {
    return valueOut(m_dToStation, result);
}

} // namespace kolt
