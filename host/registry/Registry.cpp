#include "host/registry/Registry.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---- the tree ------------------------------------------------------------------------

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

struct Node {
    std::string name;
    // Both lists keep insertion order: enumeration order is the order of creation.
    std::vector<std::pair<std::string, host::registry::Value>> values;
    std::vector<std::unique_ptr<Node>> children;

    Node* child(std::string_view n) const {
        for (auto& c : children)
            if (sameName(c->name, n))
                return c.get();
        return nullptr;
    }
    host::registry::Value* value(std::string_view n) {
        for (auto& [k, v] : values)
            if (sameName(k, n))
                return &v;
        return nullptr;
    }
};

using Path = std::vector<std::string>;

Path splitPath(const char* text) {
    Path out;
    if (!text)
        return out;
    std::string_view s(text);
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find('\\', start);
        if (end == std::string_view::npos)
            end = s.size();
        if (end > start)
            out.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

Node* find(Node& root, const Path& path) {
    Node* n = &root;
    for (auto& part : path) {
        n = n->child(part);
        if (!n)
            return nullptr;
    }
    return n;
}

// ---- file form -----------------------------------------------------------------------

// Strict UTF-8 only (no overlong forms, no surrogates, nothing above U+10FFFF): the JSON
// writer refuses anything else, so such texts are kept as bytes.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || s.size() - i <= std::size_t(extra))
            return false;
        std::uint32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char b = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((b >> 6) != 2)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

std::string toHex(const std::vector<BYTE>& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (BYTE b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::vector<BYTE> fromHex(const std::string& s) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::runtime_error("bad hex");
    };
    std::vector<BYTE> d;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        d.push_back(BYTE(nibble(s[i]) << 4 | nibble(s[i + 1])));
    return d;
}

// Texts and numbers are written readably; anything else (or a text with odd bytes) as hex.
json valueToJson(const std::string& name, const host::registry::Value& v) {
    json j{{"name", name}, {"type", v.type}};
    const auto& d = v.data;
    std::string_view bytes(reinterpret_cast<const char*>(d.data()), d.size());
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !d.empty() && d.back() == 0 &&
        bytes.substr(0, d.size() - 1).find('\0') == std::string_view::npos &&
        validUtf8(bytes.substr(0, d.size() - 1))) {
        j["text"] = std::string(bytes.substr(0, d.size() - 1));
    } else if (v.type == REG_DWORD && d.size() == 4) {
        DWORD n;
        std::memcpy(&n, d.data(), 4);
        j["number"] = n;
    } else {
        j["hex"] = toHex(d);
    }
    return j;
}

host::registry::Value valueFromJson(const json& j) {
    host::registry::Value v;
    v.type = j.at("type").get<DWORD>();
    if (j.contains("text")) {
        auto s = j["text"].get<std::string>();
        v.data.assign(s.begin(), s.end());
        v.data.push_back(0);
    } else if (j.contains("number")) {
        DWORD n = j["number"].get<DWORD>();
        v.data.resize(4);
        std::memcpy(v.data.data(), &n, 4);
    } else {
        v.data = fromHex(j.at("hex").get<std::string>());
    }
    return v;
}

json nodeToJson(const Node& n) {
    json j{{"name", n.name}};
    json values = json::array();
    for (auto& [k, v] : n.values)
        values.push_back(valueToJson(k, v));
    json keys = json::array();
    for (auto& c : n.children)
        keys.push_back(nodeToJson(*c));
    j["values"] = std::move(values);
    j["keys"] = std::move(keys);
    return j;
}

void nodeFromJson(const json& j, Node& n) {
    n.name = j.value("name", "");
    if (j.contains("values"))
        for (auto& v : j["values"])
            n.values.emplace_back(v.at("name").get<std::string>(), valueFromJson(v));
    if (j.contains("keys"))
        for (auto& k : j["keys"]) {
            auto c = std::make_unique<Node>();
            nodeFromJson(k, *c);
            n.children.push_back(std::move(c));
        }
}

// ---- hives on disk -------------------------------------------------------------------

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Stamp stampOf(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct Hive {
    Node root;
    Stamp stamp; // of the file the tree was read from; size -1 when there was none
    bool loaded = false;
};

// Reads the file into root. A missing file is an empty hive; a damaged one fails.
bool readFile(const fs::path& file, Hive& hive) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    hive.root = Node{};
    if (fd < 0) {
        hive.stamp = Stamp{};
        hive.loaded = true;
        return errno == ENOENT;
    }
    struct stat st;
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        text.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n <= 0) {
                ok = false;
                break;
            }
            got += std::size_t(n);
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    try {
        if (!text.empty())
            nodeFromJson(json::parse(text).at("root"), hive.root);
    } catch (const std::exception&) {
        hive.root = Node{};
        return false;
    }
    hive.stamp = stampOf(st);
    hive.loaded = true;
    return true;
}

// Flushes a folder's entries, so a rename in it survives a power loss.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeFile(const fs::path& file, Hive& hive) {
    std::string text;
    try {
        text = json{{"format", 1}, {"root", nodeToJson(hive.root)}}.dump(1);
    } catch (const std::exception&) {
        return false; // nothing on disk has changed
    }
    fs::path tmp = file;
    tmp += ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t put = 0;
    bool ok = true;
    while (put < text.size()) {
        ssize_t n = ::write(fd, text.data() + put, text.size() - put);
        if (n <= 0) {
            ok = false;
            break;
        }
        put += std::size_t(n);
    }
    // The rename must not publish a file whose bytes are not yet on disk.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(file.parent_path());
    struct stat st;
    if (::stat(file.c_str(), &st) == 0)
        hive.stamp = stampOf(st);
    return true;
}

// ---- process state -------------------------------------------------------------------

struct Handle {
    fs::path file;
    Path path;
    REGSAM access;
};

struct Held {
    int lock = -1; // the hive's lock file, flocked for the whole batch
    bool dirty = false;
    bool failed = false;
};

struct State {
    std::mutex mutex;
    std::map<fs::path, Hive> hives;
    std::map<HKEY, Handle> handles;
    HKEY next = 1;
    int batchDepth = 0;
    std::map<fs::path, Held> held; // hives locked by the open batch
};

// Never destroyed: keys may be closed by other libraries' static destructors.
State& state() {
    static State* s = new State;
    return *s;
}

const char* hiveFileName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT.json";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER.json";
    default:
        return nullptr;
    }
}

// Where a handle points; false for an unknown handle. Call with the mutex held.
bool resolve(State& s, HKEY h, Handle& out) {
    if (const char* name = hiveFileName(h)) {
        out = Handle{host::registry::storeDirectory() / name, {}, KEY_ALL_ACCESS};
        return true;
    }
    auto it = s.handles.find(h);
    if (it == s.handles.end())
        return false;
    out = it->second;
    return true;
}

// The hive as on disk now; re-read only when the file changed since it was read.
Hive* current(State& s, const fs::path& file) {
    Hive& hive = s.hives[file];
    struct stat st;
    Stamp now;
    if (::stat(file.c_str(), &st) == 0)
        now = stampOf(st);
    if (!hive.loaded || !(now == hive.stamp)) {
        if (!readFile(file, hive))
            return nullptr;
    }
    return &hive;
}

int lockHive(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path lockName = file;
    lockName += ".lock";
    int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0)
        return -1;
    while (::flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(lock);
            return -1;
        }
    }
    // Only the lock holder writes a temporary file, so any left now is a killed writer's.
    std::string prefix = file.filename().string() + ".tmp.";
    for (auto& e : fs::directory_iterator(file.parent_path(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            fs::remove(e.path(), ec);
    return lock;
}

void unlockHive(int lock) {
    ::flock(lock, LOCK_UN);
    ::close(lock);
}

// Releases a hive lock when the scope ends, however it ends.
class HiveLock {
public:
    explicit HiveLock(const fs::path& file) : fd_(lockHive(file)) {}
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    ~HiveLock() {
        if (fd_ >= 0)
            unlockHive(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Runs a change on a fresh read of the hive under the hive's file lock and writes the result
// when the change says so, so concurrent writers in other processes merge rather than race.
// Inside a batch the lock and the read are the batch's, and the write waits for its end.
template <class F> LONG change(State& s, const fs::path& file, F&& f) {
    Hive& hive = s.hives[file];
    if (s.batchDepth > 0) {
        auto [it, first] = s.held.try_emplace(file);
        Held& held = it->second;
        if (first) {
            held.lock = lockHive(file);
            if (held.lock < 0 || !readFile(file, hive))
                held.failed = true;
        }
        if (held.failed)
            return held.lock < 0 ? ERROR_CANTWRITE : ERROR_BADDB;
        bool dirty = false;
        LONG status = ERROR_CANTWRITE;
        try {
            status = f(hive.root, dirty);
        } catch (...) {
            // Half changed: the batch writes nothing of this hive and reads it again later.
            held.failed = true;
            hive.loaded = false;
            throw;
        }
        held.dirty = held.dirty || dirty;
        return status;
    }
    HiveLock lock(file);
    if (!lock.held())
        return ERROR_CANTWRITE;
    if (!readFile(file, hive)) {
        hive.loaded = false;
        return ERROR_BADDB;
    }
    LONG status = ERROR_CANTWRITE;
    try {
        bool dirty = false;
        status = f(hive.root, dirty);
        if (status == ERROR_SUCCESS && dirty && !writeFile(file, hive))
            status = ERROR_CANTWRITE;
    } catch (const std::bad_alloc&) {
        status = ERROR_OUTOFMEMORY;
    } catch (const std::exception&) {
        status = ERROR_CANTWRITE;
    }
    if (status != ERROR_SUCCESS)
        hive.loaded = false; // the tree may be half changed: read it again next time
    return status;
}

HKEY addHandle(State& s, Handle h) {
    while (s.handles.count(s.next) || s.next == 0 || s.next >= HKEY_CLASSES_ROOT)
        s.next = s.next >= HKEY_CLASSES_ROOT ? 1 : s.next + 1;
    HKEY id = s.next++;
    s.handles.emplace(id, std::move(h));
    return id;
}

Path joined(const Path& base, const Path& more) {
    Path p = base;
    p.insert(p.end(), more.begin(), more.end());
    return p;
}

LONG copyOut(const std::vector<BYTE>& src, DWORD type, DWORD* typeOut, BYTE* data, DWORD* cbData) {
    if (typeOut)
        *typeOut = type;
    if (!data) {
        if (cbData)
            *cbData = DWORD(src.size());
        return ERROR_SUCCESS;
    }
    if (!cbData)
        return ERROR_INVALID_PARAMETER;
    if (*cbData < src.size()) {
        *cbData = DWORD(src.size());
        return ERROR_MORE_DATA;
    }
    if (!src.empty())
        std::memcpy(data, src.data(), src.size());
    *cbData = DWORD(src.size());
    return ERROR_SUCCESS;
}

LONG copyName(const std::string& name, char* out, DWORD* cch) {
    if (!out || !cch)
        return ERROR_INVALID_PARAMETER;
    if (*cch < name.size() + 1) {
        *cch = DWORD(name.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    *cch = DWORD(name.size());
    return ERROR_SUCCESS;
}

// Runs f(state, handle) under the mutex for the handle hKey names. No exception leaves: the
// callers are C calls answering a status.
template <class F> LONG withHandle(HKEY hKey, F&& f) noexcept {
    try {
        State& s = state();
        std::lock_guard g(s.mutex);
        Handle h;
        if (!resolve(s, hKey, h))
            return ERROR_INVALID_HANDLE;
        return f(s, h);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    } catch (...) {
        return ERROR_BADDB;
    }
}

// Runs f on the key a handle points to, as the hive is on disk now.
template <class F> LONG readKey(HKEY hKey, F&& f) {
    return withHandle(hKey, [&](State& s, Handle& h) -> LONG {
        Hive* hive = current(s, h.file);
        if (!hive)
            return ERROR_BADDB;
        Node* n = find(hive->root, h.path);
        if (!n)
            return ERROR_KEY_DELETED;
        return f(*n);
    });
}

// Changes the values of the key a handle opened for setting them (see change()).
template <class F> LONG changeValues(HKEY hKey, F&& f) {
    return withHandle(hKey, [&](State& s, Handle& h) -> LONG {
        if (!(h.access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        return change(s, h.file, [&](Node& root, bool& dirty) -> LONG {
            Node* n = find(root, h.path);
            if (!n)
                return ERROR_KEY_DELETED;
            return f(*n, dirty);
        });
    });
}

} // namespace

// ---- the calls -----------------------------------------------------------------------

extern "C" {

LONG RegOpenKeyExA(HKEY hKey, const char* subKey, DWORD, REGSAM samDesired, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    return withHandle(hKey, [&](State& s, Handle& base) -> LONG {
        Hive* hive = current(s, base.file);
        if (!hive)
            return ERROR_BADDB;
        if (!find(hive->root, base.path))
            return ERROR_KEY_DELETED;
        Path path = joined(base.path, splitPath(subKey));
        if (!find(hive->root, path))
            return ERROR_FILE_NOT_FOUND;
        *result = addHandle(s, Handle{base.file, std::move(path), samDesired});
        return ERROR_SUCCESS;
    });
}

LONG RegCreateKeyExA(HKEY hKey, const char* subKey, DWORD, char*, DWORD, REGSAM samDesired, void*,
                     PHKEY result, DWORD* disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    return withHandle(hKey, [&](State& s, Handle& base) -> LONG {
        Path path = joined(base.path, splitPath(subKey));
        for (auto& part : path)
            if (!validUtf8(part))
                return ERROR_INVALID_PARAMETER;
        bool created = false;
        LONG status = ERROR_SUCCESS;
        Hive* hive = current(s, base.file);
        if (!hive || !find(hive->root, path)) {
            status = change(s, base.file, [&](Node& root, bool& dirty) -> LONG {
                Node* n = find(root, base.path);
                if (!n)
                    return ERROR_KEY_DELETED;
                for (std::size_t i = base.path.size(); i < path.size(); ++i) {
                    Node* c = n->child(path[i]);
                    if (!c) {
                        auto fresh = std::make_unique<Node>();
                        fresh->name = path[i];
                        c = fresh.get();
                        n->children.push_back(std::move(fresh));
                        dirty = created = true;
                    }
                    n = c;
                }
                return ERROR_SUCCESS;
            });
        }
        if (status != ERROR_SUCCESS)
            return status;
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = addHandle(s, Handle{base.file, std::move(path), samDesired});
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExA(HKEY hKey, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                      DWORD* cbData) {
    return readKey(hKey, [&](Node& n) -> LONG {
        auto* v = n.value(valueName ? valueName : "");
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        return copyOut(v->data, v->type, type, data, cbData);
    });
}

LONG RegSetValueExA(HKEY hKey, const char* valueName, DWORD, DWORD type, const BYTE* data,
                    DWORD cbData) {
    if (!data && cbData)
        return ERROR_INVALID_PARAMETER;
    std::string_view name = valueName ? valueName : "";
    if (!validUtf8(name))
        return ERROR_INVALID_PARAMETER;
    return changeValues(hKey, [&](Node& n, bool& dirty) -> LONG {
        host::registry::Value value{type, std::vector<BYTE>(data, data + cbData)};
        if (auto* v = n.value(name))
            *v = value;
        else
            n.values.emplace_back(std::string(name), value);
        dirty = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY hKey, const char* valueName) {
    std::string name = valueName ? valueName : "";
    return changeValues(hKey, [&](Node& n, bool& dirty) -> LONG {
        for (auto it = n.values.begin(); it != n.values.end(); ++it)
            if (sameName(it->first, name)) {
                n.values.erase(it);
                dirty = true;
                return ERROR_SUCCESS;
            }
        return ERROR_FILE_NOT_FOUND;
    });
}

static LONG deleteKey(HKEY hKey, const char* subKey, bool tree) {
    return withHandle(hKey, [&](State& s, Handle& h) -> LONG {
        Path rel = splitPath(subKey);
        if (rel.empty() && !tree)
            return ERROR_INVALID_PARAMETER;
        return change(s, h.file, [&](Node& root, bool& dirty) -> LONG {
            Node* n = find(root, h.path);
            if (!n)
                return ERROR_KEY_DELETED;
            if (rel.empty()) { // empty the key itself
                dirty = !n->children.empty() || !n->values.empty();
                n->children.clear();
                n->values.clear();
                return ERROR_SUCCESS;
            }
            Path parentPath(rel.begin(), rel.end() - 1);
            Node* parent = find(*n, parentPath);
            Node* target = parent ? parent->child(rel.back()) : nullptr;
            if (!target)
                return ERROR_FILE_NOT_FOUND;
            if (!tree && !target->children.empty())
                return ERROR_ACCESS_DENIED;
            auto& kids = parent->children;
            for (auto it = kids.begin(); it != kids.end(); ++it)
                if (it->get() == target) {
                    kids.erase(it);
                    break;
                }
            dirty = true;
            return ERROR_SUCCESS;
        });
    });
}

LONG RegDeleteKeyA(HKEY hKey, const char* subKey) {
    return deleteKey(hKey, subKey, false);
}

LONG RegDeleteTreeA(HKEY hKey, const char* subKey) {
    return deleteKey(hKey, subKey, true);
}

LONG RegEnumKeyExA(HKEY hKey, DWORD index, char* name, DWORD* cchName, DWORD*, char*, DWORD*,
                   void*) {
    return readKey(hKey, [&](Node& n) -> LONG {
        if (index >= n.children.size())
            return ERROR_NO_MORE_ITEMS;
        return copyName(n.children[index]->name, name, cchName);
    });
}

LONG RegEnumValueA(HKEY hKey, DWORD index, char* valueName, DWORD* cchValueName, DWORD*,
                   DWORD* type, BYTE* data, DWORD* cbData) {
    return readKey(hKey, [&](Node& n) -> LONG {
        if (index >= n.values.size())
            return ERROR_NO_MORE_ITEMS;
        auto& [k, v] = n.values[index];
        if (LONG st = copyName(k, valueName, cchValueName); st != ERROR_SUCCESS)
            return st;
        return copyOut(v.data, v.type, type, data, cbData);
    });
}

LONG RegCloseKey(HKEY hKey) {
    if (hiveFileName(hKey))
        return ERROR_SUCCESS;
    State& s = state();
    std::lock_guard g(s.mutex);
    return s.handles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // extern "C"

// ---- C++ face ------------------------------------------------------------------------

namespace host::registry {

fs::path storeDirectory() {
    if (const char* home = std::getenv("PLOTVANE_HOME"); home && *home)
        return fs::path(home);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return fs::path(xdg) / "plotvane";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".config" / "plotvane";
}

std::size_t openHandleCount() {
    State& s = state();
    std::lock_guard g(s.mutex);
    return s.handles.size();
}

Batch::Batch() {
    State& s = state();
    std::lock_guard g(s.mutex);
    ++s.batchDepth;
}

Batch::~Batch() {
    commit();
}

LONG Batch::commit() noexcept {
    if (!open_)
        return ERROR_SUCCESS;
    open_ = false;
    State& s = state();
    std::lock_guard g(s.mutex);
    if (--s.batchDepth > 0)
        return ERROR_SUCCESS;
    LONG status = ERROR_SUCCESS;
    for (auto& [file, held] : s.held) {
        try {
            Hive& hive = s.hives[file];
            if (held.failed) {
                status = ERROR_CANTWRITE;
            } else if (held.dirty && !writeFile(file, hive)) {
                status = ERROR_CANTWRITE;
                hive.loaded = false;
            }
        } catch (...) {
            status = ERROR_OUTOFMEMORY;
        }
        if (held.lock >= 0)
            unlockHive(held.lock);
    }
    s.held.clear();
    return status;
}

Key& Key::operator=(Key&& o) noexcept {
    if (this != &o) {
        if (h_)
            RegCloseKey(h_);
        h_ = o.h_;
        o.h_ = 0;
    }
    return *this;
}

Key::~Key() {
    if (h_)
        RegCloseKey(h_);
}

std::optional<Key> Key::open(HKEY root, std::string_view path, REGSAM access) {
    HKEY h = 0;
    if (RegOpenKeyExA(root, std::string(path).c_str(), 0, access, &h) != ERROR_SUCCESS)
        return std::nullopt;
    return Key(h);
}

std::optional<Key> Key::create(HKEY root, std::string_view path) {
    HKEY h = 0;
    if (RegCreateKeyExA(root, std::string(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    return Key(h);
}

std::optional<Value> Key::value(std::string_view name) const {
    std::string n(name);
    Value v;
    DWORD size = 0;
    if (RegQueryValueExA(h_, n.c_str(), nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    v.data.resize(size);
    // Another process may grow the value between the two calls: ask again until it fits.
    for (;;) {
        size = DWORD(v.data.size());
        LONG st = RegQueryValueExA(h_, n.c_str(), nullptr, &v.type,
                                   v.data.empty() ? nullptr : v.data.data(), &size);
        if (st == ERROR_MORE_DATA) {
            v.data.resize(size);
            continue;
        }
        if (st != ERROR_SUCCESS)
            return std::nullopt;
        v.data.resize(size);
        return v;
    }
}

std::optional<std::string> Key::text(std::string_view name) const {
    auto v = value(name);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ))
        return std::nullopt;
    std::string s(v->data.begin(), v->data.end());
    if (auto z = s.find('\0'); z != std::string::npos)
        s.resize(z);
    return s;
}

std::optional<DWORD> Key::number(std::string_view name) const {
    auto v = value(name);
    if (!v || v->type != REG_DWORD || v->data.size() != 4)
        return std::nullopt;
    DWORD n;
    std::memcpy(&n, v->data.data(), 4);
    return n;
}

std::optional<std::vector<std::string>> Key::texts(std::string_view name) const {
    auto v = value(name);
    if (!v || v->type != REG_MULTI_SZ)
        return std::nullopt;
    std::vector<std::string> out;
    std::string cur;
    for (BYTE b : v->data) {
        if (b == 0) {
            if (cur.empty())
                break; // the empty text ends the list
            out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += char(b);
        }
    }
    if (!cur.empty())
        out.push_back(std::move(cur));
    return out;
}

LONG Key::setValue(std::string_view name, const Value& v) {
    return RegSetValueExA(h_, std::string(name).c_str(), 0, v.type, v.data.data(),
                          DWORD(v.data.size()));
}

LONG Key::setText(std::string_view name, std::string_view text) {
    Value v{REG_SZ, std::vector<BYTE>(text.begin(), text.end())};
    v.data.push_back(0);
    return setValue(name, v);
}

LONG Key::setNumber(std::string_view name, DWORD n) {
    Value v{REG_DWORD, std::vector<BYTE>(4)};
    std::memcpy(v.data.data(), &n, 4);
    return setValue(name, v);
}

LONG Key::setTexts(std::string_view name, const std::vector<std::string>& texts) {
    Value v{REG_MULTI_SZ, {}};
    for (auto& t : texts) {
        v.data.insert(v.data.end(), t.begin(), t.end());
        v.data.push_back(0);
    }
    v.data.push_back(0);
    return setValue(name, v);
}

LONG Key::setBytes(std::string_view name, const std::vector<BYTE>& bytes) {
    return setValue(name, Value{REG_BINARY, bytes});
}

LONG Key::deleteValue(std::string_view name) {
    return RegDeleteValueA(h_, std::string(name).c_str());
}

namespace {
// Every name an enumeration call gives, index by index, growing the buffer when a name is long.
template <class Enum> std::vector<std::string> enumNames(Enum&& next) {
    std::vector<std::string> out;
    std::vector<char> buf(256);
    for (DWORD i = 0;; ++i) {
        DWORD n = DWORD(buf.size());
        LONG st = next(i, buf.data(), &n);
        if (st == ERROR_MORE_DATA) {
            buf.resize(n + 1);
            --i;
            continue;
        }
        if (st != ERROR_SUCCESS)
            break;
        out.emplace_back(buf.data(), n);
    }
    return out;
}
} // namespace

std::vector<std::string> Key::subkeyNames() const {
    return enumNames([this](DWORD i, char* name, DWORD* n) {
        return RegEnumKeyExA(h_, i, name, n, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::string> Key::valueNames() const {
    return enumNames([this](DWORD i, char* name, DWORD* n) {
        return RegEnumValueA(h_, i, name, n, nullptr, nullptr, nullptr, nullptr);
    });
}

LONG deleteTree(HKEY root, std::string_view path) {
    if (path.empty())
        return ERROR_INVALID_PARAMETER;
    return RegDeleteTreeA(root, std::string(path).c_str());
}

} // namespace host::registry
