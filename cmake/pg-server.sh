#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests, on a free port of 127.0.0.1.
#   pg-server.sh start <state folder> <server binaries>   initdb into a fresh folder, start, create
#                                                          the database "tq5test" owned by role "tq5";
#                                                          members of "tq5_password" need a password
#   pg-server.sh stop <state folder> <server binaries>    stop at once and remove the data
# The state folder gets "address" (libpq connection parameters), "data" (the path of the cluster)
# and "server.log". The server refuses to run as root: then it runs as the user "nobody".
set -euo pipefail
action=$1 state=$2 bin=$3
run=()
[ "$(id -u)" -eq 0 ] && run=(runuser -u nobody --)

stop() {
  [ -f "$state/data" ] || return 0
  local data
  data=$(cat "$state/data")
  if [ -f "$data/cluster/postmaster.pid" ]; then
    "${run[@]}" "$bin/pg_ctl" -D "$data/cluster" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [ -f "$data/cluster/server.log" ] && cp "$data/cluster/server.log" "$state/server.log"
  rm -rf "$data" "$state/data" "$state/address"
}

case "$action" in
stop)
  stop
  ;;
start)
  mkdir -p "$state"
  stop
  # Outside the build folder, which the unprivileged user may not be able to reach.
  data=$(mktemp -d "${TMPDIR:-/tmp}/tq5-pg.XXXXXX")
  echo "$data" >"$state/data"
  chmod 755 "$data"
  [ ${#run[@]} -gt 0 ] && chown nobody "$data"
  "${run[@]}" "$bin/initdb" -D "$data/cluster" -A trust -U tq5 -E UTF8 --locale=C.UTF-8 --no-sync \
    >"$state/initdb.log" 2>&1 || { cat "$state/initdb.log" >&2; exit 1; }
  # Members of the role "tq5_password" log in with a password, as at an office; everyone else is
  # trusted.
  hba="$data/cluster/pg_hba.conf"
  { echo "host all +tq5_password 127.0.0.1/32 scram-sha-256"; cat "$hba"; } >"$hba.new"
  mv "$hba.new" "$hba"
  [ ${#run[@]} -gt 0 ] && chown nobody "$hba"
  # A port the kernel hands out as free; tried again when another process takes it first.
  for attempt in 1 2 3 4 5; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    if "${run[@]}" "$bin/pg_ctl" -D "$data/cluster" -l "$data/cluster/server.log" -w -t 30 \
      -o "-h 127.0.0.1 -p $port -c unix_socket_directories= -F -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      start >/dev/null; then
      "$bin/psql" -X -q -h 127.0.0.1 -p "$port" -U tq5 -d postgres -c 'CREATE DATABASE tq5test' -c 'CREATE ROLE tq5_password NOLOGIN' >/dev/null
      echo "host=127.0.0.1 port=$port user=tq5 dbname=tq5test" >"$state/address"
      exit 0
    fi
  done
  cat "$data/cluster/server.log" >&2
  exit 1
  ;;
*)
  echo "usage: $0 start|stop <state folder> <server binaries>" >&2
  exit 2
  ;;
esac
