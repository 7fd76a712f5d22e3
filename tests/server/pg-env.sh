#!/usr/bin/env bash
# A throwaway PostgreSQL 15 on 127.0.0.1 for the korvi-cloud tests.
#   eval "$(bash tests/server/pg-env.sh start)"   # exports KORVI_TEST_PG_URI and KORVI_TEST_PG_DIR
#   bash tests/server/pg-env.sh stop              # stops it and removes its folder
# Runs the server as the "postgres" user when started as root (PostgreSQL
# refuses to run as root), else as the calling user.
set -euo pipefail

PG_BIN="${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)}"
STATE_FILE="${TMPDIR:-/tmp}/korvi-pg-env.dir"

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
  for p in $(seq 25432 25632); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "no free port" >&2; exit 1
}

start() {
  [ -x "$PG_BIN/initdb" ] || { echo "PostgreSQL binaries not found (set PG_BIN)" >&2; exit 1; }
  local dir port
  dir="$(mktemp -d "${TMPDIR:-/tmp}/korvi-pg.XXXXXX")"
  chmod 755 "$dir"
  if [ "$(id -u)" = 0 ]; then
    id postgres >/dev/null 2>&1 || useradd --system --no-create-home postgres
    chown postgres "$dir"
  fi
  port="$(free_port)"
  as_owner "$PG_BIN/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 --no-sync >/dev/null
  as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$dir' -c fsync=off -c max_connections=300 -c synchronous_commit=off" \
    start >/dev/null
  echo "$dir" > "$STATE_FILE"
  echo "export KORVI_TEST_PG_DIR='$dir'"
  echo "export KORVI_TEST_PG_URI='postgresql://postgres@127.0.0.1:$port/postgres'"
}

stop() {
  local dir="${KORVI_TEST_PG_DIR:-}"
  [ -n "$dir" ] || dir="$(cat "$STATE_FILE" 2>/dev/null || true)"
  [ -n "$dir" ] && [ -d "$dir" ] || { echo "no throwaway PostgreSQL to stop" >&2; exit 0; }
  as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  rm -rf "$dir" "$STATE_FILE"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
