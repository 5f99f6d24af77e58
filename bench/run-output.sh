#!/usr/bin/env bash
# Builds the export benchmark without sanitizers and runs it (one command):
#   bench/run-output.sh [--pages N] [--dpi D] [--formats png,pdf] [--keep 1]
# Prints pages per second of the document and of direct Cairo drawing, their ratios, the
# time the data searches take, and resident and peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PV_BENCH_BUILD_DIR:-build-bench}
log="$build/bench_export-build.log"
mkdir -p "$build"
# The build's own chatter goes to a log, shown only when the build fails.
build_or_show() {
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
}
build_or_show cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPV_BUILD_BENCH=ON \
    -DPV_BUILD_TESTS=OFF
targets=$(cmake --build "$build" --target help 2>/dev/null || true)
if [[ "$targets" == *bench_export* ]]; then
    build_or_show cmake --build "$build" --target bench_export -j "$(nproc)"
    exe="$build/bin/bench_export"
else
    # No bench target in the tree: build the libraries and compile the benchmark here.
    build_or_show cmake --build "$build" --target host_output -j "$(nproc)"
    exe="$build/bench_export"
    lib="$(cd "$build/lib" && pwd)"
    build_or_show g++ -std=c++20 -O2 -I. $(pkg-config --cflags cairo pangocairo gdal) \
        bench/bench_export.cpp -L"$lib" -lhost_output -lhost_carto -lhost_geodatabase \
        -lhost_geometry -lhost_com -lhost_registry $(pkg-config --libs cairo pangocairo gdal) \
        -Wl,-rpath,"$lib" -o "$exe"
fi
exec "$exe" "$@"
