// The handle calls: numbered handles onto keys of the hives, and the C calls on them.

#include "host/registry/Hive.h"

#include <cstring>

using namespace host::registry::detail;

namespace {

// The roots are fixed handles that have no entry in the handle table. A null answer means "not a
// root", which resolve() and RegCloseKey() both use to tell the two kinds apart.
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
        // The store folder is worked out anew for a root on each call, while an opened handle
        // keeps the file it was opened with.
        out = Handle{host::registry::storeDirectory() / name, {}, KEY_ALL_ACCESS};
        return true;
    }
    auto it = s.handles.find(h);
    if (it == s.handles.end())
        return false;
    out = it->second;
    return true;
}

HKEY addHandle(State& s, Handle h) {
    // Skips numbers still in use, 0, which the open calls hand back on failure, and the range from
    // HKEY_CLASSES_ROOT up, which belongs to the roots. With next at HKEY_CLASSES_ROOT and handles
    // 1 and 2 open, it wraps to 1, steps to 3, gives that out and leaves next at 4.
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

// Follows the registry's size protocol. Without a buffer it only reports the size; with one that
// is too small it copies nothing but still sets type and size, so six bytes offered a room of four
// give ERROR_MORE_DATA and *cbData = 6.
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
    // data() of an empty vector may be null, which memcpy() does not allow even for zero bytes.
    if (!src.empty())
        std::memcpy(data, src.data(), src.size());
    *cbData = DWORD(src.size());
    return ERROR_SUCCESS;
}

LONG copyName(const std::string& name, char* out, DWORD* cch) {
    if (!out || !cch)
        return ERROR_INVALID_PARAMETER;
    // The room passed in must include the terminator, but the length handed back does not count
    // it: "Path" needs *cch of at least 5 and returns 4. A caller that retries after
    // ERROR_MORE_DATA has to add one.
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
        // Held until f returns, so resolving the handle and using the tree are one step for other
        // threads. The mutex is not recursive: f must not make another registry call.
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
        // A handle stores a path, not a node pointer, because a re-read replaces the whole tree.
        // The key may have been deleted since the handle was opened, here or in another process,
        // so it is looked up each time.
        Node* n = find(hive->root, h.path);
        if (!n)
            return ERROR_KEY_DELETED;
        return f(*n);
    });
}

// Changes the values of the key a handle opened for setting them (see change()).
template <class F> LONG changeValues(HKEY hKey, F&& f) {
    return withHandle(hKey, [&](State& s, Handle& h) -> LONG {
        // The access asked for when the handle was opened decides here, before the hive file is
        // locked or read.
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
        // Checked apart from the full path, so that a deleted base key and a subkey that never
        // existed give different errors.
        if (!find(hive->root, base.path))
            return ERROR_KEY_DELETED;
        // A null or empty subKey adds no parts, which opens a second, independent handle on the
        // same key.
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
        // Key names are written as JSON strings and have no hex form to fall back on as value data
        // has, so a bad one is refused before it enters the tree.
        for (auto& part : path)
            if (!validUtf8(part))
                return ERROR_INVALID_PARAMETER;
        bool created = false;
        LONG status = ERROR_SUCCESS;
        Hive* hive = current(s, base.file);
        // An existing key is opened without taking the file lock. If the key is absent, or the
        // hive cannot be read, change() reads the file again under the lock and its status is the
        // answer.
        if (!hive || !find(hive->root, path)) {
            status = change(s, base.file, [&](Node& root, bool& dirty) -> LONG {
                Node* n = find(root, base.path);
                if (!n)
                    return ERROR_KEY_DELETED;
                // Starts behind the base key's own parts and creates only what is missing. With
                // base Software\A and subKey B\C, i runs over 2 and 3. Another process may have
                // made the key before the lock was taken; then nothing is created and the
                // disposition says it existed.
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
        // A null name and an empty one both mean the key's unnamed value.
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
        // Replacing keeps the value's place in the enumeration and the spelling of its first name;
        // a new value goes to the end.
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
                // Erasing invalidates the iterator, so the loop must be left at once.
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
                // Has to be worked out before the lists are cleared, since afterwards it would be
                // false every time and the change would not be written.
                dirty = !n->children.empty() || !n->values.empty();
                n->children.clear();
                n->values.clear();
                return ERROR_SUCCESS;
            }
            // For A\B\C the parent is A\B and the target C; a single part leaves this path empty,
            // and find() then returns the key itself.
            Path parentPath(rel.begin(), rel.end() - 1);
            Node* parent = find(*n, parentPath);
            Node* target = parent ? parent->child(rel.back()) : nullptr;
            if (!target)
                return ERROR_FILE_NOT_FOUND;
            // Only subkeys block a plain delete; values go with the key.
            if (!tree && !target->children.empty())
                return ERROR_ACCESS_DENIED;
            auto& kids = parent->children;
            for (auto it = kids.begin(); it != kids.end(); ++it)
                if (it->get() == target) {
                    // The list owns the node, so this frees the whole subtree and leaves target
                    // dangling. Handles opened on those keys stay in the table and answer
                    // ERROR_KEY_DELETED unless the path is created again.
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
        // The index is a position in the current list, not a stable number: after key 0 is
        // deleted, the former key 1 answers to 0.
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
        // The name goes first, so when its buffer is too small the type, data and data size are
        // left untouched.
        if (LONG st = copyName(k, valueName, cchValueName); st != ERROR_SUCCESS)
            return st;
        return copyOut(v.data, v.type, type, data, cbData);
    });
}

LONG RegCloseKey(HKEY hKey) {
    // Closing a root succeeds without effect, and it can still be used afterwards.
    if (hiveFileName(hKey))
        return ERROR_SUCCESS;
    State& s = state();
    std::lock_guard g(s.mutex);
    return s.handles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // extern "C"

namespace host::registry {

std::size_t openHandleCount() {
    State& s = state();
    std::lock_guard g(s.mutex);
    return s.handles.size();
}

} // namespace host::registry
