// The map book model library, opened as a client opens it: by path, then its class factory.
#pragma once

#include "host/com/ComPtr.h"

#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace bench {

class Model {
public:
    // From PV_BUILD_LIB_DIR, else the build's library folder.
    explicit Model(const char* defaultDir) {
        const char* dir = std::getenv("PV_BUILD_LIB_DIR");
        std::string path = std::string(dir ? dir : defaultDir) + "/libKolt_Back_End.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(std::string("cannot open ") + path + ": " + dlerror());
        get_ = reinterpret_cast<PFN_DllGetClassObject>(dlsym(handle_, "DllGetClassObject"));
        if (!get_)
            throw std::runtime_error("no DllGetClassObject");
    }
    // Into the settings store in force; saving needs the persistence identifiers.
    void registerServer() {
        auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle_, "DllRegisterServer"));
        if (!reg || FAILED(reg()))
            throw std::runtime_error("cannot register the model library");
    }
    template <class I> host::ComPtr<I> create(REFCLSID clsid) {
        host::ComPtr<IClassFactory> factory;
        host::ComPtr<I> object;
        if (FAILED(get_(clsid, IClassFactory::iid, factory.putVoid())) ||
            FAILED(factory->CreateInstance(nullptr, I::iid, object.putVoid())))
            throw std::runtime_error("cannot create a model object");
        return object;
    }

private:
    void* handle_ = nullptr;
    PFN_DllGetClassObject get_ = nullptr;
};

} // namespace bench
