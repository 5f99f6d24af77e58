/*
 * Writes and removes class and type library entries in the classes hive, and finds the file a
 * piece of code was loaded from. Each public registration call runs inside guard, so the helpers
 * simply throw and the caller gets an HRESULT with error info. Each also opens a registry::Batch
 * before its first access to the store. The two class calls finish by making the runtime look at
 * the store again, because it caches what it read about classes.
 */
#include "host/com/Registration.h"

#include "host/com/Error.h"
#include "host/com/Runtime.h"
#include "host/registry/Registry.h"

#include <cctype>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace host::com {

namespace {

using registry::Key;

// Turns a store status into an exception, which ends the surrounding guard at the first write that
// fails. The path and status go into the description, as the code is SELFREG_E_CLASS for each of
// them.
void check(LONG status, const std::string& what) {
    if (status != ERROR_SUCCESS)
        throw host::Error(SELFREG_E_CLASS, "registerClass",
                          "Cannot write " + what + " (status " + std::to_string(status) + ")");
}

Key createKey(const std::string& path) {
    auto key = Key::create(HKEY_CLASSES_ROOT, path);
    // Key::create gives no status here, so ERROR_CANTWRITE stands for the failure. check throws on
    // it, and the dereference below is reached only with a key.
    if (!key)
        check(ERROR_CANTWRITE, path);
    return std::move(*key);
}

void setDefault(const std::string& path, const std::string& value) {
    // The empty value name addresses the key's default value.
    check(createKey(path).setText("", value), path);
}

std::string lcidText(LCID lcid) {
    char buf[16];
    // Hexadecimal without prefix or padding: 1033 becomes "409" and 0 becomes "0". Registering and
    // unregistering share this function, so both address the same key.
    std::snprintf(buf, sizeof buf, "%x", unsigned(lcid));
    return buf;
}

// Compares without regard to case, because a stored identifier may have lower-case hex digits
// while guidToString prints upper-case ones.
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Once the change is written, class lookups read the store again.
struct LookAgain {
    ~LookAgain() { detail::lookAtRegistrationsAgain(); }
};

} // namespace

HRESULT registerClass(const ClassRegistration& reg) noexcept {
    // Declared outside the guarded function, so it is destroyed after the batch inside has ended.
    // It also runs when the registration failed.
    LookAgain again;
    return guard("registerClass", [&] {
        registry::Batch batch; // one locked write for the whole registration
        // The identifier becomes a key name, and a backslash in it would address a key further
        // down. This is tested before anything is written.
        if (reg.progId.empty() || reg.progId.find('\\') != std::string::npos ||
            reg.libraryPath.empty())
            throw host::Error(E_INVALIDARG, "registerClass",
                              "A class needs a programmatic identifier and a library path");
        std::string id = guidToString(reg.clsid);
        std::string clsidKey = "CLSID\\" + id;
        setDefault(clsidKey, reg.progId);
        {
            Key server = createKey(clsidKey + "\\InprocServer32");
            check(server.setText("", reg.libraryPath), clsidKey + "\\InprocServer32");
            check(server.setText("ThreadingModel", reg.threadingModel),
                  clsidKey + "\\InprocServer32");
        }
        setDefault(clsidKey + "\\ProgID", reg.progId);
        // GUID_NULL means the class has no type library; a version given without one is not
        // written.
        if (!(reg.typeLib == GUID_NULL)) {
            setDefault(clsidKey + "\\TypeLib", guidToString(reg.typeLib));
            if (!reg.typeLibVersion.empty())
                setDefault(clsidKey + "\\Version", reg.typeLibVersion);
        }
        setDefault(reg.progId, reg.progId);
        setDefault(reg.progId + "\\CLSID", id);
        for (auto& cat : reg.categories) {
            createKey(clsidKey + "\\Implemented Categories\\" + guidToString(cat));
            // Re-registering keeps the class's place: an existing key is not moved.
            createKey("Component Categories\\" + guidToString(cat) + "\\" + id);
        }
    });
}

HRESULT unregisterClass(REFCLSID clsid, const std::string& progId) noexcept {
    LookAgain again;
    return guard("unregisterClass", [&] {
        registry::Batch batch; // one locked write for the whole registration
        std::string id = guidToString(clsid);
        registry::deleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + id);
        if (!progId.empty() && progId.find('\\') == std::string::npos) {
            // The programmatic identifier may by now belong to another class. Its tree is deleted
            // only if its CLSID key still names the class being removed.
            auto key = Key::open(HKEY_CLASSES_ROOT, progId + "\\CLSID");
            auto named = key ? key->text() : std::nullopt;
            // Closes the key before the tree that contains it is deleted.
            key.reset();
            if (named && sameText(*named, id))
                registry::deleteTree(HKEY_CLASSES_ROOT, progId);
        }
        if (auto cats = Key::open(HKEY_CLASSES_ROOT, "Component Categories", KEY_ALL_ACCESS)) {
            for (auto& cat : cats->subkeyNames()) {
                // Tried under every category without asking whether the class is listed there. The
                // result is ignored, since a missing entry is the usual case.
                RegDeleteTreeA(cats->handle(), (cat + "\\" + id).c_str());
                auto left = Key::open(cats->handle(), cat);
                // A category key goes only when it has neither subkeys nor values left, so one
                // that holds other classes or data of its own stays.
                if (left && left->subkeyNames().empty() && left->valueNames().empty()) {
                    left.reset();
                    RegDeleteKeyA(cats->handle(), cat.c_str());
                }
            }
        }
    });
}

HRESULT registerTypeLib(const TypeLibRegistration& reg) noexcept {
    return guard("registerTypeLib", [&] {
        registry::Batch batch; // one locked write for the whole registration
        if (reg.version.empty())
            throw host::Error(E_INVALIDARG, "registerTypeLib", "A type library needs a version");
        std::string ver = "TypeLib\\" + guidToString(reg.libid) + "\\" + reg.version;
        setDefault(ver, reg.name);
        setDefault(ver + "\\" + lcidText(reg.lcid), reg.libraryPath);
    });
}

HRESULT unregisterTypeLib(REFGUID libid, const std::string& version, LCID lcid) noexcept {
    return guard("unregisterTypeLib", [&] {
        registry::Batch batch; // one locked write for the whole registration
        std::string lib = "TypeLib\\" + guidToString(libid);
        std::string ver = lib + "\\" + version;
        // Only this language's entry is removed at first; other languages of the same version keep
        // theirs.
        registry::deleteTree(HKEY_CLASSES_ROOT, ver + "\\" + lcidText(lcid));
        // Drop the version and the library keys once nothing is left under them.
        for (const std::string& path : {ver, lib}) {
            // The version comes before the library, because the library key can become empty only
            // once its last version is gone.
            auto key = Key::open(HKEY_CLASSES_ROOT, path);
            // Values are not considered: the version key still holds the library's name as its
            // default and is deleted with it.
            if (key && key->subkeyNames().empty()) {
                key.reset();
                registry::deleteTree(HKEY_CLASSES_ROOT, path);
            }
        }
    });
}

std::string modulePath(const void* address) {
    namespace fs = std::filesystem;
    Dl_info info{};
    std::string path;
    // dladdr finds the loaded module whose mapping contains the address; a failure leaves the path
    // empty.
    if (::dladdr(address, &info) && info.dli_fname && *info.dli_fname)
        path = info.dli_fname;
    if (path.empty() || path.find('/') == std::string::npos) {
        // The main program reports its bare name; the process knows its full path.
        std::error_code ec;
        auto exe = fs::read_symlink("/proc/self/exe", ec);
        // A bare name is replaced only if it equals the executable's own file name: "tool" becomes
        // "/opt/bin/tool" when that is the running program. An empty path takes the executable's
        // in any case.
        if (!ec && (path.empty() || exe.filename() == path))
            path = exe.string();
    }
    std::error_code ec;
    auto full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // If the path cannot be resolved, the unresolved one is returned instead of an error.
    return ec ? path : full.string();
}

} // namespace host::com
