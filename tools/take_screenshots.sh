#!/usr/bin/env bash
# Takes the README's screenshots: runs each tools/screenshots/*.ame through the game,
# headless, from docs/screens/ so that the pictures land there.
# Usage: tools/take_screenshots.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
root=$PWD
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
for script in tools/screenshots/*.ame; do
  name=$(basename "$script" .ame)
  (cd docs/screens && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$build/ame" --headless --script "$root/$script" --data-dir "$save/$name" --seed 4 2>/dev/null) || { echo "$name: failed"; exit 1; }
  echo "$name: done"
done
