#!/usr/bin/env bash
# What one paced frame of "Ame" with the heavy rain costs the compositor in instructions and
# level-1 data cache misses, counted by callgrind: deterministic, so two builds can be told
# apart to a per cent on a machine whose timings move by a third from run to run. Runs
# frame_bench's 300 paced frames (offscreen window) under valgrind and counts only those
# frames (the screen's loading and warm-up are dumped apart).
#   bench/frame_instructions.sh [BUILD_DIR]      (default build; needs valgrind)
# Prints per frame: all instructions, L1 data misses (reads + writes), and the share of the
# ticks, the draw list, the damage and the painting.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp)
trap 'rm -f "$out" "$out".*' EXIT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy valgrind --tool=callgrind --cache-sim=yes \
  --dump-before='benchmark::State::StartKeepRunning*' --callgrind-out-file="$out" \
  "$build/bench/frame_bench" --benchmark_filter='BM_AmeFrameWithDrawingPaced/software' \
  --benchmark_repetitions=1 > "$out.log" 2>&1 || { tail -20 "$out.log" >&2; exit 1; }
frames=300
# Events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw
read -r ir _ _ _ d1r d1w _ < <(sed -n 's/^summary: //p' "$out")
printf 'per frame: %d instructions, %d L1 data misses\n' $((ir / frames)) $(((d1r + d1w) / frames))
part() {  # inclusive cost of the first function matching $1
  callgrind_annotate --inclusive=yes --threshold=100 "$out" 2> /dev/null | grep -E "^ *[0-9,]+ " |
    grep "ame::$1(" | head -1 | sed -E 's/\([^)]*\)//g' | awk '{gsub(",", "", $1); gsub(",", "", $5); gsub(",", "", $6); print $1, $5 + $6}'
}
for p in "Engine::Step|the step (ticks, input, timers)" "DrawListBuilder::Build|the draw list" \
         "FindDamage|the damage" "SdlRenderer::PaintRects|painting"; do
  read -r i m < <(part "${p%%|*}")
  printf '  %-34s %8d instructions %7d misses\n' "${p#*|}" $((i / frames)) $((m / frames))
done
