#!/usr/bin/env bash
# A throw-away PostgreSQL for the ranking server's tests, from Debian's postgresql package:
#
#   tests/server/postgres_fixture.sh start STATE_DIR   initdb in a temporary folder, start on a
#                                                      free loopback port, write STATE_DIR/conninfo
#   tests/server/postgres_fixture.sh stop STATE_DIR    stop it and remove its folder
#
# initdb refuses to run as root, so as root the cluster belongs to the user postgres (or
# nobody). Trust authentication is safe here: it listens on 127.0.0.1 only and lives for
# one test run. Any failure exits non-zero with the reason, so the tests never run without it.
# AME_POSTGRES_DURABLE=1 keeps fsync on (for benchmarks).
set -euo pipefail
command=${1:?start or stop}
state=${2:?state folder}

fail() { echo "postgres_fixture: $*" >&2; exit 1; }

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$bindir" ] && [ -x "$bindir/initdb" ] && [ -x "$bindir/pg_ctl" ] ||
  fail "PostgreSQL is not installed: no initdb or pg_ctl under /usr/lib/postgresql/*/bin (tools/setup.sh installs the postgresql package)"

as_owner=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
  as_owner=(runuser -u "$owner" --)
fi

stop() {
  [ -f "$state/datadir" ] || return 0
  local data
  data=$(cat "$state/datadir")
  if [ -d "$data/data" ]; then
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$data/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$data"
  rm -f "$state/datadir" "$state/conninfo"
}

case "$command" in
  start)
    mkdir -p "$state"
    stop  # a cluster left behind by an interrupted run
    data=$(mktemp -d /tmp/ame-test-postgres.XXXXXX)
    echo "$data" > "$state/datadir"
    chmod 700 "$data"
    [ ${#as_owner[@]} -eq 0 ] || chown "$owner" "$data"
    "${as_owner[@]}" "$bindir/initdb" -D "$data/data" -U postgres --auth=trust --encoding=UTF8 --locale=C \
      --no-sync > "$data/initdb.log" 2>&1 || { cat "$data/initdb.log" >&2; fail "initdb failed as user $owner"; }
    cat >> "$data/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$data'
max_connections = 600
CONF
    # A test cluster: speed over durability, unless a benchmark asks for a real one.
    if [ "${AME_POSTGRES_DURABLE:-0}" != 1 ]; then
      printf 'fsync = off\nfull_page_writes = off\n' >> "$data/data/postgresql.conf"
    fi
    started=
    for _ in $(seq 20); do
      port=$((20000 + RANDOM % 12000))  # below the range the system hands out to connections
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue  # taken
      if "${as_owner[@]}" "$bindir/pg_ctl" -D "$data/data" -l "$data/server.log" -w -t 30 -o "-p $port" start \
        >/dev/null 2>&1; then
        started=$port
        break
      fi
    done
    [ -n "$started" ] || { cat "$data/server.log" >&2 2>/dev/null || true; fail "PostgreSQL did not start (log above)"; }
    echo "postgresql://postgres@127.0.0.1:$started/postgres" > "$state/conninfo"
    echo "$("$bindir/pg_ctl" --version) for the tests on 127.0.0.1:$started"
    ;;
  stop)
    stop
    ;;
  *)
    fail "unknown command $command (start or stop)"
    ;;
esac
