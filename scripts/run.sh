#!/usr/bin/env bash
# Builds everything and opens the bundled sample in the host program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "The host program plotvane is not built yet; there is no main job to run."
