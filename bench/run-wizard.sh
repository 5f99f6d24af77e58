#!/usr/bin/env bash
# Builds the series wizard benchmark and the libraries without sanitizers and runs it:
#   bench/run-wizard.sh [--sides 50,100]
# Prints the time per field when the index layer is chosen, and Finish with suppression
# against a direct OGR loop, for 2,500 and 10,000 tiles.
set -euo pipefail
source "$(dirname "$0")/build.sh"
bench_build bench_wizard Kolt_Back_End Kolt_Front_End
exec "$build/bin/bench_wizard" "$@"
