#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the report server's tests and load test:
# initdb in a folder of its own, the server listening on a Unix socket in that
# folder only (no TCP port), a superuser "urbis" with the given password.
#
#   scripts/private-postgres.sh start DIR PASSWORD   DIR must not exist yet;
#                                                    prints the socket folder
#   scripts/private-postgres.sh restart DIR          stops and starts the server
#   scripts/private-postgres.sh stop DIR             stops the server, removes DIR
#
# Exits with 77 when PostgreSQL's server programs are not installed.
# initdb and postgres refuse to run as root: as root, they run as the
# "postgres" system user, which then owns DIR.
set -euo pipefail

find_bin() {
  local dir
  # The newest installed major version, whichever it is.
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -n "$dir" ] && [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then echo "$dir"; return; fi
  if command -v initdb > /dev/null && command -v pg_ctl > /dev/null; then dirname "$(command -v initdb)"; return; fi
  return 1
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Starts (or restarts) the server on the cluster in $dir.
server() {
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -m fast \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c shared_buffers=16MB" "$1" \
    > /dev/null || { cat "$dir/server.log" >&2; exit 1; }
}

command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: $0 start DIR PASSWORD | restart DIR | stop DIR" >&2; exit 2; }
bin=$(find_bin) || { echo "PostgreSQL server programs (initdb, pg_ctl) are not installed" >&2; exit 77; }

case "$command" in
  start)
    password=${3:?password missing}
    if [ "$(id -u)" -eq 0 ] && ! id postgres > /dev/null 2>&1; then
      echo "running as root and there is no \"postgres\" user to run PostgreSQL as" >&2
      exit 77
    fi
    mkdir -m 700 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    # The password goes to initdb through a file only the owner reads, never
    # on a command line.
    (umask 077; printf '%s\n' "$password" > "$dir/password")
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/password"
    as_owner "$bin/initdb" -D "$dir/data" -U urbis --pwfile="$dir/password" --auth=scram-sha-256 \
      -E UTF8 --locale=C --no-sync > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/password"
    server start
    echo "$dir"
    ;;
  restart)
    server restart
    ;;
  stop)
    [ -d "$dir/data" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop > /dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start DIR PASSWORD | restart DIR | stop DIR" >&2
    exit 2
    ;;
esac
