# Sourced by the run-*.sh scripts: configures the Release benchmark tree ($build) and
# builds the given targets; the build's chatter goes to a log shown only on failure.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${PV_BENCH_BUILD_DIR:-build-bench}
mkdir -p "$build"
bench_build() {
    local log="$build/bench-build.log"
    if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPV_BUILD_BENCH=ON \
               -DPV_BUILD_TESTS=OFF &&
           cmake --build "$build" --target "$@" -j "$(nproc)"; } >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
}
