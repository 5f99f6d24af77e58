#!/usr/bin/env bash
# Builds the map book benchmark and both libraries without sanitizers and runs it:
#   bench/run-mapbook.sh [--tiles N]
# Prints the label conversion beyond its DrawPage calls and the index file, each against its
# direct baseline, over the benchmark town's book.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_mapbook Kolt_Back_End Kolt_Front_End
PLOTVANE_HOME="$(cd "$build" && pwd)/plotvane-home" exec "$build/bin/bench_mapbook" "$@"
