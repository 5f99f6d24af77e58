#!/usr/bin/env bash
# Builds the page-drawing benchmark and the model library without sanitizers and runs it:
#   bench/run-model.sh [--pages N]
# Prints DrawPage against PNG export per page for 100 and about 1,000 tiles, and IndexPage
# over every page of the larger book.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_drawpage Kolt_Back_End
PV_BUILD_LIB_DIR="$(cd "$build/lib" && pwd)" exec "$build/bin/bench_drawpage" "$@"
