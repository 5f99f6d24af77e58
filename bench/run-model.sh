#!/usr/bin/env bash
# Builds the page-drawing benchmark and the model library without sanitizers and runs it:
#   bench/run-model.sh [--pages N]
# Prints DrawPage against PNG export per page for 100 and about 1,000 tiles, and IndexPage
# over every page of the larger book.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PV_BENCH_BUILD_DIR:-build-bench}
log="$build/bench_drawpage-build.log"
mkdir -p "$build"
build_or_show() {
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
}
build_or_show cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPV_BUILD_BENCH=ON \
    -DPV_BUILD_TESTS=OFF
build_or_show cmake --build "$build" --target bench_drawpage Kolt_Back_End -j "$(nproc)"
PV_BUILD_LIB_DIR="$(cd "$build/lib" && pwd)" exec "$build/bin/bench_drawpage" "$@"
