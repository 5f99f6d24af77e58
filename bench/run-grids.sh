#!/usr/bin/env bash
# Builds the map grid generator's benchmark in a Release tree (build-bench) and runs it; it
# prints each comparison with its ratio.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_grids
"$build/bin/bench_grids" "$@"
