/*
 * Creates objects by class identifier or programmatic identifier, from factories registered in
 * this process or from server libraries named in the settings store. A request tries the
 * in-process table first; otherwise it finds the library's path through a cache of the store,
 * loads the library once and asks it for a class factory. Two mutexes guard the two sets of shared
 * data: one the table and loaded libraries, the other the cache. Factories and dlopen run with
 * neither held, since they may call back in here. The C++ functions report most failures as
 * host::Error, and the C functions at the end turn exceptions into HRESULTs.
 */
#include "host/com/Runtime.h"

#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/com/ComObject.h"
#include "host/registry/Registry.h"

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace host::com {

namespace {

using registry::Key;

// A class made by a function in this process. Its categories live here only and are merged with
// the store's by categoryClasses.
struct InProcClass {
    CLSID clsid;
    std::string progId;
    FactoryFunction make;
    std::vector<GUID> categories;
};

// The entry points of one loaded library. Copies share the handle without owning it; the table's
// entry stands for the one dlopen reference that CoFreeUnusedLibraries gives back.
struct Library {
    void* handle = nullptr;
    // Required: loadLibrary refuses a library without it.
    PFN_DllGetClassObject getClassObject = nullptr;
    // Null when the library does not export it; such a library is never unloaded.
    PFN_DllCanUnloadNow canUnloadNow = nullptr;
};

// The mutex guards both members. It is not recursive, so code that holds it must not call a
// function that takes it again.
struct State {
    std::mutex mutex;
    std::vector<InProcClass> classes;
    std::map<std::string, Library> libraries;
};

void addBuiltins(State& s);

// Never destroyed: objects may be released, and libraries asked, during static destruction.
State& state() {
    static State* s = [] {
        // The built-ins get the new object passed in, because calling state() from here would
        // enter this static's initialization a second time.
        auto* st = new State;
        addBuiltins(*st);
        return st;
    }();
    return *s;
}

// Folds only the letters A to Z, whatever the locale, just as lowered does for the cache keys.
// In-process and stored identifiers thus follow the same rule.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Returns a copy of the factory so that the caller runs it after the lock is released. A factory
// may itself create objects, which takes this mutex again.
std::optional<FactoryFunction> inProcFactory(REFCLSID clsid) {
    State& s = state();
    std::lock_guard g(s.mutex);
    for (auto& c : s.classes)
        if (c.clsid == clsid)
            return c.make;
    return std::nullopt;
}

// ---- registrations read once ----------------------------------------------------------
//
// Reading a class's registration opens keys of the settings store, each a look at its file;
// a book makes thousands of objects by class. What was read is kept while the classes hive
// file stays as it was: every registration or withdrawal, here or in another process,
// replaces that file (a new inode and times), which empties the cache.

struct FileStamp {
    // False for a missing file, with the other fields left at zero. Two looks at a missing file
    // therefore compare equal and keep the cache.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// Both maps also hold failed lookups, as an empty optional, so asking again for an unregistered
// class does not reopen the store. The mutex guards every member.
struct Registrations {
    std::mutex mutex;
    std::string directory;
    std::filesystem::path file;
    FileStamp stamp;
    std::chrono::steady_clock::time_point looked{};            // at the file; the epoch when never
    std::map<std::string, std::optional<std::string>> servers; // by class id text
    std::map<std::string, std::optional<CLSID>> progIds;       // by lower-cased identifier
};

Registrations& registrations() {
    static auto* r = new Registrations; // never destroyed, as the state
    return *r;
}

// Another process's change needs no quicker notice than this; changes made here through
// registerClass and the like are noticed at once.
constexpr auto kLookAgainAfter = std::chrono::milliseconds(2);

// Empties the cache when the store moved or its classes hive changed. Call with the mutex.
void refresh(Registrations& r) {
    std::filesystem::path directory = registry::storeDirectory();
    // On the first call the remembered directory is still empty, so a real store directory counts
    // as a move and sets the file path.
    bool moved = directory.native() != r.directory;
    if (moved) {
        r.directory = directory.native();
        r.file = std::move(directory) / "HKEY_CLASSES_ROOT.json";
    }
    auto time = std::chrono::steady_clock::now();
    // Limits how often the file is examined: after a look at 10 ms, a call at 11 ms trusts the
    // cache and one at 12 ms looks again. A moved store skips this wait.
    if (!moved && time - r.looked < kLookAgainAfter)
        return;
    r.looked = time;
    // If stat fails, the stamp keeps its defaults and stands for a missing file.
    FileStamp now;
    struct stat st;
    if (::stat(r.file.c_str(), &st) == 0)
        now = FileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    // A moved store is emptied even if the stamps agree, as two missing files would.
    if (!moved && now == r.stamp)
        return;
    // The stamp is taken before any key is read. If the file changes between the two, the next
    // look sees a different stamp and drops what was read.
    r.stamp = now;
    r.servers.clear();
    r.progIds.clear();
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The registered server library of a class, or nothing.
std::optional<std::string> serverPath(REFCLSID clsid) {
    Registrations& r = registrations();
    std::lock_guard g(r.mutex);
    // The mutex stays held from the refresh to the insertion, so another thread cannot empty the
    // cache in between and leave an old answer in it.
    refresh(r);
    std::string id = guidToString(clsid);
    if (auto it = r.servers.find(id); it != r.servers.end())
        return it->second;
    // A missing key, a missing default value and an empty path all leave this empty, and all are
    // remembered as not registered.
    std::optional<std::string> path;
    if (auto key = Key::open(HKEY_CLASSES_ROOT, "CLSID\\" + id + "\\InprocServer32"))
        if (auto text = key->text(); text && !text->empty())
            path = std::move(text);
    r.servers.emplace(std::move(id), path);
    return path;
}

// The class a programmatic identifier is registered for, from the store only.
std::optional<CLSID> registeredProgId(const std::string& progId) {
    Registrations& r = registrations();
    std::lock_guard g(r.mutex);
    refresh(r);
    // Spellings that differ only in case share one cache entry.
    std::string name = lowered(progId);
    if (auto it = r.progIds.find(name); it != r.progIds.end())
        return it->second;
    // Text that is not a braced GUID counts as no registration.
    std::optional<CLSID> clsid;
    if (auto key = Key::open(HKEY_CLASSES_ROOT, progId + "\\CLSID"))
        if (auto text = key->text())
            clsid = parseGuid(*text);
    r.progIds.emplace(std::move(name), clsid);
    return clsid;
}

// Returns the table's entry for this exact path, opening the library at its first use. Throws
// CO_E_DLLNOTFOUND if it cannot be opened and CO_E_ERRORINDLL if it lacks the required export.
Library loadLibrary(const std::string& path) {
    State& s = state();
    {
        std::lock_guard g(s.mutex);
        if (auto it = s.libraries.find(path); it != s.libraries.end())
            return it->second;
    }
    // Opened without the lock, because the library's static initializers run here and may register
    // factories. RTLD_NOW makes an unresolved symbol fail now and not at a later call; RTLD_LOCAL
    // keeps the library's symbols from resolving those of libraries loaded later.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = ::dlerror();
        throw host::Error(CO_E_DLLNOTFOUND, "CoCreateInstance",
                          "Cannot load " + path + (why ? std::string(": ") + why : ""));
    }
    Library lib;
    lib.handle = h;
    lib.getClassObject = reinterpret_cast<PFN_DllGetClassObject>(::dlsym(h, "DllGetClassObject"));
    lib.canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(::dlsym(h, "DllCanUnloadNow"));
    if (!lib.getClassObject) {
        ::dlclose(h);
        throw host::Error(CO_E_ERRORINDLL, "CoCreateInstance",
                          path + " does not export DllGetClassObject");
    }
    std::lock_guard g(s.mutex);
    // emplace keeps an entry that is already there, so two threads opening the same path both end
    // up with the first one's.
    auto [it, fresh] = s.libraries.emplace(path, lib);
    if (!fresh)
        ::dlclose(h); // another caller opened it meanwhile; dlopen counted us twice
    return it->second;
}

[[noreturn]] void notRegistered(REFCLSID clsid) {
    throw host::Error(REGDB_E_CLASSNOTREG, "CoCreateInstance",
                      "Class not registered: " + guidToString(clsid));
}

ComPtr<IClassFactory> libraryFactory(REFCLSID clsid) {
    auto path = serverPath(clsid);
    if (!path)
        notRegistered(clsid);
    Library lib = loadLibrary(*path);
    ComPtr<IClassFactory> factory;
    // Old error info with the same code would otherwise be taken for this call's.
    clearError();
    // putVoid receives the reference the library hands out, and the smart pointer releases it.
    throwIfFailed(lib.getClassObject(clsid, IClassFactory::iid, factory.putVoid()),
                  "DllGetClassObject");
    if (!factory)
        throw host::Error(E_FAIL, "DllGetClassObject", "The library gave no class factory");
    return factory;
}

// The result is typed as IUnknown but holds the pointer for iid, so callers may pass it on as that
// interface. Also rejects a null object, which a factory function could return.
ComPtr<IUnknown> query(const ComPtr<IUnknown>& obj, REFIID iid) {
    if (!obj)
        throw host::Error(E_FAIL, "CoCreateInstance", "The factory made no object");
    ComPtr<IUnknown> r;
    HRESULT hr = obj->QueryInterface(iid, r.putVoid());
    if (FAILED(hr))
        throw host::Error(hr, "CoCreateInstance", describeHresult(hr));
    return r;
}

// A class factory over an in-process factory function.
class FunctionFactory : public ComObject<NoModule, IClassFactory> {
public:
    explicit FunctionFactory(FactoryFunction f) : make_(std::move(f)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // query adds a reference for the caller, and detach hands it over without releasing it. If
        // anything throws, the output stays null.
        return guard("CreateInstance", [&] { *ppv = query(make_(), iid).detach(); });
    }
    // There is no library to keep loaded, so locking has nothing to do.
    HRESULT LockServer(int) override { return S_OK; }

private:
    FactoryFunction make_;
};

// ---- HostUid -----------------------------------------------------------------------------

class HostUid : public ComObject<NoModule, IHostUid> {
public:
    std::string value() const override { return guidToString(guid_); }
    void setValue(const std::string& text) override {
        // A leading brace decides the reading: such text must parse in full and is not tried as a
        // programmatic identifier.
        if (!text.empty() && text[0] == '{') {
            auto g = parseGuid(text);
            if (!g)
                throw host::Error(CO_E_CLASSSTRING, "HostUid", "Invalid class string: " + text);
            guid_ = *g;
            return;
        }
        // The in-process table is asked before the store. An empty text finds nothing and fails
        // like an unknown name; on any failure the old value stays.
        auto g = clsidFromProgId(text);
        if (!g)
            throw host::Error(CO_E_CLASSSTRING, "HostUid", "Invalid class string: " + text);
        guid_ = *g;
    }
    GUID guid() const override { return guid_; }
    void setGuid(REFGUID g) { guid_ = g; }

private:
    GUID guid_ = GUID_NULL;
};

// ---- HostCategoryObjects -----------------------------------------------------------------

class HostCategoryObjects : public ComObject<NoModule, IHostCategoryObjects> {
public:
    void setCategory(IHostUid* category) override {
        // The classes are listed once, here. Later registrations do not show up in a walk under
        // way, nor after reset, until the category is set again. A null category throws E_POINTER.
        classes_ = categoryClasses(need(category)->guid());
        next_ = 0;
    }
    ComPtr<IUnknown> next() override {
        while (next_ < classes_.size()) {
            try {
                // The index moves on before the creation can fail, so a failing class is not tried
                // twice. With three classes and the second not creatable, the calls give the
                // first, the third, then null.
                return createInstance(classes_[next_++]);
            } catch (const host::Error&) {
                // not creatable here (a missing library, say): the walk goes on
            }
        }
        return nullptr;
    }
    void reset() override { next_ = 0; }

private:
    std::vector<CLSID> classes_;
    std::size_t next_ = 0;
};

// Runs while the state is being built, before another thread can reach it, and so takes no lock.
void addBuiltins(State& s) {
    s.classes.push_back({CLSID_HostUid,
                         "Plotvane.HostUid",
                         [] { return ComPtr<IUnknown>(makeObject<HostUid>()); },
                         {}});
    s.classes.push_back({CLSID_HostCategoryObjects,
                         "Plotvane.HostCategoryObjects",
                         [] { return ComPtr<IUnknown>(makeObject<HostCategoryObjects>()); },
                         {}});
    s.classes.push_back({CLSID_AutomationCollection,
                         "Plotvane.Collection",
                         [] { return ComPtr<IUnknown>(newCollection()); },
                         {}});
}

} // namespace

void detail::lookAtRegistrationsAgain() {
    Registrations& r = registrations();
    std::lock_guard g(r.mutex);
    // Resets only the time of the last look. The next lookup then examines the file, and the
    // cached answers survive if it has not changed.
    r.looked = {};
}

// ---- the C++ face ------------------------------------------------------------------------

ComPtr<IUnknown> createInstance(REFCLSID clsid, REFIID iid) {
    // In-process classes win over a store registration with the same identifier.
    if (auto make = inProcFactory(clsid))
        return query((*make)(), iid);
    ComPtr<IClassFactory> factory = libraryFactory(clsid);
    ComPtr<IUnknown> obj;
    // As in libraryFactory, leftover error info must not be matched to this call.
    clearError();
    throwIfFailed(factory->CreateInstance(nullptr, iid, obj.putVoid()), "CreateInstance");
    if (!obj)
        throw host::Error(E_FAIL, "CreateInstance", "The factory made no object");
    return obj;
}

ComPtr<IUnknown> createInstanceByProgId(const std::string& progId, REFIID iid) {
    auto clsid = clsidFromProgId(progId);
    if (!clsid)
        throw host::Error(REGDB_E_CLASSNOTREG, "CoCreateInstance",
                          "Class not registered: " + progId);
    return createInstance(*clsid, iid);
}

std::optional<CLSID> clsidFromProgId(const std::string& progId) {
    // The identifier becomes part of a key path, so one with a backslash is refused. Text with a
    // leading brace is class identifier text and not looked up by name.
    if (progId.empty() || progId.find('\\') != std::string::npos || progId[0] == '{')
        return std::nullopt;
    {
        State& s = state();
        std::lock_guard g(s.mutex);
        // The first match wins if two classes carry the same identifier. The lock ends with this
        // block, before the cache's mutex is taken.
        for (auto& c : s.classes)
            if (sameText(c.progId, progId))
                return c.clsid;
    }
    return registeredProgId(progId);
}

std::optional<std::string> progIdFromClsid(REFCLSID clsid) {
    {
        State& s = state();
        std::lock_guard g(s.mutex);
        for (auto& c : s.classes)
            if (c.clsid == clsid)
                return c.progId;
    }
    // Read straight from the store at each call; the cache has no map in this direction.
    auto key = Key::open(HKEY_CLASSES_ROOT, "CLSID\\" + guidToString(clsid) + "\\ProgID");
    if (!key)
        return std::nullopt;
    return key->text();
}

CLSID clsidFromString(const std::string& text) {
    // A braced GUID is accepted whether or not such a class is registered; a name has to be.
    if (auto g = parseGuid(text))
        return *g;
    if (auto g = clsidFromProgId(text))
        return *g;
    throw host::Error(CO_E_CLASSSTRING, "CLSIDFromString", "Invalid class string: " + text);
}

void registerFactory(REFCLSID clsid, const std::string& progId, FactoryFunction make,
                     std::vector<GUID> categories) {
    State& s = state();
    std::lock_guard g(s.mutex);
    for (auto& c : s.classes)
        if (c.clsid == clsid) {
            // Replacing in place keeps the class's position, which sets the order in
            // categoryClasses.
            c = InProcClass{clsid, progId, std::move(make), std::move(categories)};
            return;
        }
    s.classes.push_back({clsid, progId, std::move(make), std::move(categories)});
}

void unregisterFactory(REFCLSID clsid) {
    State& s = state();
    std::lock_guard g(s.mutex);
    // Does nothing for an unknown class. Built-in classes sit in the same table and can be removed
    // too.
    std::erase_if(s.classes, [&](const InProcClass& c) { return c.clsid == clsid; });
}

// Lists the store's classes first, in the order of their keys, then in-process ones not yet
// present: A and B stored with B and C in process give A, B, C. Key names that are not GUIDs are
// skipped.
std::vector<CLSID> categoryClasses(REFGUID category) {
    std::vector<CLSID> out;
    if (auto key = Key::open(HKEY_CLASSES_ROOT, "Component Categories\\" + guidToString(category)))
        for (auto& name : key->subkeyNames())
            if (auto g = parseGuid(name))
                out.push_back(*g);
    State& s = state();
    std::lock_guard g(s.mutex);
    for (auto& c : s.classes)
        if (std::find(c.categories.begin(), c.categories.end(), category) != c.categories.end() &&
            std::find(out.begin(), out.end(), c.clsid) == out.end())
            out.push_back(c.clsid);
    return out;
}

std::size_t loadedLibraryCount() {
    State& s = state();
    std::lock_guard g(s.mutex);
    return s.libraries.size();
}

ComPtr<IHostUid> newUid(const std::string& value) {
    auto uid = makeObject<HostUid>();
    uid->setValue(value);
    return ComPtr<IHostUid>(uid);
}

ComPtr<IHostUid> newUid(REFGUID value) {
    auto uid = makeObject<HostUid>();
    // Sets the identifier directly, so it need not belong to a registered class.
    uid->setGuid(value);
    return ComPtr<IHostUid>(uid);
}

} // namespace host::com

// ---- the C functions ---------------------------------------------------------------------

using namespace host::com;

extern "C" {

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Aggregation is not supported. This refusal and the null check return at once and leave the
    // thread's error info unchanged.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    try {
        *ppv = createInstance(clsid, iid).detach();
        return S_OK;
    } catch (...) {
        return toHresult("CoCreateInstance");
    }
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    try {
        ComPtr<IUnknown> factory;
        // The copied function is wrapped in a factory object of its own for each call; a stored
        // class gets the factory its library supplies.
        if (auto make = inProcFactory(clsid))
            factory = makeObject<FunctionFactory>(std::move(*make));
        else
            factory = libraryFactory(clsid);
        *ppv = query(factory, iid).detach();
        return S_OK;
    } catch (...) {
        return toHresult("CoGetClassObject");
    }
}

void CoFreeUnusedLibraries() {
    State& s = state();
    std::vector<void*> closing;
    {
        std::lock_guard g(s.mutex);
        for (auto it = s.libraries.begin(); it != s.libraries.end();) {
            // Asked with the mutex held, so a library's DllCanUnloadNow must not call back into
            // functions here that take it.
            if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
                closing.push_back(it->second.handle);
                it = s.libraries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Closed after the lock is released, since a library's static destructors run here and may
    // withdraw their factories.
    for (void* h : closing)
        ::dlclose(h);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    // Null text is read as empty and ends as an invalid class string, with GUID_NULL as the
    // output.
    try {
        *clsid = clsidFromString(toUtf8(std::u16string_view(text ? text : u"")));
        return S_OK;
    } catch (...) {
        *clsid = GUID_NULL;
        return toHresult("CLSIDFromString");
    }
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    try {
        if (auto g = clsidFromProgId(toUtf8(std::u16string_view(progId ? progId : u"")))) {
            *clsid = *g;
            return S_OK;
        }
        *clsid = GUID_NULL;
        // An unknown name is an ordinary answer here: the code is returned without setting error
        // info.
        return CO_E_CLASSSTRING;
    } catch (...) {
        return toHresult("CLSIDFromProgID");
    }
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    try {
        auto p = progIdFromClsid(clsid);
        if (!p)
            return REGDB_E_CLASSNOTREG;
        std::u16string text = toUtf16(*p);
        // The size is counted in UTF-16 units plus a terminator. The caller releases the buffer
        // with CoTaskMemFree, and the output stays null on every failure.
        auto* buf = static_cast<OLECHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
        if (!buf)
            return E_OUTOFMEMORY;
        std::copy(text.begin(), text.end(), buf);
        buf[text.size()] = 0;
        *out = buf;
        return S_OK;
    } catch (...) {
        return toHresult("ProgIDFromCLSID");
    }
}

} // extern "C"
