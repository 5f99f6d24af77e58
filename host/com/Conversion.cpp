// The automation conversion rules: VariantChangeType and the type names.

#include "host/com/Variant.h"

#include "host/com/VariantInternal.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace host::com {

namespace detail {

// The value a VT_BYREF variant points at, as a plain (not owning) variant.
bool dereference(const VARIANT& in, VARIANT& out) {
    // Zeroing the whole value first matters because the copy further down may fill only part of
    // the union. It also means in and out must be different objects.
    out = VARIANT{};
    VARTYPE vt = in.vt & ~VT_BYREF;
    if (!(in.vt & VT_BYREF)) {
        out = in;
        return true;
    }
    if (!in.byref)
        return false;
    out.vt = vt;
    // Arrays are tested before the type switch-offs below because a by-reference array holds a
    // SAFEARRAY**; out borrows the array pointer and must not be cleared.
    if (vt & VT_ARRAY) {
        out.parray = *static_cast<SAFEARRAY**>(in.byref);
        return true;
    }
    // A referenced VARIANT may itself be a reference, so this recurses until it reaches a plain
    // value or fails on a null pointer.
    if (vt == VT_VARIANT)
        return dereference(*static_cast<VARIANT*>(in.byref), out);
    std::size_t n = elementSize(vt);
    if (!n)
        return false;
    // The union's members share one address, so copying n bytes here fills whichever member vt
    // names. For a string only the pointer is copied, so the text still belongs to the source.
    std::memcpy(&out.llVal, in.byref, n);
    return true;
}

} // namespace detail

namespace {

using detail::dereference;
using detail::elementSize;
using detail::kMaxDate;
using detail::kMinDate;
using detail::lowered;
using detail::readNumber;
using detail::trim;

bool isObject(VARTYPE vt) {
    return vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

// Numeric reading of a scalar source; false when it has no number.
bool numberOf(const VARIANT& v, double& x, bool& integral) {
    integral = true;
    switch (v.vt) {
    case VT_EMPTY:
        x = 0;
        return true;
    case VT_BOOL:
        // True counts as -1, so converting it to VT_I2 gives -1, while VT_UI1 reports overflow
        // because -1 is below 0.
        x = v.boolVal ? -1 : 0;
        return true;
    case VT_I1:
        // bVal is unsigned, so the cast restores the sign: 0xFF reads as -1, not 255.
        x = static_cast<std::int8_t>(v.bVal);
        return true;
    case VT_UI1:
        x = v.bVal;
        return true;
    case VT_I2:
        x = v.iVal;
        return true;
    case VT_UI2:
        x = static_cast<std::uint16_t>(v.iVal);
        return true;
    case VT_I4:
    case VT_INT:
        x = v.lVal;
        return true;
    case VT_UI4:
    case VT_UINT:
        x = static_cast<std::uint32_t>(v.lVal);
        return true;
    case VT_I8:
        // A double holds integers exactly only up to 2^53, which is why coerce formats 64-bit
        // integers as text from llVal and not from x.
        x = double(v.llVal);
        return true;
    case VT_UI8:
        x = double(static_cast<std::uint64_t>(v.llVal));
        return true;
    case VT_CY:
        // Currency is stored in ten-thousandths: 12345 reads as 1.2345.
        x = double(v.llVal) / 10000.0;
        integral = false;
        return true;
    case VT_R4:
        x = v.fltVal;
        integral = false;
        return true;
    case VT_R8:
        x = v.dblVal;
        integral = false;
        return true;
    case VT_DATE:
        x = v.date;
        integral = false;
        return true;
    default:
        return false;
    }
}

HRESULT toInteger(double x, double lo, double hi, double& out) {
    // NaN compares false with both bounds, so without this test it would pass the range check and
    // reach an integer cast.
    if (std::isnan(x))
        return DISP_E_OVERFLOW;
    // Rounding comes before the range check: for a byte, 255.4 becomes 255 and fits, while 255.5
    // becomes 256 and overflows. 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(x); // the default rounding mode: half to even
    if (r < lo || r > hi)
        return DISP_E_OVERFLOW;
    out = r;
    return S_OK;
}

HRESULT coerce(VARIANT& out, const VARIANT& inRef, USHORT flags, VARTYPE vt, int depth);

// An object's value: its default property (DISPID_VALUE), unless the caller said not to ask.
HRESULT valueOf(const VARIANT& in, USHORT flags, VARIANT& value) {
    if ((flags & VARIANT_NOVALUEPROP) || !in.punkVal)
        return DISP_E_TYPEMISMATCH;
    ComPtr<IDispatch> disp;
    if (in.vt == VT_DISPATCH)
        disp = in.pdispVal;
    else if (FAILED(in.punkVal->QueryInterface(IDispatch::iid, disp.putVoid())))
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Invoke may overwrite its result without clearing it, so the variant has to start empty.
    VariantInit(&value);
    HRESULT hr = disp->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr);
    // Whatever error the object reports, the caller sees a type mismatch.
    if (FAILED(hr)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT coerce(VARIANT& out, const VARIANT& inRef, USHORT flags, VARTYPE vt, int depth) {
    VariantInit(&out);
    VARIANT in;
    if (!dereference(inRef, in))
        return DISP_E_BADVARTYPE;
    if (in.vt == vt)
        return VariantCopy(&out, &in);
    if ((vt & VT_ARRAY) || (in.vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;

    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (in.vt == VT_EMPTY) {
            out.vt = vt;
            out.punkVal = nullptr;
            return S_OK;
        }
        if (!isObject(in.vt))
            return DISP_E_TYPEMISMATCH;
        out.vt = vt;
        if (!in.punkVal) {
            out.punkVal = nullptr;
            return S_OK;
        }
        return in.punkVal->QueryInterface(vt == VT_DISPATCH ? IDispatch::iid : IUnknown::iid,
                                          reinterpret_cast<void**>(&out.punkVal));
    }
    if (isObject(in.vt)) {
        if (depth > 4)
            return DISP_E_TYPEMISMATCH;
        VARIANT value;
        HRESULT hr = valueOf(in, flags, value);
        if (FAILED(hr))
            return hr;
        hr = coerce(out, value, flags, vt, depth + 1);
        VariantClear(&value);
        return hr;
    }
    if (in.vt == VT_NULL || in.vt == VT_ERROR || vt == VT_EMPTY || vt == VT_NULL || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;

    // Text sources are read in the fixed format; everything else has a number.
    double x = 0;
    bool integral = true;
    std::string text;
    bool fromText = in.vt == VT_BSTR;
    if (fromText) {
        text = toUtf8(in.bstrVal);
    } else if (!numberOf(in, x, integral)) {
        return DISP_E_BADVARTYPE;
    }

    switch (vt) {
    case VT_BSTR: {
        std::string s;
        if (in.vt == VT_EMPTY)
            s = "";
        else if (in.vt == VT_BOOL)
            s = (flags & VARIANT_ALPHABOOL) ? (in.boolVal ? "True" : "False")
                                            : (in.boolVal ? "-1" : "0");
        else if (in.vt == VT_DATE && !(in.date >= kMinDate && in.date <= kMaxDate))
            return DISP_E_OVERFLOW;
        else if (in.vt == VT_DATE)
            s = formatDateGeneral(in.date);
        else if (in.vt == VT_R4)
            s = formatSingle(in.fltVal);
        else if (in.vt == VT_I8)
            s = std::to_string(in.llVal);
        else if (in.vt == VT_UI8)
            s = std::to_string(static_cast<std::uint64_t>(in.llVal));
        else
            s = formatNumber(x);
        out.vt = VT_BSTR;
        out.bstrVal = allocBstr(s);
        return S_OK;
    }
    case VT_BOOL: {
        if (fromText) {
            std::string t = lowered(trim(text));
            if (t == "true" || t == "#true#")
                x = 1;
            else if (t == "false" || t == "#false#")
                x = 0;
            else if (auto n = readNumber(text))
                x = *n;
            else
                return DISP_E_TYPEMISMATCH;
        }
        out.vt = VT_BOOL;
        out.boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    case VT_DATE: {
        if (fromText) {
            auto d = tryParseDate(text);
            if (!d)
                return DISP_E_TYPEMISMATCH;
            x = *d;
        }
        if (!(x >= kMinDate && x <= kMaxDate))
            return DISP_E_OVERFLOW;
        out.vt = VT_DATE;
        out.date = x;
        return S_OK;
    }
    default:
        break;
    }

    if (fromText) {
        auto n = readNumber(text);
        if (!n)
            return DISP_E_TYPEMISMATCH;
        x = *n;
        if (std::isinf(x))
            return DISP_E_OVERFLOW;
    }
    double r;
    HRESULT hr;
    switch (vt) {
    case VT_UI1:
        if (FAILED(hr = toInteger(x, 0, 255, r)))
            return hr;
        out.vt = VT_UI1;
        out.bVal = BYTE(r);
        return S_OK;
    case VT_I2:
        if (FAILED(hr = toInteger(x, -32768, 32767, r)))
            return hr;
        out.vt = VT_I2;
        out.iVal = SHORT(r);
        return S_OK;
    case VT_I4:
    case VT_INT:
        if (FAILED(hr = toInteger(x, -2147483648.0, 2147483647.0, r)))
            return hr;
        out.vt = vt;
        out.lVal = LONG(r);
        return S_OK;
    case VT_R4:
        if (std::isfinite(x) && std::fabs(x) > FLT_MAX)
            return DISP_E_OVERFLOW;
        out.vt = VT_R4;
        out.fltVal = float(x);
        return S_OK;
    case VT_R8:
        out.vt = VT_R8;
        out.dblVal = x;
        return S_OK;
    case VT_CY:
        if (!(std::fabs(x) < 922337203685477.0))
            return DISP_E_OVERFLOW;
        out.vt = VT_CY;
        out.llVal = std::llrint(x * 10000.0);
        return S_OK;
    default:
        return DISP_E_BADVARTYPE;
    }
}

} // namespace

std::string typeName(const VARIANT& v) {
    VARIANT in;
    if (!dereference(v, in))
        return "Unknown";
    VARTYPE base = in.vt & VT_TYPEMASK;
    bool array = in.vt & VT_ARRAY;
    // The element type recorded in the array itself takes precedence over the one in vt.
    if (array && in.parray) {
        VARTYPE elem;
        if (SUCCEEDED(SafeArrayGetVartype(in.parray, &elem)))
            base = elem;
    }
    std::string name;
    switch (base) {
    case VT_EMPTY:
        name = "Empty";
        break;
    case VT_NULL:
        name = "Null";
        break;
    case VT_I2:
        name = "Integer";
        break;
    case VT_I4:
        name = "Long";
        break;
    case VT_R4:
        name = "Single";
        break;
    case VT_R8:
        name = "Double";
        break;
    case VT_CY:
        name = "Currency";
        break;
    case VT_DATE:
        name = "Date";
        break;
    case VT_BSTR:
        name = "String";
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // The array test must come first, since for an array the union holds parray and not an
        // object pointer.
        name = array || in.punkVal ? "Object" : "Nothing";
        break;
    case VT_ERROR:
        name = "Error";
        break;
    case VT_BOOL:
        name = "Boolean";
        break;
    case VT_VARIANT:
        name = "Variant";
        break;
    case VT_DECIMAL:
        name = "Decimal";
        break;
    case VT_UI1:
        name = "Byte";
        break;
    case VT_I8:
        name = "LongLong";
        break;
    default:
        name = "Unknown";
        break;
    }
    return array ? name + "()" : name;
}

} // namespace host::com

// Converts into a local result and replaces dest only on success, so a failed call leaves dest as
// it was.
extern "C" HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    if (!dest || !src)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr;
    // No exception may cross the C interface; whichever one is thrown is reported as
    // E_OUTOFMEMORY.
    try {
        hr = host::com::coerce(result, *src, flags, vt, 0);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The result owns its own copies, so dest may be src.
    VariantClear(dest);
    *dest = result;
    // The plain assignment handed the result's string or reference to dest, so clearing result
    // here would release it twice.
    return S_OK;
}
