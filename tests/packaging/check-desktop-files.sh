#!/usr/bin/env bash
# Checks the files a desktop reads of the installed program: the menu entry,
# the AppStream metadata, the manual pages and the icons drawn from the SVG.
# Usage: check-desktop-files.sh SOURCE_DIR BINARY_DIR
set -uo pipefail
src=$1/packaging
bin=$2/packaging
failed=0
fail() { echo "FAIL: $*"; failed=1; }

desktop-file-validate "$src/org.urbis.Urbis.desktop" || fail "the menu entry does not validate"
appstreamcli validate --no-net --explain "$bin/org.urbis.Urbis.metainfo.xml" || fail "the AppStream metadata does not validate"
# The metadata names the menu entry it belongs to.
grep -q '<launchable type="desktop-id">org.urbis.Urbis.desktop</launchable>' "$bin/org.urbis.Urbis.metainfo.xml" ||
  fail "the metadata does not name the menu entry"

for page in "$src"/man/*.1; do
  # Any warning (an unknown macro, a character the terminal lacks, a line too long to break) fails.
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  # man renders it (through its own preprocessors), and the name section is there for whatis.
  out=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "$(basename "$page"): man -l failed"
  grep -q '^NAME' <<<"$out" || fail "$(basename "$page"): no NAME section"
done
# Every program the package installs has its page.
programs=$(sed -n 's/^install(TARGETS \(.*\)$/\1/p' "$src/CMakeLists.txt" | tr ' ' '\n' | grep '^urbis')
[ -n "$programs" ] || fail "no programs found in the package's install rule"
for tool in $programs; do
  [ -f "$src/man/$tool.1" ] || fail "no manual page for $tool"
done

# Each PNG has the size its folder names (width and height from the IHDR chunk).
for size in 16 32 48 64 128 256; do
  png=$bin/icons/${size}x${size}/urbis.png
  if [ ! -f "$png" ]; then fail "$png is missing"; continue; fi
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done
[ $failed -eq 0 ] && echo "desktop files: all good"
exit $failed
