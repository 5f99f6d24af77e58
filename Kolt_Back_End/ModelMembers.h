// The plumbing every model accessor shares: values in and out through the slots'
// pointers, texts as automation strings, references shared (never copied), and the list
// rules (zero-based, out-of-range get gives nothing, out-of-range remove does nothing).
#pragma once

#include "host/com/ComPtr.h"

#include <new>
#include <string>
#include <vector>

namespace kolt {

// Runs f, which may allocate; nothing it throws leaves the slot.
template <class F> HRESULT attempt(F&& f) noexcept {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

template <class T> HRESULT valueOut(const T& v, T* out) {
    if (!out)
        return E_POINTER;
    *out = v;
    return S_OK;
}

template <class T> HRESULT valueIn(const T* in, T& v) {
    if (!in)
        return E_POINTER;
    v = *in;
    return S_OK;
}

// A new automation string the caller frees; the empty text goes out as null, which every
// reader takes as the empty text.
inline HRESULT textOut(const std::u16string& s, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (s.empty())
        return S_OK;
    *out = SysAllocStringLen(s.data(), UINT(s.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Copies the characters of b (null is the empty text; embedded zeros are kept).
inline std::u16string text(BSTR b) {
    return b ? std::u16string(b, SysStringLen(b)) : u"";
}

inline HRESULT textIn(const BSTR* in, std::u16string& s) {
    if (!in)
        return E_POINTER;
    return attempt([&] {
        s = text(*in);
        return S_OK;
    });
}

template <class I> HRESULT refOut(const host::ComPtr<I>& p, I** out) {
    if (!out)
        return E_POINTER;
    *out = host::ComPtr<I>(p).detach();
    return S_OK;
}

template <class I> HRESULT refIn(I* const* in, host::ComPtr<I>& p) {
    if (!in)
        return E_POINTER;
    p = *in;
    return S_OK;
}

template <class T> bool inList(const std::vector<T>& list, LONG index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// Appends any value, duplicates and nothing included.
template <class T> HRESULT append(std::vector<T>& list, T item) {
    return attempt([&] {
        list.push_back(std::move(item));
        return S_OK;
    });
}

// Later elements move down by one; nothing is renumbered.
template <class T> HRESULT removeAt(std::vector<T>& list, const LONG* index) {
    if (!index)
        return E_POINTER;
    if (inList(list, *index))
        list.erase(list.begin() + *index);
    return S_OK;
}

// The element at a zero-based index, or nothing outside the list.
template <class I>
HRESULT itemOut(const std::vector<host::ComPtr<I>>& list, const LONG* index, I** out) {
    if (!index || !out)
        return E_POINTER;
    *out = nullptr;
    return inList(list, *index) ? refOut(list[*index], out) : S_OK;
}

} // namespace kolt
