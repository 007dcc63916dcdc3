#!/usr/bin/env bash
# Load benchmark of the ranking server, on loopback only: 200 concurrent clients send
# updates for 20 seconds (at most AME_BENCH_MAX_REQUESTS in all); wrk reports requests
# per second and the latency percentiles. Then the storage alone: the same updates as
# direct SQLite writes in one process (ranking_storage_bench).
#
#   bench/ranking_load.sh [BUILD_DIR]      (default: build; needs wrk: apt-get install wrk)
#
# Environment: AME_BENCH_CLIENTS (200), AME_BENCH_SECONDS (20), AME_BENCH_THREADS (wrk
# threads, 8), AME_BENCH_RECORDS (records updated, 1000), AME_BENCH_MAX_REQUESTS (5000000).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
server=$build/server/ame-ranking-server
storage_bench=$build/bench/ranking_storage_bench
clients=${AME_BENCH_CLIENTS:-200}
seconds=${AME_BENCH_SECONDS:-20}
threads=${AME_BENCH_THREADS:-8}
records=${AME_BENCH_RECORDS:-1000}
max_requests=${AME_BENCH_MAX_REQUESTS:-5000000}
command -v wrk >/dev/null || { echo "wrk is missing: apt-get install wrk" >&2; exit 2; }
[ -x "$server" ] || { echo "no $server: build first (cmake --build --preset default)" >&2; exit 2; }

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export AME_RANKING_KEY="bench-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
printf 'X-Ame-Application-Key: %s\n' "$AME_RANKING_KEY" > "$work/key.header"
# Port 0: the server takes a free loopback port and prints it.
# Every client comes from loopback: the limits per client address are off for the run.
"$server" --listen 127.0.0.1 --port 0 --db "$work/ranking.db" --threads $((clients + 56)) \
  --connections-per-address 0 --creates-per-minute 0 > "$work/server.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

echo "creating $records records..."
for _ in $(seq "$records"); do
  curl -s -X POST -H @"$work/key.header" -d '{"SoZikan":1}' "http://127.0.0.1:$port/classes/Zikan"
  echo
done | sed -n 's/.*"objectId":"\([A-Za-z0-9_-]*\)".*/\1/p' > "$work/ids"
[ "$(wc -l < "$work/ids")" -eq "$records" ] || { echo "could not create the records" >&2; cat "$work/server.log" >&2; exit 1; }

echo "== server: $clients clients, $seconds s, updates over HTTP (wrk, $threads threads) =="
AME_BENCH_IDS="$work/ids" AME_BENCH_MAX_REQUESTS_PER_THREAD=$((max_requests / threads)) \
  wrk -t"$threads" -c"$clients" -d"${seconds}s" --timeout 5s --latency -s bench/ranking_load.lua \
  "http://127.0.0.1:$port" | tee "$work/wrk.txt"
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=

echo "== storage alone: direct SQLite updates in one process =="
if [ -x "$storage_bench" ]; then
  "$storage_bench" --benchmark_min_time=2
else
  echo "(no $storage_bench: build with benchmarks on)"
fi
