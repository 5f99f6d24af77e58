#!/usr/bin/env bash
# Builds the row-cache benchmark without sanitizers and runs it:
#   bench/run-rowcache.sh [--pages N]
# Prints page export to PNG and PDF with a detail and an overview frame (and to PNG with the
# detail frame alone), with the rows of searches asked for again kept and without, and the
# peak memory of each run.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_rowcache
exec "$build/bin/bench_rowcache" "$@"
