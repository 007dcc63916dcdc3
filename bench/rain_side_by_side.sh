#!/usr/bin/env bash
# The rain's CPU, two builds and the floor side by side: bench/frame_floor (130 streak-sized
# rectangles at 60 fps), the game of BUILD_A and the game of BUILD_B on "Ame" with the heavy
# rain, all three at the same time, each on a core and an Xvfb display of its own, ROUNDS
# times for SECONDS. Run at once, the three meet the same load from the rest of the machine;
# taken in turns on a shared machine, one run can differ from the next by half.
#   bench/rain_side_by_side.sh BUILD_A BUILD_B [ROUNDS] [SECONDS]      (defaults: 8 12)
# For each game: the CPU of its game thread (from /proc: the thread whose id is the
# process id; SDL_mixer decodes the music on another) and of the whole process, counted
# from a second after its first "Ame" frame. Prints each round and the medians.
# Cores: AME_SIDE_CORES="floor a b xvfb1 xvfb2 xvfb3" (default "4 6 8 11 12 13"); the two
# games trade their cores from one round to the next.
set -euo pipefail
cd "$(dirname "$0")/.."
a=${1:?BUILD_A}
b=${2:?BUILD_B}
rounds=${3:-8}
secs=${4:-12}
read -r core_floor core_a core_b core_x1 core_x2 core_x3 <<< "${AME_SIDE_CORES:-4 6 8 11 12 13}"
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# Three free display numbers from 90 up.
displays=()
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || displays+=("$n")
  [ "${#displays[@]}" -eq 3 ] && break
done
cores_x=("$core_x1" "$core_x2" "$core_x3")
for i in 0 1 2; do
  taskset -c "${cores_x[$i]}" Xvfb ":${displays[$i]}" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
  servers+=($!)
done
sleep 1

source bench/game_cpu.sh
game_run() {  # BUILD CORE DISPLAY NAME: prints "thread process", or "- -" when it failed
  local d=$work/save-$4 cpu
  rm -rf "$d" && mkdir -p "$d"
  cpu=$(game_cpu "$secs" 1 "$work/$4" env DISPLAY=":$3" taskset -c "$2" "$1/ame" --seed 1 --data-dir "$d" \
          --measure-startup --quit-after $((secs + 4)))
  echo "${cpu:-- -}"
}
: > "$work/rounds"
for i in $(seq 1 "$rounds"); do
  # The floor starts once the games have reached "Ame".
  (sleep 1.5; DISPLAY=:${displays[0]} taskset -c "$core_floor" "$b/bench/frame_floor" "$secs" 130 |
     sed -n 's/.*cpu=\([0-9.]*\).*/\1/p' > "$work/floor") &
  jobs_now=($!)
  # The two games trade cores every round: one core of a shared machine can be a fifth
  # faster than another for hours.
  if [ $((i % 2)) = 1 ]; then ca=$core_a; cb=$core_b; else ca=$core_b; cb=$core_a; fi
  game_run "$a" "$ca" "${displays[1]}" a > "$work/a" &
  jobs_now+=($!)
  game_run "$b" "$cb" "${displays[2]}" b > "$work/b" &
  jobs_now+=($!)
  wait "${jobs_now[@]}"
  echo "$(cat "$work/floor") $(cat "$work/a") $(cat "$work/b")" | tee -a "$work/rounds"
done
median() { awk -v c="$1" '$c != "-" {print $c}' "$work/rounds" | sort -g |
           awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
f=$(median 1)
printf '\n| median of %s rounds, CPU in %s s | seconds | / floor |\n|---|---|---|\n' "$rounds" "$secs"
printf '| minimal SDL2 program, 130 rectangles (frame_floor) | %.3f | 1.00 |\n' "$f"
for col in 2:"A, game thread" 3:"A, whole process" 4:"B, game thread" 5:"B, whole process"; do
  v=$(median "${col%%:*}")
  printf '| %s | %.3f | %.2f |\n' "${col#*:}" "$v" "$(echo "$v / $f" | bc -l)"
done
echo "(rounds: floor, A thread, A process, B thread, B process; A = $a, B = $b)"
