// Table-driven IDispatch. A class lists the members a script host may call by name once,
// as rows of {name, dispid, get, put, putRef}, and forwards its IDispatch slots to a
// DispatchTable. The row thunks call the class's own dual-interface slots, so a call by
// name and a call through the table of functions reach the same code.
//
//     using D = host::com::Dispatch<Page>;
//     const host::com::DispatchMember<Page> rows[] = {
//         {"Name", 1, D::get<&IPage::get_Name, VT_BSTR>, D::put<&IPage::put_Name, VT_BSTR>},
//         {"Item", 2, D::call<&IPage::get_Item, VT_UNKNOWN, VT_I4>},
//     };
//
// VARTYPEs are spelled out because the C++ types do not tell a Boolean from a 16-bit
// integer, nor a date from a Double. Arguments are converted with VariantChangeType; a
// missing argument is allowed for VARIANT parameters only. Invoke writes over the caller's
// result VARIANT, which callers pass empty.
#pragma once

#include "host/com/Bstr.h"
#include "host/com/ComPtr.h"
#include "host/com/Error.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace host::com {

// State of one call through a row's thunk; lets Invoke tell a bad argument from a failure
// of the member itself.
struct DispatchCall {
    VARIANT* const* args = nullptr; // first parameter first
    UINT count = 0;
    UINT badArg = 0;            // index in args of the argument that could not be converted
    bool reachedMember = false; // the member ran, so a failure is its own
};

template <class T> struct DispatchMember {
    using Thunk = HRESULT (*)(T& self, DispatchCall& call, VARIANT* result);
    const char* name;
    DISPID dispid;
    Thunk get = nullptr;    // property get, or a method call
    Thunk put = nullptr;    // property let
    Thunk putRef = nullptr; // property set (objects)
    // The interface that declares the member; a view by interface shows only its rows.
    const IID* owner = nullptr;
};

namespace dispatch_detail {

constexpr HRESULT kNoNamedArgs = HRESULT(0x80020007u);

template <class F> struct Member;
template <class C, class... P> struct Member<HRESULT (C::*)(P...)> {
    using Class = C;
    using Params = std::tuple<P...>;
    static constexpr std::size_t arity = sizeof...(P);
};

template <class P>
constexpr bool isInterfacePointer =
    std::is_pointer_v<P>&& std::is_class_v<std::remove_pointer_t<P>>&&
        std::is_base_of_v<IUnknown, std::remove_pointer_t<P>>;

// A parameter's stored value and whether the slot takes its address ("ref").
template <class P> struct Param {
    static constexpr bool byRef =
        std::is_pointer_v<P> && !std::is_same_v<P, BSTR> && !isInterfacePointer<P>;
    using Value = std::conditional_t<byRef, std::remove_pointer_t<P>, P>;
};

template <VARTYPE VT> auto& field(VARIANT& v) {
    if constexpr (VT == VT_I2)
        return v.iVal;
    else if constexpr (VT == VT_I4)
        return v.lVal;
    else if constexpr (VT == VT_R4)
        return v.fltVal;
    else if constexpr (VT == VT_R8)
        return v.dblVal;
    else if constexpr (VT == VT_DATE)
        return v.date;
    else if constexpr (VT == VT_BOOL)
        return v.boolVal;
    else if constexpr (VT == VT_BSTR)
        return v.bstrVal;
    else if constexpr (VT == VT_UI1)
        return v.bVal;
    else if constexpr (VT == VT_I8)
        return v.llVal;
    else if constexpr (VT == VT_ERROR)
        return v.scode;
    else
        static_assert(VT == VT_I2, "VARTYPE not supported by the dispatch table");
}

// A shallow view of v with one level of VT_BYREF taken away; owns nothing.
inline VARIANT direct(const VARIANT& v) {
    if (!(v.vt & VT_BYREF))
        return v;
    VARTYPE base = VARTYPE(v.vt & ~VT_BYREF);
    if (base == VT_VARIANT)
        return v.pvarVal ? direct(*v.pvarVal) : VARIANT{};
    VARIANT s{};
    s.vt = base;
    if (!v.byref) {
        s.vt = VARTYPE(VT_ERROR);
        s.scode = E_POINTER;
        return s;
    }
    switch (base) {
    case VT_I2:
    case VT_BOOL:
        s.iVal = *static_cast<SHORT*>(v.byref);
        break;
    case VT_I4:
    case VT_ERROR:
        s.lVal = *static_cast<LONG*>(v.byref);
        break;
    case VT_R4:
        s.fltVal = *static_cast<float*>(v.byref);
        break;
    case VT_R8:
    case VT_DATE:
        s.dblVal = *static_cast<double*>(v.byref);
        break;
    case VT_CY:
    case VT_I8:
        s.llVal = *static_cast<std::int64_t*>(v.byref);
        break;
    case VT_UI1:
        s.bVal = *static_cast<BYTE*>(v.byref);
        break;
    case VT_BSTR:
        s.bstrVal = *static_cast<BSTR*>(v.byref);
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        s.punkVal = *static_cast<IUnknown**>(v.byref);
        break;
    default:
        s.vt = v.vt; // left for VariantChangeType to refuse
    }
    return s;
}

constexpr bool isMissing(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// One argument converted to the parameter's type; owns what the conversion made.
template <class V, VARTYPE VT> class Arg {
public:
    Arg() { VariantInit(&held_); }
    ~Arg() {
        if constexpr (isInterfacePointer<V>) {
            if (value_)
                value_->Release();
        } else if constexpr (std::is_same_v<V, VARIANT>) {
            VariantClear(&value_);
        }
        VariantClear(&held_);
    }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;

    HRESULT load(const VARIANT& given) {
        VARIANT src = direct(given);
        if constexpr (std::is_same_v<V, VARIANT>) {
            return VariantCopy(&value_, &src);
        } else {
            if (isMissing(src))
                return DISP_E_PARAMNOTOPTIONAL;
            if constexpr (isInterfacePointer<V>) {
                using I = std::remove_pointer_t<V>;
                if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN)
                    return DISP_E_TYPEMISMATCH;
                if (!src.punkVal)
                    return S_OK; // nothing
                void* p = nullptr;
                if (FAILED(src.punkVal->QueryInterface(I::iid, &p)) || !p)
                    return DISP_E_TYPEMISMATCH;
                value_ = static_cast<V>(p);
                return S_OK;
            } else {
                static_assert(
                    std::is_same_v<
                        V, std::remove_cvref_t<decltype(field<VT>(std::declval<VARIANT&>()))>>,
                    "the VARTYPE does not match the parameter's type");
                HRESULT hr = VariantChangeType(&held_, &src, 0, VT);
                if (FAILED(hr))
                    return hr;
                value_ = field<VT>(held_); // a text stays owned by held_
                return S_OK;
            }
        }
    }

    // A parameter left out: only a VARIANT parameter is optional.
    HRESULT missing() {
        if constexpr (std::is_same_v<V, VARIANT>) {
            value_.vt = VT_ERROR;
            value_.scode = DISP_E_PARAMNOTFOUND;
            return S_OK;
        } else {
            return DISP_E_BADPARAMCOUNT;
        }
    }

    template <class P> P pass() {
        if constexpr (Param<P>::byRef)
            return &value_;
        else
            return value_;
    }

private:
    VARIANT held_;
    V value_ = init();
    static V init() {
        if constexpr (std::is_same_v<V, VARIANT>) {
            VARIANT v;
            VariantInit(&v);
            return v;
        } else {
            return V{};
        }
    }
};

// Frees an out-value a failing member may have left.
template <class V> void discard(V& v) {
    if constexpr (isInterfacePointer<V>) {
        if (v)
            v->Release();
    } else if constexpr (std::is_same_v<V, BSTR>) {
        SysFreeString(v);
    } else if constexpr (std::is_same_v<V, VARIANT>) {
        VariantClear(&v);
    }
}

// Moves a member's out-value into the call's result.
template <class V, VARTYPE VT> void pack(V& v, VARIANT* out) {
    if constexpr (isInterfacePointer<V>) {
        using I = std::remove_pointer_t<V>;
        if constexpr (VT == VT_DISPATCH) {
            static_assert(std::is_base_of_v<IDispatch, I>, "VT_DISPATCH needs an IDispatch");
            out->vt = VT_DISPATCH;
            out->pdispVal = v;
        } else {
            static_assert(VT == VT_UNKNOWN, "an interface result is VT_DISPATCH or VT_UNKNOWN");
            out->vt = VT_UNKNOWN;
            out->punkVal = v;
        }
    } else if constexpr (std::is_same_v<V, VARIANT>) {
        *out = v;
    } else {
        static_assert(
            std::is_same_v<V, std::remove_cvref_t<decltype(field<VT>(std::declval<VARIANT&>()))>>,
            "the VARTYPE does not match the result's type");
        out->vt = VT;
        field<VT>(*out) = v;
    }
}

inline bool sameName(const OLECHAR* a, std::string_view b) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    std::size_t i = 0;
    for (; i < b.size(); ++i)
        if (a[i] == 0 || fold(a[i]) != fold(char16_t(static_cast<unsigned char>(b[i]))))
            return false;
    return a[i] == 0;
}

} // namespace dispatch_detail

// Thunks for the rows of T's table; T derives from the interfaces whose slots they call.
template <class T> struct Dispatch {
    // Calls Fn with the arguments converted to the VARTYPEs A..., its last out-parameter
    // (when R is not VT_EMPTY) becoming the result of type R.
    template <auto Fn, VARTYPE R, VARTYPE... A>
    static HRESULT call(T& self, DispatchCall& c, VARIANT* result) {
        using M = dispatch_detail::Member<decltype(Fn)>;
        static_assert(M::arity == sizeof...(A) + (R != VT_EMPTY ? 1 : 0),
                      "give one VARTYPE per parameter");
        return run<Fn, R, A...>(self, c, result, std::make_index_sequence<sizeof...(A)>{});
    }
    template <auto Fn, VARTYPE R> static HRESULT get(T& self, DispatchCall& c, VARIANT* result) {
        return call<Fn, R>(self, c, result);
    }
    template <auto Fn, VARTYPE V> static HRESULT put(T& self, DispatchCall& c, VARIANT* result) {
        return call<Fn, VT_EMPTY, V>(self, c, result);
    }
    template <auto Fn> static HRESULT putRef(T& self, DispatchCall& c, VARIANT* result) {
        return call<Fn, VT_EMPTY, VT_UNKNOWN>(self, c, result);
    }

private:
    template <auto Fn, VARTYPE R, VARTYPE... A, std::size_t... I>
    static HRESULT run(T& self, DispatchCall& c, VARIANT* result, std::index_sequence<I...>) {
        using namespace dispatch_detail;
        using M = Member<decltype(Fn)>;
        using C = typename M::Class;
        using Params = typename M::Params;
        if (c.count > sizeof...(A))
            return DISP_E_BADPARAMCOUNT;
        std::tuple<Arg<typename Param<std::tuple_element_t<I, Params>>::Value, A>...> args;
        HRESULT hr = S_OK;
        auto load = [&](auto& arg, UINT i) {
            if (FAILED(hr))
                return;
            hr = i < c.count ? arg.load(*c.args[i]) : arg.missing();
            if (FAILED(hr))
                c.badArg = i;
        };
        (load(std::get<I>(args), UINT(I)), ...);
        (void)load; // unused by members without parameters
        if (FAILED(hr))
            return hr;
        C& obj = self;
        c.reachedMember = true;
        if constexpr (R == VT_EMPTY) {
            return (obj.*Fn)(std::get<I>(args).template pass<std::tuple_element_t<I, Params>>()...);
        } else {
            using Out = std::remove_pointer_t<std::tuple_element_t<sizeof...(A), Params>>;
            Out out{};
            hr = (obj.*Fn)(std::get<I>(args).template pass<std::tuple_element_t<I, Params>>()...,
                           &out);
            if (FAILED(hr)) {
                discard(out);
                return hr;
            }
            pack<Out, R>(out, result);
            return S_OK;
        }
    }
};

template <class T> class DispatchTable {
public:
    using Row = DispatchMember<T>;
    constexpr explicit DispatchTable(std::span<const Row> rows) : rows_(rows) {}

    // view: the interface whose rows are visible, or null for every row (the first row
    // of a name wins).
    HRESULT getIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids,
                          const IID* view = nullptr) const noexcept {
        if (!(riid == GUID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        if (count == 0)
            return S_OK;
        if (!names || !ids)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        const Row* row = names[0] ? byName(names[0], view) : nullptr;
        if (!row)
            return DISP_E_UNKNOWNNAME;
        ids[0] = row->dispid;
        // Parameters are not known by name.
        return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    }

    HRESULT invoke(T& self, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr, const IID* view = nullptr) const noexcept {
        if (!(riid == GUID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        const Row* row = byId(id, view);
        if (!row)
            return DISP_E_MEMBERNOTFOUND;
        DISPPARAMS none{};
        if (!params)
            params = &none;
        if ((params->cArgs && !params->rgvarg) || params->cNamedArgs > params->cArgs ||
            (params->cNamedArgs && !params->rgdispidNamedArgs))
            return E_INVALIDARG;

        typename Row::Thunk thunk = nullptr;
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            // The new value is the one named argument DISPID_PROPERTYPUT, first in rgvarg.
            if (params->cNamedArgs > 1 ||
                (params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
                return DISP_E_PARAMNOTFOUND;
            if (params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT value = dispatch_detail::direct(params->rgvarg[0]);
            bool object = value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN;
            if ((flags & DISPATCH_PROPERTYPUTREF) && row->putRef)
                thunk = row->putRef;
            else if ((flags & DISPATCH_PROPERTYPUT) && row->put)
                thunk = row->put;
            else if ((flags & DISPATCH_PROPERTYPUT) && row->putRef && object)
                thunk = row->putRef; // a let of an object on a set-only member
        } else if (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
            if (params->cNamedArgs)
                return dispatch_detail::kNoNamedArgs;
            thunk = row->get;
        }
        if (!thunk)
            return DISP_E_MEMBERNOTFOUND;

        DispatchCall call;
        VARIANT out;
        VariantInit(&out);
        HRESULT hr;
        try {
            // rgvarg holds the arguments last first.
            std::vector<VARIANT*> natural(params->cArgs);
            for (UINT i = 0; i < params->cArgs; ++i)
                natural[i] = &params->rgvarg[params->cArgs - 1 - i];
            call.args = natural.data();
            call.count = params->cArgs;
            clearError();
            hr = thunk(self, call, &out);
        } catch (...) {
            hr = toHresult(row->name);
            call.reachedMember = true;
        }
        if (SUCCEEDED(hr)) {
            if (result)
                *result = out;
            else
                VariantClear(&out);
            return S_OK;
        }
        VariantClear(&out);
        if (!call.reachedMember) {
            // Only an argument that is there can be the culprit (not a missing one).
            if (argErr && call.badArg < params->cArgs)
                *argErr = params->cArgs - 1 - call.badArg;
            return hr;
        }
        fill(excep, hr);
        return DISP_E_EXCEPTION;
    }

    std::span<const Row> rows() const { return rows_; }

private:
    static bool visible(const Row& r, const IID* view) {
        return !view || (r.owner && *r.owner == *view);
    }
    const Row* byName(const OLECHAR* name, const IID* view) const {
        for (const Row& r : rows_)
            if (visible(r, view) && dispatch_detail::sameName(name, r.name))
                return &r;
        return nullptr;
    }
    const Row* byId(DISPID id, const IID* view) const {
        for (const Row& r : rows_)
            if (r.dispid == id && visible(r, view))
                return &r;
        return nullptr;
    }
    // The member's error info (what it left, or what its exception said) into EXCEPINFO.
    static void fill(EXCEPINFO* excep, HRESULT hr) noexcept {
        if (!excep)
            return;
        *excep = EXCEPINFO{};
        excep->scode = hr;
        ErrorInfo info = errorInfo();
        if (info.number == S_OK)
            return;
        if (!info.source.empty())
            excep->bstrSource = allocBstr(info.source);
        if (!info.description.empty())
            excep->bstrDescription = allocBstr(info.description);
    }

    std::span<const Row> rows_;
};

// The four IDispatch slots of interface I on class T, answered from T::dispatchTable().
// AllMembers: the class's default interface, which shows every row of the table; other
// interfaces show the rows they own.
template <class T, class I, bool AllMembers = false> class DispatchImpl : public I {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return T::dispatchTable().getIDsOfNames(riid, names, count, ids, view());
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override {
        return T::dispatchTable().invoke(static_cast<T&>(*this), id, riid, flags, params, result,
                                         excep, argErr, view());
    }

private:
    static constexpr const IID* view() {
        if constexpr (AllMembers)
            return nullptr;
        else
            return &I::iid;
    }
};

} // namespace host::com
