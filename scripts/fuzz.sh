#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (address, undefined-behaviour and leak
# sanitizers on) and runs each, all at once, for a bounded time from its seed corpus. A
# crash, a leak, a sanitizer report, an input slower than 10 s or one taking more than 2 GB
# fails the run; the inputs that did are kept in <build>/fuzz-artifacts.
# Skipped when clang or its libFuzzer is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null 2>&1 ||
    [ ! -f "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-$(uname -m).a" ]; then
    echo "fuzz: clang++ with libFuzzer not found, fuzzing skipped"
    exit 0
fi
seconds=${PV_FUZZ_SECONDS:-30}
build=${PV_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${PV_FUZZ_BUILD_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$build" -DPV_FUZZ=ON -DPV_SANITIZE=ON \
    -DPV_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs" --target fuzzers

export ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$root/$build/fuzz-artifacts"
mkdir -p "$artifacts"
targets=(fuzz_document fuzz_variant_stream fuzz_model_load fuzz_page_range fuzz_where_clause)
pids=()
for target in "${targets[@]}"; do
    # Fuzz from a copy of the corpus, so new inputs go to the work folder, not the checkout.
    mkdir -p "$work/$target"
    cp fuzz/corpus/"$target"/* "$work/$target/"
    (cd "$work" && "$root/$build/bin/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$work/$target" >"$work/$target.log" 2>&1) &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/${targets[$i]}.log" |
            grep -o '[0-9]*$' || true)
        echo "fuzz: ${targets[$i]}: ${runs:-?} runs, no fault"
    else
        failed=1
        echo "fuzz: ${targets[$i]} FAILED:"
        tail -n 60 "$work/${targets[$i]}.log"
    fi
done
exit $failed
