// Shared by the interface classes, whose members do nothing: every get gives the empty
// value of its type and nothing is callable by name.
#pragma once

#include "host/com/DispatchTable.h"

namespace kolt {

// 0, 0.0, False, the empty text (null), the date 0, nothing.
template <class T> HRESULT emptyValue(T* out) {
    if (!out)
        return E_POINTER;
    *out = T{};
    return S_OK;
}

template <class T> const host::com::DispatchTable<T>& noMembers() {
    static const host::com::DispatchTable<T> table{std::span<const host::com::DispatchMember<T>>{}};
    return table;
}

} // namespace kolt
