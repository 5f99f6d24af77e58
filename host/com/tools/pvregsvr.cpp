// pvregsvr [-u] <library.so>...: registers (or with -u unregisters) server libraries in the
// settings store named by PLOTVANE_HOME, by calling their own entry points.
#include "host/com/ComBase.h"
#include "host/com/Error.h"
#include "host/registry/Registry.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    bool unregister = false;
    std::vector<std::string> libraries;
    for (int i = 1; i < argc; ++i) {
        // The flag counts wherever it stands, because no library is loaded until all arguments are
        // read: "a.so -u b.so" unregisters both.
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else
            libraries.push_back(argv[i]);
    }
    if (libraries.empty()) {
        std::fprintf(stderr, "usage: pvregsvr [-u] <library.so>...\n");
        return 2;
    }
    int failures = 0;
    for (auto& name : libraries) {
        std::error_code ec;
        // dlopen looks for a name without a slash on its library search path, so "a.so" is made
        // absolute first and means the file in the current directory.
        std::string path =
            std::filesystem::weakly_canonical(std::filesystem::absolute(name), ec).string();
        // RTLD_NOW resolves the library's functions here, so a missing one is reported as a load
        // error instead of ending the process halfway through registration.
        void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "pvregsvr: %s\n", ::dlerror());
            ++failures;
            continue;
        }
        const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
        auto fn = reinterpret_cast<PFN_DllRegisterServer>(::dlsym(h, entry));
        if (!fn) {
            std::fprintf(stderr, "pvregsvr: %s does not export %s\n", path.c_str(), entry);
            ::dlclose(h);
            ++failures;
            continue;
        }
        // Clearing first makes sure that a description read after the call belongs to this library
        // and not to the one before it.
        host::com::clearError();
        HRESULT hr = fn();
        if (FAILED(hr)) {
            auto info = host::com::errorInfo();
            std::fprintf(stderr, "pvregsvr: %s failed in %s: 0x%08X %s\n", entry, path.c_str(),
                         unsigned(hr),
                         info.description.empty() ? host::com::describeHresult(hr).c_str()
                                                  : info.description.c_str());
            // A failed library is only counted and the loop goes on, so one bad file among three
            // still leaves the other two processed and the exit code 1.
            ++failures;
        } else {
            std::printf("%s %s in %s\n", unregister ? "Unregistered" : "Registered", path.c_str(),
                        host::registry::storeDirectory().c_str());
        }
        ::dlclose(h);
    }
    return failures ? 1 : 0;
}
