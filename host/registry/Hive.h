// The store's own insides: the key tree, the hive files with their locking, and the
// process state the handle calls and the C++ face share. Not part of the area's face.
#pragma once

#include "host/registry/Registry.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace host::registry::detail {

namespace fs = std::filesystem;

// ---- the tree ------------------------------------------------------------------------

bool sameName(std::string_view a, std::string_view b);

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

Path splitPath(const char* text);
Node* find(Node& root, const Path& path);

// ---- file form -----------------------------------------------------------------------

// Strict UTF-8 only (no overlong forms, no surrogates, nothing above U+10FFFF): the JSON
// writer refuses anything else, so such texts are kept as bytes.
bool validUtf8(std::string_view s);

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

struct Hive {
    Node root;
    Stamp stamp; // of the file the tree was read from; size -1 when there was none
    bool loaded = false;
};

// Reads the file into root. A missing file is an empty hive; a damaged one fails.
bool readFile(const fs::path& file, Hive& hive);
bool writeFile(const fs::path& file, Hive& hive);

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
State& state();

// The hive as on disk now; re-read only when the file changed since it was read.
Hive* current(State& s, const fs::path& file);

// ---- locking -------------------------------------------------------------------------

int lockHive(const fs::path& file);
void unlockHive(int lock);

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

} // namespace host::registry::detail
