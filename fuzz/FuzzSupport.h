// What every fuzz target needs before its first input: a settings store of its own, seeded
// with the build tree's registrations so the model's classes are found, and the
// environment the tests run in. Message boxes are answered by a scripted service that
// forgets them after each input.
#pragma once

#include "host/framework/ScriptedUi.h"
#include "host/registry/testing/TemporaryStore.h"

#include <cstdlib>
#include <memory>

namespace pvfuzz {

inline host::testing::ScriptedUi& setUp() {
    static host::testing::ScriptedUi* ui = [] {
        ::setenv("PV_BUILD_STORE", PV_FUZZ_BUILD_STORE, 0);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("LANG", "en_US.UTF-8", 1);
        static host::registry::testing::TemporaryStore store;
        return new host::testing::ScriptedUi;
    }();
    ui->clear();
    return *ui;
}

} // namespace pvfuzz
