#!/usr/bin/env bash
# The set-up of a fresh machine by a user who is not root and has no sudo:
# each purpose names exactly what it misses in one apt-get line and stops;
# running the program asks for none of the test stack.
# Usage: check-setup.sh SOURCE_DIR
set -uo pipefail
src=$1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
# A machine where nothing is installed yet, seen by user 1000, without sudo.
printf '#!%s\nexit 1\n' "$(command -v bash)" >"$fake/dpkg-query"
printf '#!%s\necho 1000\n' "$(command -v bash)" >"$fake/id"
chmod +x "$fake/dpkg-query" "$fake/id"
ln -s "$(command -v grep)" "$fake/grep"

for purpose in run test; do
  out=$(PATH=$fake "$(command -v bash)" "$src/scripts/setup.sh" "$purpose" 2>&1)
  status=$?
  [ "$status" -ne 0 ] || fail "$purpose: went on without its packages"
  lines=$(grep -c '^apt-get install ' <<<"$out")
  [ "$lines" -eq 1 ] || fail "$purpose: $lines apt-get lines in: $out"
  grep -q 'sudo' <<<"$out" && fail "$purpose: calls for sudo: $out"
  line=$(grep '^apt-get install ' <<<"$out")
  for p in g++ cmake qt6-base-dev; do
    grep -qw -- "$p" <<<"$line" || fail "$purpose: $p not named"
  done
  for p in libgtest-dev libbenchmark-dev clang postgresql poppler-utils; do
    if [ "$purpose" = run ]; then
      grep -qw -- "$p" <<<"$line" && fail "run: asks for the test package $p"
    else
      grep -qw -- "$p" <<<"$line" || fail "test: $p not named"
    fi
  done
done
exit $failed
