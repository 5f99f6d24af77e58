// What the book, series and page share when they write themselves into the host's variant
// stream and read themselves back: the persistence identifier, values converted by the
// automation rules, and the rule that a failing save shows its box once and then fails, so
// the host abandons the document save instead of keeping a truncated book.
#pragma once

#include "Kolt_Back_End/ErrorBox.h"
#include "host/carto/VariantStream.h"
#include "host/com/Bstr.h"
#include "host/com/Error.h"
#include "host/com/Runtime.h"
#include "host/com/Variant.h"

#include <string>
#include <string_view>

namespace kolt::persist {

using host::com::Variant;

// A new unique-identifier object holding the class's programmatic identifier.
inline HRESULT PersistenceId(const char* progId, IHostUid** out) noexcept {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return host::com::guard(progId, [&] {
        auto uid = host::com::create<IHostUid>(CLSID_HostUid);
        uid->setValue(progId);
        *out = uid.detach();
    });
}

inline Variant TextValue(const std::u16string& s) {
    return Variant(host::com::Bstr::fromUtf16(s));
}
inline Variant FlagValue(VARIANT_BOOL b) {
    return Variant(b != VARIANT_FALSE);
}
// Host objects and page items go out as VT_UNKNOWN, series and pages as VT_DISPATCH.
inline Variant UnknownValue(IUnknown* p) {
    return Variant(p);
}
inline Variant DispatchValue(IDispatch* p) {
    return Variant(p);
}

// The value as text, exactly as its UTF-16 characters (a Boolean reads "True" / "False").
inline std::u16string TextOf(const Variant& v) {
    Variant t = v.changeType(VT_BSTR, VARIANT_ALPHABOOL);
    BSTR b = t.raw().bstrVal;
    return b ? std::u16string(b, SysStringLen(b)) : std::u16string();
}
inline VARIANT_BOOL FlagOf(const Variant& v) {
    return v.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
}
// Nothing stays nothing; an object without interface I, or a value that is no object, is a
// type mismatch.
template <class I> host::ComPtr<I> ObjectOf(const Variant& v) {
    host::ComPtr<IUnknown> unknown = v.toUnknown();
    if (!unknown)
        return nullptr;
    host::ComPtr<I> p = unknown.template as<I>();
    if (!p)
        throw host::Error(DISP_E_TYPEMISMATCH, "", host::com::describeHresult(DISP_E_TYPEMISMATCH));
    return p;
}

// The error source of a save failure whose box has been shown: the procedure's own name.
inline bool IsReportedSaveFailure(std::string_view source) {
    return source.ends_with(" - IPersistVariant_Save");
}

// Call inside a catch block. Shows "<procedure> - <description>" unless an inner save
// already showed the failure, and returns it as a failing status with error info.
inline HRESULT SaveFailed(const char* procedure) noexcept {
    // No default source here: an error without one must not pass for one already shown.
    HRESULT hr = host::com::toHresult();
    try {
        host::com::ErrorInfo info = host::com::errorInfo();
        if (IsReportedSaveFailure(info.source))
            return hr;
        ShowErrorNoStep(procedure);
        host::com::setErrorInfo(hr, procedure, info.description);
    } catch (...) {
        // the failure is still returned, even when its box could not be shown
    }
    return hr;
}

} // namespace kolt::persist
