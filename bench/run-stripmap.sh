#!/usr/bin/env bash
# Builds the strip map walk benchmark without sanitizers and runs it: the walk over a long
# route against its first half and against a direct GEOS baseline.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_stripwalk
exec "$build/bin/bench_stripwalk" "$@"
