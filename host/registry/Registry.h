// The per-user settings store: hives of keys named by backslash-separated paths (compared
// without regard to case) holding typed values. One file per hive under storeDirectory();
// every change is made under a file lock on a fresh read of the file and written to a
// temporary file that is then renamed over it, so two processes writing at once lose
// neither's values and a reader never sees half a file.
//
// The area's public face: this header and codes.h; testing/ holds the tests' support
// (their main, a temporary settings store, a temporary folder, the leak suppressions).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using LONG = std::int32_t;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
// Key handles are 32-bit values; the roots are fixed, opened keys are numbered from 1.
using HKEY = std::uint32_t;
using PHKEY = HKEY*;
using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Status codes.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_BADDB = 1009;

// Access rights asked for when opening.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

extern "C" {
// Opens an existing key only; a missing one answers ERROR_FILE_NOT_FOUND. A null or empty
// subKey opens a new handle to hKey itself.
LONG RegOpenKeyExA(HKEY hKey, const char* subKey, DWORD options, REGSAM samDesired, PHKEY result);
// Opens the key, creating it and any missing keys above it.
LONG RegCreateKeyExA(HKEY hKey, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                     REGSAM samDesired, void* securityAttributes, PHKEY result, DWORD* disposition);
// With data null, reports the type and size only; a buffer smaller than the value gets
// ERROR_MORE_DATA with the size needed in *cbData. A null or empty name is the key's
// default value.
LONG RegQueryValueExA(HKEY hKey, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* cbData);
// Stores the bytes as given (texts include their terminating zero). Never creates a key.
LONG RegSetValueExA(HKEY hKey, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD cbData);
LONG RegDeleteValueA(HKEY hKey, const char* valueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED while it has some).
LONG RegDeleteKeyA(HKEY hKey, const char* subKey);
// Deletes a key with everything below it; a null subKey empties hKey itself.
LONG RegDeleteTreeA(HKEY hKey, const char* subKey);
// Subkeys in the order they were created; *cchName in characters without the zero.
LONG RegEnumKeyExA(HKEY hKey, DWORD index, char* name, DWORD* cchName, DWORD* reserved,
                   char* keyClass, DWORD* cchClass, void* lastWriteTime);
// Values in the order they were first set.
LONG RegEnumValueA(HKEY hKey, DWORD index, char* valueName, DWORD* cchValueName, DWORD* reserved,
                   DWORD* type, BYTE* data, DWORD* cbData);
LONG RegCloseKey(HKEY hKey);
}

namespace host::registry {

// Where the hive files live: $PLOTVANE_HOME, else $XDG_CONFIG_HOME/plotvane, else
// ~/.config/plotvane. Read at every call, so a test may point it elsewhere.
std::filesystem::path storeDirectory();

// Handles opened and not yet closed (for tests that check nothing is left open).
std::size_t openHandleCount();

// A stored value as the store keeps it.
struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Owns an open key handle; the C++ face of the calls above. Failures are status codes, never
// exceptions, so callers decide what "missing" means.
class Key {
public:
    Key() = default;
    explicit Key(HKEY h) : h_(h) {}
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key(Key&& o) noexcept : h_(o.h_) { o.h_ = 0; }
    Key& operator=(Key&& o) noexcept;
    ~Key();

    // Existing keys only.
    static std::optional<Key> open(HKEY root, std::string_view path, REGSAM access = KEY_READ);
    static std::optional<Key> create(HKEY root, std::string_view path);

    HKEY handle() const { return h_; }
    explicit operator bool() const { return h_ != 0; }

    std::optional<Value> value(std::string_view name = {}) const;
    // A text value (REG_SZ or REG_EXPAND_SZ) without its terminating zero.
    std::optional<std::string> text(std::string_view name = {}) const;
    std::optional<DWORD> number(std::string_view name = {}) const;
    std::optional<std::vector<std::string>> texts(std::string_view name = {}) const;

    LONG setValue(std::string_view name, const Value& v);
    LONG setText(std::string_view name, std::string_view text);
    LONG setNumber(std::string_view name, DWORD n);
    LONG setTexts(std::string_view name, const std::vector<std::string>& texts);
    LONG setBytes(std::string_view name, const std::vector<BYTE>& bytes);
    LONG deleteValue(std::string_view name);

    std::vector<std::string> subkeyNames() const;
    std::vector<std::string> valueNames() const;

private:
    HKEY h_ = 0;
};

// Groups changes into one locked read-modify-write per hive: while a Batch lives, the first
// change to a hive takes its file lock and reads it, later changes are made in memory, and
// the end writes each changed hive once. Other processes wait meanwhile. Batches nest.
class Batch {
public:
    Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch();
    // Ends the batch early, reporting whether every hive was written.
    LONG commit() noexcept;

private:
    bool open_ = true;
};

// Deletes root\path and everything below it; ERROR_FILE_NOT_FOUND when it does not exist.
LONG deleteTree(HKEY root, std::string_view path);

} // namespace host::registry
