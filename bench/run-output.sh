#!/usr/bin/env bash
# Builds the export benchmark without sanitizers and runs it (one command):
#   bench/run-output.sh [--pages N] [--dpi D] [--formats png,pdf] [--keep 1]
# Prints pages per second of the document and of direct Cairo drawing, their ratios, the
# time the data searches take, and resident and peak memory.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_export
exec "$build/bin/bench_export" "$@"
