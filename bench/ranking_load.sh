#!/usr/bin/env bash
# Load benchmark of the ranking server, on loopback only: 200 concurrent clients send
# updates for 20 seconds (at most AME_BENCH_MAX_REQUESTS in all); wrk reports requests
# per second and the latency percentiles. Three set-ups, one after the other:
#   sqlite     one server on a SQLite file
#   postgres   one server on PostgreSQL
#   postgres2  two servers on the same PostgreSQL, half of the clients on each (two wrk)
# PostgreSQL is a throw-away cluster with fsync on (tests/server/postgres_fixture.sh).
# After each, the storage alone: the same updates straight into it in one process
# (ranking_storage_bench, 1, 8 and 200 threads).
#
#   bench/ranking_load.sh [BUILD_DIR]      (default: build; needs wrk: apt-get install wrk)
#
# With AME_BENCH_PIN=1 each server gets two cores of its own (the first cores 0-1, the second
# 2-3), wrk cores 4-9 and PostgreSQL the rest, so that a server, not the machine, is what
# runs out: the way to see what a second server adds.
#
# Environment: AME_BENCH_SETUPS ("sqlite postgres postgres2"), AME_BENCH_CLIENTS (200),
# AME_BENCH_SECONDS (20), AME_BENCH_THREADS (wrk threads, 8), AME_BENCH_RECORDS (records
# updated, 1000), AME_BENCH_MAX_REQUESTS (5000000).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
server=$build/server/ame-ranking-server
storage_bench=$build/bench/ranking_storage_bench
setups=${AME_BENCH_SETUPS:-sqlite postgres postgres2}
clients=${AME_BENCH_CLIENTS:-200}
seconds=${AME_BENCH_SECONDS:-20}
threads=${AME_BENCH_THREADS:-8}
records=${AME_BENCH_RECORDS:-1000}
max_requests=${AME_BENCH_MAX_REQUESTS:-5000000}
command -v wrk >/dev/null || { echo "wrk is missing: apt-get install wrk" >&2; exit 2; }
[ -x "$server" ] || { echo "no $server: build first (cmake --build --preset default)" >&2; exit 2; }

pin() { :; }
if [ "${AME_BENCH_PIN:-0}" = 1 ]; then
  pin() { echo taskset -c "$1"; }
fi

work=$(mktemp -d)
chmod 755 "$work"
server_pids=()
postgres_up=
stop_servers() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  server_pids=()
}
cleanup() {
  stop_servers
  [ -z "$postgres_up" ] || tests/server/postgres_fixture.sh stop "$work/postgres" || true
  rm -rf "$work"
}
trap cleanup EXIT

export AME_RANKING_KEY="bench-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
printf 'X-Ame-Application-Key: %s\n' "$AME_RANKING_KEY" > "$work/key.header"

# Starts a server on a free loopback port (in this shell, so that it is stopped at the
# end); sets $port.
start_server() {
  local db=$1 log=$2 cpus=$3
  port=
  : > "$log"  # there before the server writes to it
  # Every client comes from loopback: the limits per client address are off for the run.
  $(pin "$cpus") "$server" --listen 127.0.0.1 --port 0 --db "$db" --threads $((clients + 56)) \
    --connections-per-address 0 --creates-per-minute 0 > "$log" 2>&1 &
  server_pids+=($!)
  for _ in $(seq 200); do
    port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" || true)
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "the server did not start" >&2; cat "$log" >&2; exit 1; }
}

# Creates the records the updates go to (their play time 1; every update sends 1 again,
# which the growth rule always allows and which writes the row as any update does).
create_records() {
  local port=$1
  for _ in $(seq "$records"); do
    curl -s -X POST -H @"$work/key.header" -d '{"SoZikan":1}' "http://127.0.0.1:$port/classes/Zikan"
    echo
  done | sed -n 's/.*"objectId":"\([A-Za-z0-9_-]*\)".*/\1/p' > "$work/ids"
  [ "$(wc -l < "$work/ids")" -eq "$records" ] || { echo "could not create the records" >&2; exit 1; }
}

run_wrk() {
  local port=$1 n=$2 out=$3
  AME_BENCH_IDS="$work/ids" AME_BENCH_MAX_REQUESTS_PER_THREAD=$((max_requests / threads)) \
    $(pin 4-9) wrk -t"$threads" -c"$n" -d"${seconds}s" --timeout 5s --latency -s bench/ranking_load.lua \
    "http://127.0.0.1:$port" > "$out" 2>&1
}

case " $setups " in
  *" postgres"*)
    AME_POSTGRES_DURABLE=1 $(pin 10-14) tests/server/postgres_fixture.sh start "$work/postgres"
    postgres_up=1
    ;;
esac

# A fresh schema of the one PostgreSQL per set-up.
postgres_db() {
  local base
  base=$(cat "$work/postgres/conninfo")
  psql -q "$base" -c "CREATE SCHEMA bench_$1" >/dev/null
  echo "$base?options=-csearch_path%3Dbench_$1"
}

for setup in $setups; do
  case "$setup" in
    sqlite)
      db="$work/ranking.db"
      start_server "$db" "$work/server.log" 0-1
      create_records "$port"
      echo "== one server on SQLite: $clients clients, $seconds s, updates over HTTP (wrk, $threads threads) =="
      run_wrk "$port" "$clients" "$work/wrk.txt"; cat "$work/wrk.txt"
      stop_servers
      echo "== SQLite alone: direct updates in one process =="
      [ -x "$storage_bench" ] && "$storage_bench" --benchmark_min_time=2 --benchmark_filter=StorageUpdate
      ;;
    postgres)
      db=$(postgres_db one)
      start_server "$db" "$work/server.log" 0-1
      create_records "$port"
      echo "== one server on PostgreSQL: $clients clients, $seconds s =="
      run_wrk "$port" "$clients" "$work/wrk.txt"; cat "$work/wrk.txt"
      stop_servers
      echo "== PostgreSQL alone: direct updates in one process =="
      [ -x "$storage_bench" ] && AME_BENCH_DB="$(postgres_db raw)" "$storage_bench" --benchmark_min_time=2 \
        --benchmark_filter=StorageUpdate
      ;;
    postgres2)
      db=$(postgres_db two)
      start_server "$db" "$work/server-a.log" 0-1
      port_a=$port
      start_server "$db" "$work/server-b.log" 2-3
      port_b=$port
      create_records "$port_a"
      echo "== two servers on one PostgreSQL: $clients clients in all, half on each, $seconds s =="
      run_wrk "$port_a" $((clients / 2)) "$work/wrk-a.txt" &
      wrk_a=$!
      run_wrk "$port_b" $((clients - clients / 2)) "$work/wrk-b.txt"
      wait "$wrk_a"
      echo "-- server A --"; cat "$work/wrk-a.txt"
      echo "-- server B --"; cat "$work/wrk-b.txt"
      awk '/Requests\/sec/ {sum += $2} END {printf "both servers: %.0f requests/s\n", sum}' "$work/wrk-a.txt" "$work/wrk-b.txt"
      stop_servers
      ;;
    *)
      echo "unknown set-up $setup (sqlite, postgres, postgres2)" >&2; exit 2
      ;;
  esac
done
