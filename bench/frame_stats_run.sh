#!/usr/bin/env bash
# Frame intervals of a long windowed run on "Ame" under Xvfb, with what a player does there:
# the rain fairy tapped, a track changed on the settings panel, the episode list opened and
# left, a purchase in the shop, again and again. The game runs the script in a visible
# window at its own pace (--real-time, music playing through SDL's dummy audio device) and
# writes every present with --frame-stats; tools/frame_stats.py prints the figures from the
# first "Ame" frame on.
#   bench/frame_stats_run.sh [BUILD_DIR] [MINUTES] [OUT_FILE]    (defaults: build 10 frames.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
minutes=${2:-10}
out=${3:-frames.txt}
if [ -z "${AME_FRAMES_IN_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env AME_FRAMES_IN_XVFB=1 "$0" "$build" "$minutes" "$out"
fi
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
script=$work/run.ame
# The first fairy comes 35 s after "Ame" is entered, each later one 52 s of "Ame" after the
# last was tapped (the time on the episode list does not count): a round is 61.5 s.
rounds=$(( (minutes * 600 - 360 + 614) / 615 ))
# Each round buys the next tier of the fairy's line (13 of them, 55800 drops in all, with
# the bottle at its largest so that the balance holds them).
(( rounds <= 13 )) || { echo "frame_stats_run.sh: at most 13 minutes" >&2; exit 2; }
{
  echo "store set Botoru int 99999"
  echo "store set NowShizuku float 90000"
  echo "tap Start"
  echo "frames 2"
  echo "expect screen Ame"
  echo "wait 36"
  echo "tap-handler Yousei"
  for ((r = 0; r < rounds; ++r)); do
    track=$(( r % 2 == 0 ? 4 : 7 ))
    buy=AmeNoYosei$((r + 1))
    cat <<ROUND
wait 2
tap SettingOpen
wait 1
tap Setting/Track$track
wait 1.5
tap Setting/SettingClose
wait 1.5
tap StoryButton
wait 3
expect screen Story
tap-handler Backpade
wait 3
expect screen Ame
tap ShopOpen
wait 1.5
tap Shop/$buy
wait 1.5
tap Shop/ShopClose
wait 45
tap-handler Yousei
ROUND
  done
} > "$script"
"$build/ame" --script "$script" --real-time --seed 1 --data-dir "$work/save" --frame-stats "$out"
tools/frame_stats.py "$out" --from-screen Ame --over 20
