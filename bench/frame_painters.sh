#!/usr/bin/env bash
# The two painters side by side, in one run: the windowed game under one Xvfb display on
# "Ame" with the heavy rain (start-up to the first "Ame" frame, peak memory, CPU in SECONDS
# after it, frames drawn), then frame_bench for both painters, then frame_bench's GPU rows
# again with Mesa's null driver (GALLIUM_NOOP=1), which leaves the painter's own CPU.
#   bench/frame_painters.sh [BUILD_DIR] [RUNS] [SECONDS]      (defaults: build 5 20)
# Needs: xvfb-run (xvfb), /usr/bin/time (time), bc.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
secs=${3:-20}
if [ -z "${AME_PAINTERS_IN_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env AME_PAINTERS_IN_XVFB=1 "$0" "$build" "$runs" "$secs"
fi
game=$(realpath "$build/ame")
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
heavy_seed=1  # draws the heavy rain (tools/measure_performance.sh)

# One run: prints "startup_s rss_kb cpu_s frames rain".
run() {
  local painter=$1 i=$2 d=$work/save-$1-$2 out=$work/$1-$2.out t=$work/$1-$2.time
  rm -rf "$d" && mkdir -p "$d"
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$t" "$game" --renderer "$painter" --seed "$heavy_seed" --data-dir "$d" \
    --measure-startup --quit-after "$secs" > "$out" 2> "$work/$1-$2.err"
  local first cpu frames rain
  first=$(sed -n 's/^ame-measure first-ame-frame realtime=\([0-9.]*\).*/\1/p' "$out")
  cpu=$(sed -n 's/^ame-measure on-ame .*cpu=\([0-9.]*\).*/\1/p' "$out")
  frames=$(sed -n 's/^ame-measure on-ame .*frames=\([0-9]*\).*/\1/p' "$out")
  rain=$(sed -n 's/^ame-measure on-ame .*rain=\([a-z]*\).*/\1/p' "$out")
  echo "$(echo "$first - $start" | bc -l) $(cat "$t") $cpu $frames $rain"
}

run software warmup > /dev/null
run gpu warmup > /dev/null
grep -h "drawing with" "$work"/*-warmup.err | sed 's/^/log: /'
: > "$work/software.all"
: > "$work/gpu.all"
for i in $(seq 1 "$runs"); do
  run software "$i" >> "$work/software.all"
  run gpu "$i" >> "$work/gpu.all"
done
median() {
  awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}
ratio() { echo "scale=2; $1 / $2" | bc -l | sed 's/^\./0./'; }
for p in software gpu; do
  eval "${p}_s=$(median "$work/$p.all" 1) ${p}_m=$(median "$work/$p.all" 2) ${p}_c=$(median "$work/$p.all" 3) ${p}_f=$(median "$work/$p.all" 4)"
done
printf '| median of %s runs, "Ame" with the heavy rain | software compositor | GPU painter (llvmpipe) | GPU / software |\n' "$runs"
printf '|---|---|---|---|\n'
printf '| start-up to first frame (s) | %.3f | %.3f | %s |\n' "$software_s" "$gpu_s" "$(ratio "$gpu_s" "$software_s")"
printf '| peak memory (MiB) | %.1f | %.1f | %s |\n' "$(echo "$software_m/1024" | bc -l)" "$(echo "$gpu_m/1024" | bc -l)" "$(ratio "$gpu_m" "$software_m")"
printf '| CPU in %s s after first frame (s) | %.2f | %.2f | %s |\n' "$secs" "$software_c" "$gpu_c" "$(ratio "$gpu_c" "$software_c")"
printf '| frame rate in those %s s (fps) | %.1f | %.1f | |\n' "$secs" "$(echo "$software_f/$secs" | bc -l)" "$(echo "$gpu_f/$secs" | bc -l)"
echo
echo "each run (start-up s, max RSS KB, CPU s, frames, rain):"
sed 's/^/software: /' "$work/software.all"
sed 's/^/gpu: /' "$work/gpu.all"
echo
echo "frame_bench, both painters (medians of 5):"
env -u DISPLAY "$build/bench/frame_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|Benchmark'
echo
echo "frame_bench, GPU painter on a null GL (GALLIUM_NOOP=1, medians of 5):"
env -u DISPLAY GALLIUM_NOOP=1 "$build/bench/frame_bench" --benchmark_filter=gpu --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|Benchmark'
