// The main of every test program: each test runs against its own temporary settings store,
// so no test sees another's settings and none touches the user's. It also sets the
// environment tests rely on (ctest passes only one variable through gtest_discover_tests).
#include "host/registry/testing/TemporaryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class StorePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        store_ = std::make_unique<host::registry::testing::TemporaryStore>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { store_.reset(); }

    std::unique_ptr<host::registry::testing::TemporaryStore> store_;
};

} // namespace

int main(int argc, char** argv) {
    ::setenv("PV_BUILD_LIB_DIR", PV_TEST_BUILD_LIB_DIR, 0);
    ::setenv("PV_SOURCE_DIR", PV_TEST_SOURCE_DIR, 0);
    ::setenv("PV_BUILD_STORE", PV_TEST_BUILD_STORE, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::testing::InitGoogleTest(&argc, argv);
    // Suite set-up and tear-down run outside any test: they get a store of their own too.
    host::registry::testing::TemporaryStore outsideTests;
    ::testing::UnitTest::GetInstance()->listeners().Append(new StorePerTest);
    return RUN_ALL_TESTS();
}
