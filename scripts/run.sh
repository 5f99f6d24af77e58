#!/usr/bin/env bash
# Installs what is missing, builds everything (Release, in build-release), makes the sample
# map book under build-release/sample when it is missing or older than its builder, and opens
# it in plotvane.
# Without a display the program runs under Xvfb and writes a screenshot instead.
# --no-book (first argument): the sample without its map book, under build-release/sample-no-book,
# for making the book with the series wizard. Other arguments go to plotvane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${PV_RUN_BUILD_DIR:-build-release}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
# The build tree's own settings store holds the registrations of the libraries it built;
# the sample builder needs them too, as the map book extension stores the sample's book.
export PLOTVANE_HOME="$build/plotvane-home"
mkdir -p "$PLOTVANE_HOME"
sample="$build/sample"
sample_options=()
if [ "${1:-}" = "--no-book" ]; then
    shift
    sample="$build/sample-no-book"
    sample_options=(--no-book)
fi
# Made again when the builder is newer, so an older sample is replaced.
if [ ! -f "$sample/sample.kvd" ] || [ "$build/bin/plotvane-sample" -nt "$sample/sample.kvd" ]; then
    "$build/bin/plotvane-sample" "${sample_options[@]}" "$sample"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/bin/plotvane" "$sample/sample.kvd" "$@"
fi
echo "No display: running under Xvfb, screenshot in $sample/plotvane.png"
exec xvfb-run -a -s "-screen 0 1400x900x24" \
    "$build/bin/plotvane" "$sample/sample.kvd" --screenshot "$sample/plotvane.png" "$@"
