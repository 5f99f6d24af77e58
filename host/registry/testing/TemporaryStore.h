// A settings store of its own for one test: a fresh folder as $PLOTVANE_HOME, seeded with
// the build tree's registrations ($PV_BUILD_STORE) so registered libraries are found, and
// removed afterwards with the previous setting restored. Only the class hive is taken: the
// user hive there holds whatever plotvane, run against the build tree, last recorded.
#pragma once

#include "host/registry/testing/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace host::registry::testing {

class TemporaryStore {
public:
    explicit TemporaryStore(bool seedFromBuild = true) : dir_(folder_.path()) {
        namespace fs = std::filesystem;
        if (const char* old = std::getenv("PLOTVANE_HOME"))
            previous_ = old;
        const char* build = std::getenv("PV_BUILD_STORE");
        if (seedFromBuild && build && *build && fs::is_directory(build)) {
            std::error_code ec;
            fs::copy_file(fs::path(build) / ClassHive, dir_ / ClassHive, ec);
        }
        ::setenv("PLOTVANE_HOME", dir_.c_str(), 1);
    }
    TemporaryStore(const TemporaryStore&) = delete;
    TemporaryStore& operator=(const TemporaryStore&) = delete;
    ~TemporaryStore() {
        if (previous_)
            ::setenv("PLOTVANE_HOME", previous_->c_str(), 1);
        else
            ::unsetenv("PLOTVANE_HOME");
    }

    const std::filesystem::path& path() const { return dir_; }

private:
    static constexpr const char* ClassHive = "HKEY_CLASSES_ROOT.json";

    host::testing::TemporaryFolder folder_;
    std::filesystem::path dir_;
    std::optional<std::string> previous_;
};

} // namespace host::registry::testing
