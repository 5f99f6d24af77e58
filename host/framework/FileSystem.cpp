/*
 * Answers whether a path names a regular file or anything at all; the error_code overloads turn a
 * failed lookup into false instead of an exception.
 */
#include "host/framework/FileSystem.h"

#include <filesystem>
#include <system_error>

namespace host::fs {

bool fileExists(const std::string& path) noexcept {
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

bool pathExists(const std::string& path) noexcept {
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

} // namespace host::fs
