// Small helpers the page drawing's steps share: reading the series' values through its
// binary interfaces, the tile where clause, letter-case folding and interface tests that
// fail the way a conversion of an object reference fails.
#pragma once

#include "host/com/Bstr.h"
#include "host/com/ComPtr.h"
#include "host/com/Error.h"
#include "host/com/Variant.h"

#include <locale>
#include <string>

namespace kolt {

// A text property of a model interface; a failing get throws host::Error.
template <class I> std::string ReadText(I* object, HRESULT (I::*get)(BSTR*)) {
    host::com::Bstr value;
    host::com::throwIfFailed((host::com::need(object)->*get)(value.put()));
    return value.str();
}

// A plain value property (LONG, double, VARIANT_BOOL) of a model interface.
template <class I, class T> T ReadValue(I* object, HRESULT (I::*get)(T*)) {
    T value{};
    host::com::throwIfFailed((host::com::need(object)->*get)(&value));
    return value;
}

template <class I> bool ReadFlag(I* object, HRESULT (I::*get)(VARIANT_BOOL*)) {
    return ReadValue(object, get) != VARIANT_FALSE;
}

// A reference that must be set: host::Error "Object not set" otherwise.
template <class T> host::ComPtr<T> Need(host::ComPtr<T> object) {
    if (!object)
        throw host::Error(E_POINTER, "", "Object not set");
    return object;
}

// The object as interface I, or host::Error "Type mismatch" when it does not offer it.
template <class I, class P> host::ComPtr<I> Require(P* object) {
    host::ComPtr<I> result;
    if (host::com::need(object)->QueryInterface(I::iid, result.putVoid()) != S_OK || !result)
        throw host::Error(DISP_E_TYPEMISMATCH, "", "Type mismatch");
    return result;
}
template <class I, class P> host::ComPtr<I> Require(const host::ComPtr<P>& object) {
    return Require<I>(object.get());
}

// A field name as the where clause's quoted identifier, each double quote inside doubled,
// so a name with blanks, hyphens or a keyword's spelling still reads as the field.
inline std::string QuotedName(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

// `"field" = 'name'`, each quote inside the name doubled: how a tile is picked by its page
// name.
inline std::string PageNameWhereClause(const std::string& field, const std::string& pageName) {
    std::string literal;
    for (char c : pageName) {
        literal += c;
        if (c == '\'')
            literal += '\'';
    }
    return QuotedName(field) + " = '" + literal + "'";
}

// The text a tile's value names its page with. A number is written so that it reads back as
// the same number: fifteen digits would name 1234567890123456 "1.23456789012346E+15", and
// PageNameWhereClause would then find no tile by that name. Null has no text (throws).
inline std::string PageNameOf(const host::com::Variant& value) {
    if (value.vt() == VT_R8 || value.vt() == VT_R4)
        return host::com::formatNumberExact(value.toDouble());
    return value.toText();
}

// Upper case of every letter, not only the ASCII ones.
inline std::string UpperCase(const std::string& text) {
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    std::u16string wide = host::com::toUtf16(text);
    for (char16_t& c : wide)
        if (c < 0xD800 || c > 0xDFFF)
            c = char16_t(std::toupper(wchar_t(c), locale));
    return host::com::toUtf8(wide);
}

} // namespace kolt
