/*
 * Builds, copies, moves and converts the one VARIANT a Variant owns. Most constructors delegate to
 * the default one, so the value is a valid VT_EMPTY before a type tag and its union member are
 * set. Copies go through VariantCopy, while moves take the raw bits and reset the source to
 * VT_EMPTY, so a string, array or reference never has two owners. The scalar, text and object
 * readers share changeType, which converts into a temporary and turns a failing HRESULT into a
 * host::Error.
 */
#include "host/com/Variant.h"

#include "host/com/VariantInternal.h"

#include <cstring>

namespace host::com {

namespace {
using detail::dereference;
[[noreturn]] void fail(HRESULT hr) {
    throw host::Error(hr, "", describeHresult(hr));
}
} // namespace

Variant::Variant(bool b) : Variant() {
    v_.vt = VT_BOOL;
    v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
Variant::Variant(std::int16_t i) : Variant() {
    v_.vt = VT_I2;
    v_.iVal = i;
}
Variant::Variant(std::int32_t i) : Variant() {
    v_.vt = VT_I4;
    v_.lVal = i;
}
Variant::Variant(float f) : Variant() {
    v_.vt = VT_R4;
    v_.fltVal = f;
}
Variant::Variant(double d) : Variant() {
    v_.vt = VT_R8;
    v_.dblVal = d;
}
Variant::Variant(std::string_view text) : Variant() {
    // The string is allocated before the tag is set: if allocBstr throws, the destructor still
    // runs, finds VT_EMPTY and frees nothing.
    v_.bstrVal = allocBstr(text);
    v_.vt = VT_BSTR;
}
Variant::Variant(const Bstr& text) : Variant() {
    v_.bstrVal = text.copy();
    v_.vt = VT_BSTR;
}
Variant::Variant(IUnknown* p) : Variant() {
    v_.vt = VT_UNKNOWN;
    v_.punkVal = p;
    // A null pointer keeps its object type, so isObject() holds and isEmpty() does not.
    if (p)
        p->AddRef();
}
Variant::Variant(IDispatch* p) : Variant() {
    v_.vt = VT_DISPATCH;
    v_.pdispVal = p;
    if (p)
        p->AddRef();
}
Variant::Variant(const VARIANT& v) : Variant() {
    HRESULT hr = VariantCopy(&v_, &v);
    if (FAILED(hr))
        fail(hr);
}

Variant Variant::date(DATE d) {
    Variant r;
    r.v_.vt = VT_DATE;
    r.v_.date = d;
    return r;
}
Variant Variant::null() {
    Variant r;
    r.v_.vt = VT_NULL;
    return r;
}
Variant Variant::nothing() {
    Variant r;
    r.v_.vt = VT_DISPATCH;
    r.v_.pdispVal = nullptr;
    return r;
}
Variant Variant::missing() {
    Variant r;
    r.v_.vt = VT_ERROR;
    r.v_.scode = DISP_E_PARAMNOTFOUND;
    return r;
}
Variant Variant::bytes(std::span<const std::uint8_t> data) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, ULONG(data.size()));
    if (!sa)
        fail(E_OUTOFMEMORY);
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!data.empty())
        std::memcpy(sa->pvData, data.data(), data.size());
    Variant r;
    r.v_.vt = VT_ARRAY | VT_UI1;
    r.v_.parray = sa;
    return r;
}
Variant Variant::attach(VARIANT& v) {
    Variant r;
    r.v_ = v;
    VariantInit(&v);
    return r;
}

Variant::Variant(const Variant& o) : Variant() {
    HRESULT hr = VariantCopy(&v_, &o.v_);
    if (FAILED(hr))
        fail(hr);
}
Variant::Variant(Variant&& o) noexcept : v_(o.v_) {
    VariantInit(&o.v_);
}
Variant& Variant::operator=(const Variant& o) {
    // The copy is made before anything is released, so a failing copy leaves the old value intact.
    // After the swap the temporary clears it.
    if (this != &o)
        Variant(o).swapInto(*this);
    return *this;
}
Variant& Variant::operator=(Variant&& o) noexcept {
    if (this != &o) {
        VariantClear(&v_);
        v_ = o.v_;
        VariantInit(&o.v_);
    }
    return *this;
}
void Variant::swapInto(Variant& o) noexcept {
    std::swap(v_, o.v_);
}

VARIANT Variant::detach() {
    VARIANT r = v_;
    VariantInit(&v_);
    return r;
}

void Variant::copyTo(VARIANT* out) const {
    if (!out)
        fail(E_POINTER);
    // Initialised, not cleared, because the memory may hold garbage; a caller reusing a live
    // VARIANT must clear it first.
    VariantInit(out);
    HRESULT hr = VariantCopy(out, &v_);
    if (FAILED(hr))
        fail(hr);
}

Variant Variant::changeType(VARTYPE vt, USHORT flags) const {
    Variant r;
    HRESULT hr = VariantChangeType(&r.v_, &v_, flags, vt);
    if (FAILED(hr))
        fail(hr);
    return r;
}

std::int16_t Variant::toInt16() const {
    return changeType(VT_I2).v_.iVal;
}
std::int32_t Variant::toInt32() const {
    return changeType(VT_I4).v_.lVal;
}
double Variant::toDouble() const {
    return changeType(VT_R8).v_.dblVal;
}
bool Variant::toBool() const {
    return changeType(VT_BOOL).v_.boolVal != VARIANT_FALSE;
}
std::string Variant::toText() const {
    // The temporary owns the BSTR until the full expression ends, after toUtf8 has built its own
    // string.
    return toUtf8(changeType(VT_BSTR, VARIANT_ALPHABOOL).v_.bstrVal);
}
DATE Variant::toDate() const {
    return changeType(VT_DATE).v_.date;
}
ComPtr<IUnknown> Variant::toUnknown() const {
    return changeType(VT_UNKNOWN).v_.punkVal;
}
ComPtr<IDispatch> Variant::toDispatch() const {
    return changeType(VT_DISPATCH).v_.pdispVal;
}

std::vector<std::uint8_t> Variant::toBytes() const {
    VARIANT in;
    // Only a byte array is accepted, directly or through a pointer; nothing is converted. A null
    // array reads as no bytes.
    if (!dereference(v_, in) || in.vt != (VT_ARRAY | VT_UI1))
        fail(DISP_E_TYPEMISMATCH);
    if (!in.parray)
        return {};
    auto* p = static_cast<const std::uint8_t*>(in.parray->pvData);
    return std::vector<std::uint8_t>(p, p + in.parray->rgsabound[0].cElements);
}

Variant Variant::dereferenced() const {
    VARIANT in;
    if (!dereference(v_, in))
        fail(DISP_E_BADVARTYPE);
    // The dereferenced view owns nothing, so it has to be copied here, never attached.
    return Variant(in);
}

std::string Variant::typeName() const {
    return host::com::typeName(v_);
}

} // namespace host::com
