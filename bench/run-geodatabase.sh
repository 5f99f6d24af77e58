#!/usr/bin/env bash
# Builds the data-access benchmarks in a Release tree (build-bench) and runs them; each
# prints its own side-by-side comparison and ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PV_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPV_BUILD_BENCH=ON -DPV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_spatial_query bench_insert -j "$(nproc)"
status=0
echo "== spatial query vs full scan =="
"$build/bin/bench_spatial_query" "$@" || status=1
echo
echo "== insert in one edit session vs ogr2ogr =="
"$build/bin/bench_insert" || status=1
exit $status
