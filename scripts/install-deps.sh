#!/usr/bin/env bash
# Debian packages the build, the tests, the scripts and the host program need. Command-line
# tools the tests and scripts call: ogrinfo and ogr2ogr (gdal-bin), pdftoppm and pdfinfo
# (poppler-utils), gs (ghostscript), rsvg-convert (librsvg2-bin), xvfb-run (xvfb, xauth),
# clang and libFuzzer for the fuzz targets, cupsd, lpadmin and the cups-pdf queue for the
# printer test, /usr/bin/time for the benchmarks' peak memory.
set -euo pipefail
pkgs=(
    build-essential cmake pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
    libgeos-dev libgdal-dev gdal-bin
    libcairo2-dev libpango1.0-dev fonts-dejavu-core
    qt6-base-dev libgl-dev libcups2-dev
    nlohmann-json3-dev libsqlite3-dev
    libpng-dev poppler-utils ghostscript imagemagick librsvg2-bin xvfb xauth
    clang libclang-rt-14-dev
    cups cups-client printer-driver-cups-pdf
    time
)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
