#!/usr/bin/env bash
# Installs the Debian packages a purpose needs; only the missing ones.
#   setup.sh run    building and running the program (and its demo city)
#   setup.sh test   that, and the tests, the fuzzers and the package checks
#   setup.sh bench  that, and what the benchmarks compare the program with
# As root it installs them; otherwise through sudo when there is one; else it
# names them in one apt-get line for whoever may install, and stops.
set -euo pipefail
purpose=${1:-test}

run_packages=(
  g++ cmake ninja-build make pkg-config
  zlib1g-dev libdeflate-dev libsqlite3-dev libicu-dev
  qt6-base-dev libqt6sql6-sqlite qt6-svg-dev fonts-liberation2 fonts-dejavu-core
  qt6-translations-l10n  # Qt's own texts (Yes/No, the file dialog) in Russian with ours
  libosmium2-dev libprotozero-dev libbz2-dev libexpat1-dev
  libcsv-dev libzip-dev  # the city builder reads transit feeds: CSV files, often zipped
  xvfb xauth x11vnc  # a start without a screen: a virtual display served over VNC on loopback
  libcurl4-openssl-dev libcpp-httplib-dev  # the error report's sender and its server
  librsvg2-bin dpkg-dev  # the icons' sizes are drawn from one SVG; dpkg-buildflags gives the hardening flags
  libagg-dev  # Anti-Grain Geometry rasterizes the smooth map: Qt's raster engine is slow at wide antialiased pens
  libchm-dev fp-utils  # help files and articles are compiled HTML help: read with chmlib, made with chmcmd
  qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools python3  # the English translation: lupdate/lrelease, Qt6LinguistTools for CMake, the .ts script
  nodejs npm  # the demo city's map, categories and icons are npm packages
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev  # fuzz targets: libFuzzer with the sanitizers
  libqt6sql6-psql postgresql sqlite3  # the report server's PostgreSQL store, its tests' private cluster, the load test
  poppler-utils  # printing tests read PDFs back with pdfinfo and pdftotext
  desktop-file-utils appstream groff-base man-db  # tests check the menu entry, the AppStream metadata and the manual pages
  lintian  # make package checks the package it made
)
bench_packages=(
  python3-mapnik  # the render benchmark draws the same frame with Mapnik beside the program
)

case $purpose in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  *) echo "usage: setup.sh run|test|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
  # Node.js from elsewhere (an image's own, with npm inside it) conflicts
  # with Debian's npm package: the commands are what the demo city needs.
  case $p in nodejs) command -v node >/dev/null 2>&1 && continue ;; npm) command -v npm >/dev/null 2>&1 && continue ;; esac
  missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing; install them as root, then run this again:" >&2
    echo "apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
