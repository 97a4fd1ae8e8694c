#!/usr/bin/env bash
# Installs what the benchmarks alone need: Mapnik's Python binding, which
# the render benchmark sets beside the program's own drawing.
set -euo pipefail
dpkg-query -W -f='${Status}' python3-mapnik 2>/dev/null | grep -q 'install ok installed' && exit 0
echo "Installing: python3-mapnik"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends python3-mapnik
