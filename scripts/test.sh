#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer, UndefinedBehaviorSanitizer and
# leak detection on, runs every fuzz target for a short while, then the whole test suite (its
# summary closes the output).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${PV_TEST_BUILD_DIR:-build-sanitize}
cmake -S . -B "$build" -DPV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j "$(nproc)"
# detect_odr_violation=0: a test program may hold a library's code twice on purpose, linked in
# (the front end's core, say) and loaded again as the registered server library, and
# AddressSanitizer takes a global that two loaded modules define alike for a one-definition
# violation. The server libraries keep their symbols hidden, so their copies stay apart; the
# setting keeps a library built without that from failing every test that loads it.
export ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each fuzz target for a bounded time (30 s, all at once) with clang's libFuzzer.
bash scripts/fuzz.sh
cd "$build"
exec ctest --output-on-failure -j "$(nproc)" --timeout 300
