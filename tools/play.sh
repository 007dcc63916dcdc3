#!/usr/bin/env bash
# Sets up, builds and starts the game in a window. The local ranking server runs beside
# it (loopback only, the game's default endpoint and key) and stops when the game exits.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh default

data_dir=${XDG_DATA_HOME:-$HOME/.local/share}/ame
mkdir -p "$data_dir"
# The game sends the key from its settings (AME_RANKING_KEY overrides them); the server
# must hold the same one. A file, not the command line, so no process list shows it.
key_file=$data_dir/ranking.key
(umask 077 && printf '%s\n' "${AME_RANKING_KEY:-ame-local-ranking-key}" > "$key_file")
build/server/ame-ranking-server --listen 127.0.0.1 --port 8787 --db "$data_dir/ranking.db" \
  --key-file "$key_file" >> "$data_dir/ranking-server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT

status=0
build/ame "$@" || status=$?
exit $status
