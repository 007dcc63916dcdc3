#!/usr/bin/env bash
# Takes the README's screenshots: runs each tools/screenshots/*.ame through the game,
# headless, from docs/screens/ so that the pictures land there; then once more in a
# 720x1560 window (a tall phone), into docs/screens/720x1560/.
# Usage: tools/take_screenshots.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
root=$PWD
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
printf '[display]\nwindow_width = 720\nwindow_height = 1560\n' > "$save/tall.conf"
mkdir -p docs/screens/720x1560
for script in tools/screenshots/*.ame; do
  name=$(basename "$script" .ame)
  # NAME.args beside a script holds extra options for its run (e.g. --video unsupported).
  extra=()
  if [[ -f tools/screenshots/$name.args ]]; then read -r -a extra < "tools/screenshots/$name.args"; fi
  (cd docs/screens && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$build/ame" --headless --script "$root/$script" --data-dir "$save/$name" --seed 4 "${extra[@]}" 2>/dev/null) || { echo "$name: failed"; exit 1; }
  (cd docs/screens/720x1560 && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$build/ame" --headless --script "$root/$script" --data-dir "$save/$name-tall" --seed 4 \
    --config "$save/tall.conf" "${extra[@]}" 2>/dev/null) || { echo "$name (720x1560): failed"; exit 1; }
  echo "$name: done"
done
