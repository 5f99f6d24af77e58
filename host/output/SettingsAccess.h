// The exporters' access to the settings store: a key's 32-bit values, read and written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::output {

using SettingValues = std::vector<std::pair<std::string, std::int32_t>>;

// The named 32-bit values present under the current user's key (missing or mistyped values
// are left out); nothing when the key is missing.
std::optional<SettingValues> readSettings(const std::string& keyPath,
                                          const std::vector<std::string>& names);
// Writes the values, creating the key (and its parents) when needed; throws host::Error.
void writeSettings(const std::string& keyPath, const SettingValues& values);

} // namespace host::output
