#!/usr/bin/env bash
# Load test of the report server: 10,000 reports from 50 concurrent senders,
# then a count of the stored rows; a second run kills the server with SIGKILL
# half way and checks that every report answered "OK" is stored.
# Usage: scripts/report-load.sh [--db STORE]... [BUILD_DIR]
#   STORE: "sqlite" (a new file, the default), "private-postgres" (a throw-away
#   cluster, see private-postgres.sh) or a postgresql:// address (its password
#   from PGPASSWORD or ~/.pgpass; the reports table may already hold rows).
#   Several --db run one after the other, for figures side by side.
set -euo pipefail
stores=()
while [ $# -gt 0 ]; do
  case "$1" in
    --db) stores+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
[ ${#stores[@]} -gt 0 ] || stores=(sqlite)
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  kill -9 ${server:-} 2>/dev/null || true
  [ -d "$work/pg" ] && bash "$here/private-postgres.sh" stop "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT

start_server() {
  "$build/bin/urbis-report-server" --db "$db" --listen 127.0.0.1:0 > "$work/server.out" 2>&1 &
  server=$!
  for _ in $(seq 300); do grep -q listening "$work/server.out" && break; sleep 0.1; done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] || { cat "$work/server.out" >&2; exit 1; }
}

# The firm names stored for one run, one a line.
stored() {
  if [ "$kind" = sqlite ]; then
    sqlite3 "$work/reports.db" "SELECT firmname FROM reports WHERE firmname LIKE '$1 %'"
  else
    psql "$db" -X -q -t -A -c "SELECT firmname FROM reports WHERE firmname LIKE '$1 %'"
  fi
}

for store in "${stores[@]}"; do
  case "$store" in
    sqlite) kind=sqlite; db="$work/reports.db"; rm -f "$work"/reports.db* ;;
    private-postgres)
      kind=postgres
      export PGPASSWORD="load-$RANDOM$RANDOM"
      bash "$here/private-postgres.sh" start "$work/pg" "$PGPASSWORD" > /dev/null
      db="postgresql://urbis@/postgres?host=$work/pg"
      ;;
    postgresql://* | postgres://*) kind=postgres; db="$store" ;;
    *) echo "unknown store: $store" >&2; exit 2 ;;
  esac
  tag="$kind-$$"
  echo "== store: $store"

  start_server
  echo "run 1:"
  "$build/bin/urbis-report-load" --port "$port" --run "$tag-first" --delivered "$work/first.txt"
  stored "$tag-first" | sort > "$work/first.stored"
  echo "stored rows: $(wc -l < "$work/first.stored"), distinct: $(uniq "$work/first.stored" | wc -l)," \
       "OK but not stored: $(sort "$work/first.txt" | comm -23 - "$work/first.stored" | wc -l)"
  kill "$server"; wait "$server" || true

  start_server
  echo "run 2 (SIGKILL half way):"
  "$build/bin/urbis-report-load" --port "$port" --run "$tag-second" --delivered "$work/second.txt" &
  load=$!
  sleep 2
  kill -9 "$server"
  wait "$load"
  stored "$tag-second" | sort > "$work/second.stored"
  echo "answered OK: $(wc -l < "$work/second.txt"), stored: $(wc -l < "$work/second.stored")," \
       "distinct: $(uniq "$work/second.stored" | wc -l)," \
       "OK but not stored: $(sort "$work/second.txt" | comm -23 - "$work/second.stored" | wc -l)"
  server=
done
