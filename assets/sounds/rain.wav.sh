# Gentle rain: a seamless 24-second loop, 16-bit PCM WAV, 48 kHz stereo. Kept uncompressed:
# the game holds the loop decoded anyway, and a WAV is ready at once where a Vorbis file
# takes a noticeable part of the start-up to decode.
# Usage: bash rain.wav.sh OUTPUT
#   hiss    pink noise, one independent stream per ear, band-limited to a soft patter,
#           swelling slowly as the shower comes and goes
#   rumble  brown noise far below it: the rain on distant roofs
#   drops   sparse, short rising chirps of single drops, some left, some right
# The end is crossfaded into the start, so the loop has no seam.
set -euo pipefail
out=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/loudness.inc"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

rate=48000
loop=24  # seconds in the file
xf=3     # seconds of the end laid over the start
len=$((loop + xf))
sx() { sox -R -q "$@"; }  # -R: the same noise every build

sx -n -r $rate "$tmp/hiss.wav" synth $len pinknoise pinknoise \
  gain -12 highpass 350 lowpass 4500 lowpass 7000 equalizer 2500 1.2q 2 \
  tremolo 0.083 22 tremolo 0.21 10
sx -n -r $rate "$tmp/rumble.wav" synth $len brownnoise brownnoise \
  gain -18 lowpass 260 highpass 40 tremolo 0.05 30

# Each track of drops is one drop after another with a random gap; two tracks panned
# apart make the stereo. A fixed seed keeps the pattern the same from build to build.
RANDOM=20240611
drops_track() {
  local name=$1 t=0 i=0 files=()
  while ((t < len * 1000 + 500)); do
    local gap=$((180 + RANDOM % 800))                # ms before this drop
    local dur=$((18 + RANDOM % 22))                  # ms
    local f1=$((1300 + RANDOM % 1400)) f2 g
    f2=$((f1 * (160 + RANDOM % 80) / 100))          # a bubble's rising pitch
    g=$((-28 + RANDOM % 12))                         # dB
    local d=$tmp/$name-$i.wav
    sx -n -r $rate -c 1 "$d" synth 0.$(printf %03d $dur) sine $f1:$f2 \
      fade q 0.002 0.$(printf %03d $dur) 0.$(printf %03d $((dur - 4))) gain $g \
      pad 0.$(printf %03d $((gap % 1000)))
    files+=("$d")
    t=$((t + gap + dur))
    i=$((i + 1))
  done
  sx "${files[@]}" "$tmp/$name.wav" trim 0 $len
}
drops_track dropsL
drops_track dropsR
sx -M "$tmp/dropsL.wav" "$tmp/dropsR.wav" "$tmp/drops.wav" \
  remix 1v0.85,2v0.35 1v0.35,2v0.85 highpass 900 reverb 30 60 40 40 0 -2

sx -m -v 1 "$tmp/hiss.wav" -v 1 "$tmp/rumble.wav" -v 1 "$tmp/drops.wav" "$tmp/mix.wav" trim 0 $len

# Loop: the first xf seconds become (start fading in) + (the part after the loop fading out).
# Equal-power quarter-sine fades, as the two sides are unrelated noise.
sx "$tmp/mix.wav" "$tmp/head.wav" trim 0 $xf fade q $xf
sx "$tmp/mix.wav" "$tmp/tail.wav" trim $loop $xf fade q 0 $xf $xf
sx "$tmp/mix.wav" "$tmp/body.wav" trim $xf $((loop - xf))
sx -m -v 1 "$tmp/head.wav" -v 1 "$tmp/tail.wav" "$tmp/seam.wav"
sx "$tmp/seam.wav" "$tmp/body.wav" "$tmp/loop.wav"

level_to "$tmp/loop.wav" "$tmp/level.wav" -20 -2
sx "$tmp/level.wav" -r $rate -c 2 -b 16 -e signed-integer "$out"
