#!/usr/bin/env bash
# Start-up, peak memory and idle CPU of the windowed game beside a minimal Ren'Py project
# (tools/peer/make_renpy_project.sh), both under one Xvfb display, with dummy audio so the
# music is decoded and mixed as on a desktop. Prints a Markdown table of medians.
#   tools/measure_performance.sh [BUILD_DIR] [RUNS] [SECONDS]
# Defaults: build 5 20. Each side gets one warm-up run first (Ren'Py compiles its scripts on
# the first one), then RUNS runs each, taken in turns.
#   start-up: from just before exec to the first frame of "Ame" / of the peer's line, in
#             wall-clock time (the game prints it with --measure-startup; the peer's Python
#             hook writes it when its first frame is rendered)
#   memory:   max resident set of the whole run (/usr/bin/time %M), music playing throughout
#   CPU:      user+system seconds used in the SECONDS after that first frame (getrusage in
#             the process), and frames drawn by the game in that time
# Needs: xvfb-run (xvfb), /usr/bin/time (time), renpy.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
secs=${3:-20}
if [ -z "${AME_MEASURE_IN_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env AME_MEASURE_IN_XVFB=1 "$0" "$build" "$runs" "$secs"
fi
game=$(realpath "$build/ame")
renpy=$(command -v renpy || echo /usr/games/renpy)
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
music=$build/data/assets/music/track01.ogg  # the track "Ame" starts with
tools/peer/make_renpy_project.sh "$work/peer" "$music" > /dev/null

# One run of ours with a seed: prints "startup_s rss_kb cpu_s frames rain". "Ame" draws one
# of two rains at random, the light one (70 drops) or the heavy one (130); the seed picks
# which, and the game reports the one it drew, so each column is one rain.
run_ours() {
  local d=$work/save$1 out=$work/ours$1.out t=$work/ours$1.time seed=$2
  rm -rf "$d" && mkdir -p "$d"
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$t" "$game" --seed "$seed" --data-dir "$d" --measure-startup --quit-after "$secs" > "$out" 2> /dev/null
  local first cpu frames rain
  first=$(sed -n 's/^ame-measure first-ame-frame realtime=\([0-9.]*\).*/\1/p' "$out")
  cpu=$(sed -n 's/^ame-measure on-ame .*cpu=\([0-9.]*\).*/\1/p' "$out")
  frames=$(sed -n 's/^ame-measure on-ame .*frames=\([0-9]*\).*/\1/p' "$out")
  rain=$(sed -n 's/^ame-measure on-ame .*rain=\([a-z]*\).*/\1/p' "$out")
  echo "$(echo "$first - $start" | bc -l) $(cat "$t") $cpu $frames $rain"
}

# One run of the peer: prints "startup_s rss_kb cpu_s -".
run_peer() {
  local rep=$work/peer$1.rep t=$work/peer$1.time
  rm -f "$rep"
  local start=$EPOCHREALTIME
  AME_PEER_REPORT=$rep AME_PEER_QUIT_AFTER=$secs /usr/bin/time -f '%M' -o "$t" "$renpy" "$work/peer" > /dev/null 2>&1
  local first cpu
  first=$(sed -n 's/^first-frame realtime=\([0-9.]*\).*/\1/p' "$rep")
  cpu=$(sed -n 's/^on-line .*cpu=\([0-9.]*\).*/\1/p' "$rep")
  echo "$(echo "$first - $start" | bc -l) $(cat "$t") $cpu -"
}

heavy_seed=1  # draws the heavy rain
light_seed=2  # draws the light rain
run_ours warmup "$heavy_seed" > /dev/null
run_peer warmup > /dev/null
: > "$work/heavy.all"
: > "$work/light.all"
: > "$work/peer.all"
for i in $(seq 1 "$runs"); do
  run_ours "$i" "$heavy_seed" >> "$work/heavy.all"
  run_ours "$i" "$light_seed" >> "$work/light.all"
  run_peer "$i" >> "$work/peer.all"
done
grep -qv ' heavy$' "$work/heavy.all" && echo "warning: seed $heavy_seed did not always draw the heavy rain"
grep -qv ' light$' "$work/light.all" && echo "warning: seed $light_seed did not always draw the light rain"

median() {  # column of a results file
  awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}
ratio() { echo "scale=3; $1 / $2" | bc -l | sed 's/^\./0./'; }

os=$(median "$work/heavy.all" 1); ps=$(median "$work/peer.all" 1); o1s=$(median "$work/light.all" 1)
om=$(median "$work/heavy.all" 2); pm=$(median "$work/peer.all" 2); o1m=$(median "$work/light.all" 2)
oc=$(median "$work/heavy.all" 3); pc=$(median "$work/peer.all" 3); o1c=$(median "$work/light.all" 3)
of=$(median "$work/heavy.all" 4); o1f=$(median "$work/light.all" 4)
mb() { echo "$1/1024" | bc -l; }
printf '| median of %s runs | Ame, heavy rain | Ame, light rain | Ren'"'"'Py peer | heavy / peer | light / peer |\n' "$runs"
printf '|---|---|---|---|---|---|\n'
printf '| start-up to first frame (s) | %.3f | %.3f | %.3f | %s | %s |\n' "$os" "$o1s" "$ps" "$(ratio "$os" "$ps")" "$(ratio "$o1s" "$ps")"
printf '| peak memory, music playing (MiB) | %.1f | %.1f | %.1f | %s | %s |\n' "$(mb "$om")" "$(mb "$o1m")" "$(mb "$pm")" "$(ratio "$om" "$pm")" "$(ratio "$o1m" "$pm")"
printf '| CPU in %s s after first frame (s) | %.2f | %.2f | %.2f | %s | %s |\n' "$secs" "$oc" "$o1c" "$pc" "$(ratio "$oc" "$pc")" "$(ratio "$o1c" "$pc")"
printf '| frame rate of Ame in those %s s (fps) | %.1f | %.1f | | | |\n' "$secs" "$(echo "$of/$secs" | bc -l)" "$(echo "$o1f/$secs" | bc -l)"
echo
echo "each run (start-up s, max RSS KB, CPU s, frames, rain):"
sed 's/^/Ame heavy: /' "$work/heavy.all"
sed 's/^/Ame light: /' "$work/light.all"
sed 's/^/peer: /' "$work/peer.all"
