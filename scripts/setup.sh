#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  zlib1g-dev libsqlite3-dev libicu-dev
  qt6-base-dev libqt6sql6-sqlite qt6-svg-dev fonts-liberation2 fonts-dejavu-core
  libosmium2-dev libprotozero-dev libbz2-dev libexpat1-dev
  libcsv-dev libzip-dev  # the city builder reads transit feeds: CSV files, often zipped
  xvfb xauth x11vnc
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  libcurl4-openssl-dev libcpp-httplib-dev
  libqt6sql6-psql postgresql sqlite3  # the report server's PostgreSQL store, its tests' private cluster, the load test
  poppler-utils  # printing tests read PDFs back with pdfinfo and pdftotext
  librsvg2-bin dpkg-dev  # the icons' sizes are drawn from one SVG; make package computes the .deb's dependencies
  desktop-file-utils appstream groff-base man-db  # tests check the menu entry, the AppStream metadata and the manual pages
  libagg-dev  # Anti-Grain Geometry rasterizes the smooth map: Qt's raster engine is slow at wide antialiased pens
  libchm-dev fp-utils  # help files and articles are compiled HTML help: read with chmlib, made with chmcmd
  qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools python3  # the English translation: lupdate/lrelease, Qt6LinguistTools for CMake, the .ts script
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
