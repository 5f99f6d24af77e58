#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer, UndefinedBehaviorSanitizer and
# leak detection on, runs every fuzz target for a short while, then the whole test suite (its
# summary closes the output).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${PV_TEST_BUILD_DIR:-build-sanitize}
cmake -S . -B "$build" -DPV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j "$(nproc)"

# A CUPS scheduler with a cups-pdf queue as its default, for the printer test: started when
# none answers; the queue's PDF files go into a temporary folder. Without the rights to set
# it up the printer test skips (and fails under CI).
setup_cups() {
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo > /dev/null 2>&1 || return 1
        sudo="sudo"
    fi
    command -v cupsd > /dev/null 2>&1 || return 1
    local ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd conf=/etc/cups/cups-pdf.conf
    [ -f "$ppd" ] || return 1
    local out=${PV_CUPS_PDF_DIR:-/tmp/plotvane-cups-pdf} queue=${PV_CUPS_QUEUE:-PlotvanePDF}
    $sudo mkdir -p "$out" && $sudo chmod 1777 "$out" || return 1
    if [ -f "$conf" ] && ! grep -qx "Out $out" "$conf"; then
        $sudo sed -i -e "s|^#*Out .*|Out $out|" -e "s|^#*AnonDirName .*|AnonDirName $out|" \
            "$conf" || return 1
    fi
    if ! lpstat -r 2> /dev/null | grep -q "is running"; then
        $sudo cupsd || return 1
        for _ in $(seq 1 50); do
            lpstat -r 2> /dev/null | grep -q "is running" && break
            sleep 0.2
        done
    fi
    if ! lpstat -p "$queue" > /dev/null 2>&1; then
        $sudo lpadmin -p "$queue" -v cups-pdf:/ -E -P "$ppd" || return 1
    fi
    $sudo lpadmin -d "$queue" || return 1
    export PV_CUPS_PDF_DIR=$out PV_CUPS_QUEUE=$queue
}
setup_cups || echo "note: no CUPS scheduler with a cups-pdf queue for the printer test" >&2

# detect_odr_violation=0: a test program may hold a library's code twice on purpose, linked in
# (the front end's core, say) and loaded again as the registered server library, and
# AddressSanitizer takes a global that two loaded modules define alike for a one-definition
# violation. The server libraries keep their symbols hidden, so their copies stay apart; the
# setting keeps a library built without that from failing every test that loads it.
export ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each fuzz target for a bounded time (30 s, all at once) with clang's libFuzzer.
bash scripts/fuzz.sh
cd "$build"
exec ctest --output-on-failure -j "$(nproc)" --timeout 300
