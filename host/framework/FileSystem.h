// Plain file tests for the system's procedures: they never throw and compare names exactly
// (case-sensitive, as the platform does).
#pragma once

#include <string>

namespace host::fs {

// A regular file (or a link to one).
bool fileExists(const std::string& path) noexcept;
// A file or a folder.
bool pathExists(const std::string& path) noexcept;

} // namespace host::fs
