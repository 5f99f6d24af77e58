// One in-process server library: its table of classes in, the four entry points the runtime
// calls out (class objects, may-unload on its count of live objects and locks, self-
// registration and its undoing). A library declares its module type (the count, see
// ModuleCount), its table, and PV_SERVER_ENTRY_POINTS:
//
//   struct MyModule : host::com::ModuleCount<MyModule> {};
//   const host::com::ServerModule<MyModule>& serverModule() { static const ... ; }
//   PV_SERVER_ENTRY_POINTS(serverModule())
#pragma once

#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/com/Registration.h"

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace host::com {

// One creatable class of a server library.
struct ServerClass {
    CLSID clsid;
    std::string progId;
    // A new object; a thrown error becomes the factory's failing HRESULT and error info.
    std::function<ComPtr<IUnknown>()> make;
    std::vector<GUID> categories = {};
};

// The type library a server registers with its classes.
struct ServerTypeLib {
    GUID libid;
    std::string name;
    std::string version; // "11.0"
    LCID lcid = 0;
};

// The class factory of one entry of the table.
template <class Module> class ServerClassFactory final : public ComObject<Module, IClassFactory> {
public:
    explicit ServerClassFactory(const ServerClass& c) : class_(c) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            ComPtr<IUnknown> object = class_.make();
            return object->QueryInterface(iid, ppv);
        } catch (...) {
            return toHresult(class_.progId.c_str());
        }
    }
    HRESULT LockServer(int lock) override {
        if (lock)
            Module::lock();
        else
            Module::unlock();
        return S_OK;
    }

private:
    const ServerClass& class_;
};

// The table and, when the library has one, its type library.
template <class Module> struct ServerModule {
    std::vector<ServerClass> classes;
    std::optional<ServerTypeLib> typeLib;

    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** ppv) const {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        for (const ServerClass& c : classes) {
            if (!(c.clsid == clsid))
                continue;
            auto* f = new (std::nothrow) ServerClassFactory<Module>(c);
            if (!f)
                return E_OUTOFMEMORY;
            HRESULT hr = f->QueryInterface(iid, ppv);
            f->Release();
            return hr;
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    }

    HRESULT canUnloadNow() const { return Module::mayUnload() ? S_OK : S_FALSE; }

    // anyAddress lies in the server library, whose path the registrations record.
    HRESULT registerServer(const void* anyAddress) const {
        try {
            std::string path = modulePath(anyAddress);
            for (const ServerClass& c : classes) {
                ClassRegistration r;
                r.clsid = c.clsid;
                r.progId = c.progId;
                r.libraryPath = path;
                r.categories = c.categories;
                if (typeLib) {
                    r.typeLib = typeLib->libid;
                    r.typeLibVersion = typeLib->version;
                }
                if (HRESULT hr = registerClass(r); FAILED(hr))
                    return hr;
            }
            if (!typeLib)
                return S_OK;
            return registerTypeLib(
                {typeLib->libid, typeLib->name, typeLib->version, typeLib->lcid, path});
        } catch (...) {
            return SELFREG_E_CLASS;
        }
    }

    // Removes everything it can and reports the first failure.
    HRESULT unregisterServer() const {
        try {
            HRESULT first = S_OK;
            for (const ServerClass& c : classes) {
                HRESULT hr = unregisterClass(c.clsid, c.progId);
                if (FAILED(hr) && SUCCEEDED(first))
                    first = hr;
            }
            if (typeLib) {
                HRESULT hr = unregisterTypeLib(typeLib->libid, typeLib->version, typeLib->lcid);
                if (FAILED(hr) && SUCCEEDED(first))
                    first = hr;
            }
            return first;
        } catch (...) {
            return SELFREG_E_CLASS;
        }
    }
};

} // namespace host::com

// The four exported entry points of a server library, forwarding to module (an expression
// naming its ServerModule, evaluated on each call).
#define PV_SERVER_ENTRY_POINTS(module)                                                             \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(                   \
        REFCLSID clsid, REFIID iid, void** ppv) {                                                  \
        return (module).getClassObject(clsid, iid, ppv);                                           \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                  \
        return (module).canUnloadNow();                                                            \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                \
        return (module).registerServer(reinterpret_cast<const void*>(&DllGetClassObject));         \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {              \
        return (module).unregisterServer();                                                        \
    }
