#!/usr/bin/env bash
# Side by side with the peer's print-layout atlas (../shared/bench-peer, installed with its
# README's line; for this benchmark only): the same data and layout, each format in its own
# process, the peer and ours alternately in one run, each under /usr/bin/time -v.
#   bench/run-peer.sh WORK [N ...]     (default N: 10 100 1000, three runs at N = 100, and
#                                       N = 10000 for PDF; PEER=path to bench-peer)
# Prints per run: N, format, run, pages/s of the peer and ours, ours / peer, and both peaks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
peer=${PEER:-$here/../../shared/bench-peer}
work=${1:?usage: run-peer.sh WORK [N ...]}; shift
work=$(mkdir -p "$work" && cd "$work" && pwd)
if [ $# -eq 0 ]; then ns=(10 100 1000 10000); else ns=("$@"); fi
source "$here/build.sh"
bench_build bench_peer
ours="$build/bin/bench_peer"
py=/usr/bin/python3 # Debian's: the peer's modules are built for it
mkdir -p "$work/runs"

field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$2"; }
peak() { awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' "$1"; }

printf '%-6s %-4s %-3s %10s %10s %7s %10s %10s\n' N fmt run peer_pps our_pps ratio peer_MiB our_MiB
for n in "${ns[@]}"; do
    [ -f "$work/d$n.gpkg" ] || "$py" "$peer/make_data.py" "$work/d$n.gpkg" --tiles "$n" >/dev/null
    runs=1; [ "$n" = 100 ] && runs=3
    for fmt in png pdf; do
        [ "$n" -gt 1000 ] && [ "$fmt" = png ] && continue
        for r in $(seq 1 "$runs"); do
            base="$work/runs/n${n}_${fmt}_$r"; rm -rf "$base"; mkdir -p "$base/peer" "$base/ours"
            flags=(); [ "$fmt" = pdf ] && flags=(--no-png --pdf)
            /usr/bin/time -v -o "$base/peer/time.txt" "$py" "$peer/qgis_atlas.py" "$work/d$n.gpkg" \
                "$base/peer" "${flags[@]}" >"$base/peer/stdout.txt" 2>"$base/peer/stderr.txt"
            /usr/bin/time -v -o "$base/ours/time.txt" "$ours" "$work/d$n.gpkg" "$base/ours" \
                --format "$fmt" >"$base/ours/stdout.txt" 2>"$base/ours/stderr.txt"
            p=$(field pages_per_s "$(grep "^$fmt: " "$base/peer/stdout.txt")")
            o=$(field pages_per_s "$(grep "^$fmt: pages" "$base/ours/stdout.txt")")
            printf '%-6s %-4s %-3s %10s %10s %7.2f %10s %10s\n' "$n" "$fmt" "$r" "$p" "$o" \
                "$(awk -v o="$o" -v p="$p" 'BEGIN {print o / p}')" \
                "$(peak "$base/peer/time.txt")" "$(peak "$base/ours/time.txt")"
            grep "resident" "$base/ours/stdout.txt" || true
            # The pages were checked by being written; keep the disk small on long runs.
            [ "$n" -ge 1000 ] && rm -rf "$base/peer/png" "$base/peer/pdf" "$base/ours/$fmt"
        done
    done
done
