#!/usr/bin/env bash
# The rain beside its floor, under one Xvfb display: bench/frame_floor (130 streak-sized
# rectangles filled and presented at 60 fps) against the game on "Ame" with the heavy rain,
# each for SECONDS, RUNS times in turns. For the game: the CPU of its game thread alone
# (from /proc, the thread whose id is the process id; SDL_mixer decodes music on another)
# and of the whole process, counted from its first "Ame" frame.
#   bench/frame_floor.sh [BUILD_DIR] [RUNS] [SECONDS]      (defaults: build 5 15)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
secs=${3:-15}
if [ -z "${AME_FLOOR_IN_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env AME_FLOOR_IN_XVFB=1 "$0" "$build" "$runs" "$secs"
fi
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/game_cpu.sh
game_run() {
  local d=$work/save$1
  rm -rf "$d" && mkdir -p "$d"
  game_cpu "$secs" 0 "$work/game$1" "$build/ame" --seed 1 --data-dir "$d" --measure-startup --quit-after $((secs + 5))
}
: > "$work/floor.all"
: > "$work/game.all"
for i in $(seq 1 "$runs"); do
  "$build/bench/frame_floor" "$secs" 130 | sed -n 's/.*cpu=\([0-9.]*\).*/\1/p' >> "$work/floor.all"
  game_run "$i" >> "$work/game.all"
done
median() { awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
f=$(median "$work/floor.all" 1); g=$(median "$work/game.all" 1); p=$(median "$work/game.all" 2)
printf '| median of %s runs, CPU in %s s | seconds | / floor |\n|---|---|---|\n' "$runs" "$secs"
printf '| minimal SDL2 program, 130 rectangles (frame_floor) | %.2f | 1.00 |\n' "$f"
printf '| the game on "Ame", heavy rain: game thread | %.2f | %.2f |\n' "$g" "$(echo "$g / $f" | bc -l)"
printf '| the game on "Ame", heavy rain: whole process | %.2f | %.2f |\n' "$p" "$(echo "$p / $f" | bc -l)"
echo "floor runs: $(tr '\n' ' ' < "$work/floor.all")"
echo "game runs (thread, process): $(tr '\n' ' ' < "$work/game.all")"
