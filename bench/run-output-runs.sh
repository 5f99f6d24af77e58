#!/usr/bin/env bash
# Builds the print and export run benchmark without sanitizers and runs it:
#   bench/run-output-runs.sh [--pages N]
# Prints the export run against DrawPage plus one page export per page (100 and 1,024
# pages, PNG and PDF) and an A0 page tiled onto A4 PostScript files against whole-page draws.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_outputruns Kolt_Back_End
PV_BUILD_LIB_DIR="$(cd "$build/lib" && pwd)" exec "$build/bin/bench_outputruns" "$@"
