// Implements IUnknown once for a class with several interfaces, so classes do not repeat
// QueryInterface/AddRef/Release. Each interface names its identifier (`iid`) and, when it
// derives from another interface than IUnknown, that base (`using Base = ...`), so a
// query for a base (IDispatch, say) finds the first interface built on it.
#pragma once

#include "host/com/ComPtr.h"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

namespace host::com {

// A library's count of live objects and factory locks (what DllCanUnloadNow reads). Module
// names the library's own type (struct MyModule : ModuleCount<MyModule> {}), so each library
// counts its own objects; one that must stay loaded for other reasons hides mayUnload.
template <class Module> struct ModuleCount {
    static void lock() { count().fetch_add(1, std::memory_order_relaxed); }
    static void unlock() { count().fetch_sub(1, std::memory_order_relaxed); }
    static long liveCount() { return count().load(std::memory_order_relaxed); }
    static bool mayUnload() { return liveCount() == 0; }

private:
    static std::atomic<long>& count() {
        static std::atomic<long> n{0};
        return n;
    }
};

// Libraries that do not unload use NoModule.
struct NoModule {
    static void lock() {}
    static void unlock() {}
};

namespace detail {
template <class I, class = void> struct HasBase : std::false_type {};
template <class I> struct HasBase<I, std::void_t<typename I::Base>> : std::true_type {};

template <class I> constexpr bool answers(REFIID iid) {
    if (I::iid == iid)
        return true;
    if constexpr (HasBase<I>::value) {
        if constexpr (!std::is_same_v<typename I::Base, IUnknown>)
            return answers<typename I::Base>(iid);
    }
    return false;
}
} // namespace detail

template <class Module, class First, class... Rest> class ComObject : public First, public Rest... {
public:
    ComObject() { Module::lock(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() { Module::unlock(); }

    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (iid == IUnknown::iid)
            *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
        else
            find<First, Rest...>(iid, ppv);
        if (!*ppv)
            *ppv = queryOther(iid);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    // Further identifiers a class answers without deriving from them (return an
    // interface pointer into this object, not yet AddRef'ed), or null.
    virtual void* queryOther(REFIID) { return nullptr; }

private:
    template <class I, class... More> void find(REFIID iid, void** ppv) {
        if (detail::answers<I>(iid)) {
            *ppv = static_cast<I*>(this);
            return;
        }
        if constexpr (sizeof...(More) > 0)
            find<More...>(iid, ppv);
    }

    std::atomic<ULONG> refs_{1};
};

// Creates an object with its one reference already owned by the result.
template <class T, class... Args> ComPtr<T> makeObject(Args&&... args) {
    return ComPtr<T>::attach(new T(std::forward<Args>(args)...));
}

// A new object of a default-constructible class as its IUnknown (a class table's maker).
template <class T> ComPtr<IUnknown> makeUnknown() {
    return makeObject<T>().template as<IUnknown>();
}

} // namespace host::com
