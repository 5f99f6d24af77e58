/*
 * Moves lists of named 32-bit values between the exporters and keys under the current user's
 * registry root.
 */
#include "host/output/SettingsAccess.h"

#include "host/com/Error.h"
#include "host/registry/Registry.h"

namespace host::output {

// An existing key with none of the names gives an empty list, which differs from the nullopt of a
// missing key.
std::optional<SettingValues> readSettings(const std::string& keyPath,
                                          const std::vector<std::string>& names) {
    auto key = registry::Key::open(HKEY_CURRENT_USER, keyPath, KEY_READ);
    if (!key)
        return std::nullopt;
    SettingValues values;
    for (const std::string& name : names)
        if (auto n = key->number(name))
            values.emplace_back(name, std::int32_t(*n));
    return values;
}

void writeSettings(const std::string& keyPath, const SettingValues& values) {
    auto key = registry::Key::create(HKEY_CURRENT_USER, keyPath);
    if (!key)
        throw host::Error(E_ACCESSDENIED, "host_output",
                          "Cannot create the settings key " + keyPath);
    // The first failure throws, and the values before it stay stored.
    for (auto& [name, value] : values) {
        LONG status = key->setNumber(name, DWORD(value));
        if (status != ERROR_SUCCESS)
            throw host::Error(E_FAIL, "host_output",
                              "Cannot store " + name + " under " + keyPath + " (status " +
                                  std::to_string(status) + ")");
    }
}

} // namespace host::output
