// The C++ face: Key over the handle calls.

#include "host/registry/Registry.h"

#include <cstring>

namespace host::registry {

// Closes the handle held here before taking over o's, so no handle is lost or owned twice. Without
// the self-check, moving a Key onto itself would close its own handle and leave it holding 0.
Key& Key::operator=(Key&& o) noexcept {
    if (this != &o) {
        if (h_)
            RegCloseKey(h_);
        h_ = o.h_;
        // Zero marks a Key without a handle; otherwise o's destructor would close the handle now
        // owned here.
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
    // The view need not end in a zero, so the path is copied into a std::string for the C call.
    // Every failure becomes nullopt, and its status code is dropped.
    if (RegOpenKeyExA(root, std::string(path).c_str(), 0, access, &h) != ERROR_SUCCESS)
        return std::nullopt;
    return Key(h);
}

std::optional<Key> Key::create(HKEY root, std::string_view path) {
    HKEY h = 0;
    // Asks for full access, unlike open with its KEY_READ default, so the setters can work through
    // the returned Key.
    if (RegCreateKeyExA(root, std::string(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    return Key(h);
}

std::optional<Value> Key::value(std::string_view name) const {
    std::string n(name);
    Value v;
    DWORD size = 0;
    // The null buffer makes this call report only the size, which sets the first buffer length for
    // the loop below.
    if (RegQueryValueExA(h_, n.c_str(), nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    v.data.resize(size);
    // Another process may grow the value between the two calls: ask again until it fits.
    for (;;) {
        // The size goes in as the room available and comes out as the size needed or used, so it
        // is set again before each try.
        size = DWORD(v.data.size());
        LONG st = RegQueryValueExA(h_, n.c_str(), nullptr, &v.type,
                                   v.data.empty() ? nullptr : v.data.data(), &size);
        if (st == ERROR_MORE_DATA) {
            v.data.resize(size);
            continue;
        }
        if (st != ERROR_SUCCESS)
            return std::nullopt;
        // Trims the buffer in case the value became shorter after its size was asked for.
        v.data.resize(size);
        return v;
    }
}

std::optional<std::string> Key::text(std::string_view name) const {
    auto v = value(name);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ))
        return std::nullopt;
    std::string s(v->data.begin(), v->data.end());
    // Cuts at the first zero, so the bytes "ab\0cd\0" give "ab". A value stored without a
    // terminating zero is returned whole.
    if (auto z = s.find('\0'); z != std::string::npos)
        s.resize(z);
    return s;
}

std::optional<DWORD> Key::number(std::string_view name) const {
    auto v = value(name);
    // The length is checked as well as the type, because the copy below reads exactly 4 bytes.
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
            // A moved-from string has no specified content, so it must be cleared before the next
            // text is gathered.
            cur.clear();
        } else {
            cur += char(b);
        }
    }
    // Keeps a last text that has no terminating zero: "one\0two" still gives both.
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
    // The extra zero closes the list: {"one", "two"} is stored as the 9 bytes "one\0two\0\0", and
    // an empty list as a single zero.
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
            // Repeats the same index with the larger buffer. At index 0 the unsigned counter wraps
            // round, and the loop's ++i brings it back to 0.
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
    // RegDeleteTreeA can empty the key it is given, so an empty path is refused before the root
    // itself could be the target.
    if (path.empty())
        return ERROR_INVALID_PARAMETER;
    return RegDeleteTreeA(root, std::string(path).c_str());
}

} // namespace host::registry
