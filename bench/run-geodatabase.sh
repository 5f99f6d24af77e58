#!/usr/bin/env bash
# Builds the data-access benchmarks in a Release tree (build-bench) and runs them; each
# prints its own side-by-side comparison and ratio.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_spatial_query bench_insert
status=0
echo "== spatial query vs full scan =="
"$build/bin/bench_spatial_query" "$@" || status=1
echo
echo "== insert in one edit session vs ogr2ogr =="
"$build/bin/bench_insert" || status=1
exit $status
