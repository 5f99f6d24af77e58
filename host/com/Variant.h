// VARIANT values with the automation conversion rules. The fixed-format number and date texts
// they convert through are in TextFormat.h.
#pragma once

#include "host/com/Bstr.h"
#include "host/com/ComPtr.h"
#include "host/com/Error.h"
#include "host/com/TextFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::com {

// Owns one VARIANT: clears it on destruction, copies it deeply.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    Variant(bool b);
    Variant(std::int16_t i);
    Variant(std::int32_t i);
    Variant(float f);
    Variant(double d);
    Variant(std::string_view text);
    Variant(const std::string& text) : Variant(std::string_view(text)) {}
    Variant(const char* text) : Variant(std::string_view(text ? text : "")) {}
    Variant(const Bstr& text);
    Variant(std::nullptr_t) : Variant(nothing()) {}
    Variant(IUnknown* p);
    Variant(IDispatch* p);
    template <class T> Variant(const ComPtr<T>& p) : Variant(objectPointer(p.get())) {}
    // Copies v (deeply).
    explicit Variant(const VARIANT& v);

    static Variant date(DATE d);
    static Variant null();
    static Variant nothing(); // a null object reference
    // An omitted optional argument (VT_ERROR with DISP_E_PARAMNOTFOUND).
    static Variant missing();
    static Variant bytes(std::span<const std::uint8_t> data);
    // Takes over v, leaving it VT_EMPTY.
    static Variant attach(VARIANT& v);

    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant() { VariantClear(&v_); }

    // Gives up the value (for an out-parameter); this becomes VT_EMPTY.
    VARIANT detach();
    // Copies the value into an out-parameter the caller owns (uninitialised memory is fine).
    void copyTo(VARIANT* out) const;
    void clear() { VariantClear(&v_); }

    // A copy of the value a VT_BYREF variant points at (of this value when it is none).
    Variant dereferenced() const;

    VARTYPE vt() const { return v_.vt; }
    VARIANT& raw() { return v_; }
    const VARIANT& raw() const { return v_; }
    // Clears the value and hands out the VARIANT for an out-parameter.
    VARIANT* put() {
        VariantClear(&v_);
        return &v_;
    }

    bool isEmpty() const { return v_.vt == VT_EMPTY; }
    bool isNull() const { return v_.vt == VT_NULL; }
    bool isMissing() const { return v_.vt == VT_ERROR && v_.scode == DISP_E_PARAMNOTFOUND; }
    bool isObject() const { return v_.vt == VT_UNKNOWN || v_.vt == VT_DISPATCH; }

    // The value converted to vt; throws host::Error (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW).
    Variant changeType(VARTYPE vt, USHORT flags = 0) const;
    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    double toDouble() const;
    bool toBool() const;
    // Booleans read "True" / "False" here, as the system's own code converts them.
    std::string toText() const;
    DATE toDate() const;
    ComPtr<IUnknown> toUnknown() const;
    ComPtr<IDispatch> toDispatch() const;
    std::vector<std::uint8_t> toBytes() const;

    std::string typeName() const;

private:
    void swapInto(Variant& o) noexcept;
    static IUnknown* objectPointer(IUnknown* p) { return p; }
    template <class T> static auto objectPointer(T* p) {
        if constexpr (std::is_convertible_v<T*, IDispatch*>)
            return static_cast<IDispatch*>(p);
        else
            return static_cast<IUnknown*>(p);
    }

    VARIANT v_;
};

// The type name the model's persistence tests values by: "Boolean", "Integer", "Long",
// "Single", "Double", "String", "Date", "Object" (a set object), "Nothing" (a null one),
// "Empty", "Null", "Byte", "Error", and an array's element name followed by "()".
std::string typeName(const VARIANT& v);

} // namespace host::com
