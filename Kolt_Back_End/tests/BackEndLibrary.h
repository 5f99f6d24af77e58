// The built library, opened the way a client opens it (dlopen, DllGetClassObject), and a
// fixture that fails any test that leaves one of its objects or factory locks alive.
#pragma once

#include "Kolt_Back_End/KoltBackEnd.h"
#include "host/com/ComPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace kolt::testing {

inline std::string libraryFile() {
    const char* dir = std::getenv("PV_BUILD_LIB_DIR");
    return std::string(dir ? dir : ".") + "/libKolt_Back_End.so";
}

class BackEndLibrary {
public:
    // Opened once and kept open: objects may outlive a test's scope until its teardown.
    static BackEndLibrary& instance() {
        static BackEndLibrary lib;
        return lib;
    }

    host::ComPtr<IClassFactory> factory(REFCLSID clsid) {
        host::ComPtr<IClassFactory> f;
        HRESULT hr = getClassObject_(clsid, IClassFactory::iid, f.putVoid());
        if (FAILED(hr))
            throw std::runtime_error("DllGetClassObject failed");
        return f;
    }

    // A new object asked for its interface I, as the front end creates them.
    template <class I> host::ComPtr<I> create(REFCLSID clsid) {
        host::ComPtr<I> obj;
        HRESULT hr = factory(clsid)->CreateInstance(nullptr, I::iid, obj.putVoid());
        if (FAILED(hr) || !obj)
            throw std::runtime_error("CreateInstance failed");
        return obj;
    }

    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
        return getClassObject_(clsid, iid, ppv);
    }
    HRESULT canUnloadNow() { return canUnloadNow_(); }
    HRESULT registerServer() { return register_(); }
    HRESULT unregisterServer() { return unregister_(); }

private:
    BackEndLibrary() {
        handle_ = dlopen(libraryFile().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(std::string("cannot open the library: ") + dlerror());
        getClassObject_ = entry<PFN_DllGetClassObject>("DllGetClassObject");
        canUnloadNow_ = entry<PFN_DllCanUnloadNow>("DllCanUnloadNow");
        register_ = entry<PFN_DllRegisterServer>("DllRegisterServer");
        unregister_ = entry<PFN_DllUnregisterServer>("DllUnregisterServer");
    }
    template <class F> F entry(const char* name) {
        void* p = dlsym(handle_, name);
        if (!p)
            throw std::runtime_error(std::string("missing entry point ") + name);
        return reinterpret_cast<F>(p);
    }

    void* handle_ = nullptr;
    PFN_DllGetClassObject getClassObject_ = nullptr;
    PFN_DllCanUnloadNow canUnloadNow_ = nullptr;
    PFN_DllRegisterServer register_ = nullptr;
    PFN_DllUnregisterServer unregister_ = nullptr;
};

// Every test ends with nothing of the library alive: no leaked reference anywhere.
class BackEndTest : public ::testing::Test {
protected:
    BackEndLibrary& lib = BackEndLibrary::instance();
    void TearDown() override {
        EXPECT_EQ(lib.canUnloadNow(), S_OK) << "an object or a factory lock is still alive";
    }
};

} // namespace kolt::testing
