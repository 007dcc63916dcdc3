# The tap: one soft water drop, "plip". OGG Vorbis, 48 kHz stereo, about 0.4 s.
# Usage: bash tap.ogg.sh OUTPUT
#   a sine whose pitch rises quickly (a bubble closing) and dies away at once, a quieter
#   second ring a fifth above just after it, a touch of room, and nothing below 300 Hz
set -euo pipefail
out=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/loudness.inc"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate=48000
sx() { sox -R -q "$@"; }

sx -n -r $rate -c 1 "$tmp/drop.wav" synth 0.09 sine 620:1350 fade q 0.003 0.09 0.08 gain -6
sx -n -r $rate -c 1 "$tmp/ring.wav" synth 0.06 sine 1300:1900 fade q 0.002 0.06 0.055 gain -16 pad 0.018
sx -m -v 1 "$tmp/drop.wav" -v 1 "$tmp/ring.wav" "$tmp/plip.wav" highpass 300 lowpass 6000 pad 0 0.32 \
  channels 2 reverb 25 60 20 60 5 -8 fade 0 0.4 0.15
level_to "$tmp/plip.wav" "$tmp/level.wav" -18 -3
sx "$tmp/level.wav" -r $rate -c 2 -C 5 "$out"
