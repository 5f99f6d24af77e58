// Creating objects by class or programmatic identifier. In-process factories registered with
// registerFactory come first (tests' fakes, the host's own classes); otherwise the class is
// looked up in the settings store's classes hive, its server library opened with dlopen by
// the registered absolute path and asked for its class factory. A library stays open until
// CoFreeUnusedLibraries finds that its DllCanUnloadNow answers yes.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Error.h"
#include "host/com/Guid.h"
#include "host/com/Persist.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::com {

// Throws host::Error: REGDB_E_CLASSNOTREG when the class is unknown, E_NOINTERFACE when the
// object does not offer iid, the factory's own failure otherwise.
ComPtr<IUnknown> createInstance(REFCLSID clsid, REFIID iid = IUnknown::iid);
ComPtr<IUnknown> createInstanceByProgId(const std::string& progId, REFIID iid = IUnknown::iid);

template <class T> ComPtr<T> create(REFCLSID clsid) {
    ComPtr<IUnknown> p = createInstance(clsid, T::iid);
    return ComPtr<T>::attach(static_cast<T*>(p.detach()));
}
template <class T> ComPtr<T> createByProgId(const std::string& progId) {
    ComPtr<IUnknown> p = createInstanceByProgId(progId, T::iid);
    return ComPtr<T>::attach(static_cast<T*>(p.detach()));
}

// Nothing when the identifier is not registered.
std::optional<CLSID> clsidFromProgId(const std::string& progId);
std::optional<std::string> progIdFromClsid(REFCLSID clsid);
// "{...}" text, or else a registered programmatic identifier; throws CO_E_CLASSSTRING.
CLSID clsidFromString(const std::string& text);

// Makes a new object; may throw host::Error.
using FactoryFunction = std::function<ComPtr<IUnknown>()>;
// An in-process class without a library; it answers before the settings store and takes its
// place in the given categories after the registered classes.
void registerFactory(REFCLSID clsid, const std::string& progId, FactoryFunction make,
                     std::vector<GUID> categories = {});
void unregisterFactory(REFCLSID clsid);

// Registers an in-process class for as long as it lives (a test's fake, say).
class ScopedFactory {
public:
    ScopedFactory(REFCLSID clsid, const std::string& progId, FactoryFunction make,
                  std::vector<GUID> categories = {})
        : clsid_(clsid) {
        registerFactory(clsid, progId, std::move(make), std::move(categories));
    }
    ScopedFactory(const ScopedFactory&) = delete;
    ScopedFactory& operator=(const ScopedFactory&) = delete;
    ~ScopedFactory() { unregisterFactory(clsid_); }

private:
    CLSID clsid_;
};

// The classes of a category: registered ones in registration order, then in-process ones.
std::vector<CLSID> categoryClasses(REFGUID category);

// Server libraries currently open (for tests of unloading).
std::size_t loadedLibraryCount();

// A new HostUid holding the given text ("{...}" or a registered programmatic identifier).
ComPtr<IHostUid> newUid(const std::string& value);
ComPtr<IHostUid> newUid(REFGUID value);

namespace detail {
// Registrations read from the settings store are kept, and its file looked at again every
// few milliseconds; the registration calls have it looked at on the next lookup.
void lookAtRegistrationsAgain();
} // namespace detail

} // namespace host::com

// Walks the classes of a component category, making a fresh instance of each in turn.
struct IHostCategoryObjects : IUnknown {
    PV_IID("{3520304E-36B1-48C2-BE80-05A22DD66769}");
    virtual void setCategory(IHostUid* category) = 0; // throws E_POINTER for null
    // A new instance of the next class, or null after the last. Classes that fail to be
    // created (a missing library, say) are passed over.
    virtual host::ComPtr<IUnknown> next() = 0;
    virtual void reset() = 0;
};
constexpr CLSID CLSID_HostCategoryObjects = makeGuid("{AC70DFA0-3EFF-41B4-B520-5F8D0916074A}");
