#!/usr/bin/env bash
# Load test of the report server: 10,000 reports from 50 concurrent senders,
# then a count of the stored rows; a second run kills the server with SIGKILL
# half way and checks that every report answered "OK" is stored.
# Usage: scripts/report-load.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'kill -9 ${server:-} 2>/dev/null || true; rm -rf "$work"' EXIT

start_server() {
  "$build/bin/urbis-report-server" --db "$work/reports.db" --listen 127.0.0.1:0 > "$work/server.out" 2>&1 &
  server=$!
  for _ in $(seq 100); do grep -q listening "$work/server.out" && break; sleep 0.1; done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/server.out")
}

rows() { sqlite3 "$work/reports.db" "SELECT count(*) FROM reports WHERE firmname LIKE '$1 %'"; }
distinct() { sqlite3 "$work/reports.db" "SELECT count(DISTINCT firmname) FROM reports WHERE firmname LIKE '$1 %'"; }

start_server
echo "run 1:"
"$build/bin/urbis-report-load" --port "$port" --run first --delivered "$work/first.txt"
echo "stored rows: $(rows first), distinct: $(distinct first)"
kill "$server"; wait "$server" || true

start_server
echo "run 2 (SIGKILL half way):"
"$build/bin/urbis-report-load" --port "$port" --run second --delivered "$work/second.txt" &
load=$!
sleep 2
kill -9 "$server"
wait "$load"
stored=$(sqlite3 "$work/reports.db" "SELECT firmname FROM reports WHERE firmname LIKE 'second %'" | sort)
missing=$(sort "$work/second.txt" | comm -23 - <(echo "$stored") | wc -l)
echo "answered OK: $(wc -l < "$work/second.txt"), stored: $(echo "$stored" | grep -c . || true), OK but not stored: $missing"
