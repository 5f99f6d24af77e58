// Shared by the interface classes, whose members do nothing: every get gives the empty
// value of its type.
#pragma once

#include "host/com/ComBase.h"

namespace kolt {

// 0, 0.0, False, the empty text (null), the date 0, nothing.
template <class T> HRESULT emptyValue(T* out) {
    if (!out)
        return E_POINTER;
    *out = T{};
    return S_OK;
}

} // namespace kolt
