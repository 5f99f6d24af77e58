// A settings store of its own for one test: a fresh folder as $PLOTVANE_HOME, seeded with
// the build tree's registrations ($PV_BUILD_STORE) so registered libraries are found, and
// removed afterwards with the previous setting restored.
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
            for (auto& e : fs::directory_iterator(build)) {
                // Hive files only: lock and temporary files stay behind.
                if (e.is_regular_file() && e.path().extension() == ".json") {
                    std::error_code ec;
                    fs::copy_file(e.path(), dir_ / e.path().filename(), ec);
                }
            }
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
    host::testing::TemporaryFolder folder_;
    std::filesystem::path dir_;
    std::optional<std::string> previous_;
};

} // namespace host::registry::testing
