#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer, UndefinedBehaviorSanitizer and
# leak detection on, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${PV_TEST_BUILD_DIR:-build-sanitize}
cmake -S . -B "$build" -DPV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j "$(nproc)"

# A CUPS scheduler with a cups-pdf queue as its default, for the printer test: started when
# none answers; the queue's PDF files go into a temporary folder.
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if command -v cupsd > /dev/null 2>&1 && [ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
    export PV_CUPS_PDF_DIR=${PV_CUPS_PDF_DIR:-/tmp/plotvane-cups-pdf}
    export PV_CUPS_QUEUE=${PV_CUPS_QUEUE:-PlotvanePDF}
    $SUDO mkdir -p "$PV_CUPS_PDF_DIR"
    $SUDO chmod 1777 "$PV_CUPS_PDF_DIR"
    conf=/etc/cups/cups-pdf.conf
    if [ -f "$conf" ] && ! grep -qx "Out $PV_CUPS_PDF_DIR" "$conf"; then
        $SUDO sed -i -e "s|^#*Out .*|Out $PV_CUPS_PDF_DIR|" \
            -e "s|^#*AnonDirName .*|AnonDirName $PV_CUPS_PDF_DIR|" "$conf"
    fi
    if ! lpstat -r 2> /dev/null | grep -q "is running"; then
        $SUDO cupsd
        for _ in $(seq 1 50); do
            lpstat -r 2> /dev/null | grep -q "is running" && break
            sleep 0.2
        done
    fi
    if ! lpstat -p "$PV_CUPS_QUEUE" > /dev/null 2>&1; then
        $SUDO lpadmin -p "$PV_CUPS_QUEUE" -v cups-pdf:/ -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
    fi
    $SUDO lpadmin -d "$PV_CUPS_QUEUE"
fi

export ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
