# Placeholder music until the real tracks arrive: "Rain on the window", about one minute,
# F major at 72 beats a minute, OGG Vorbis 48 kHz stereo. Not looped in the file: the
# screen data decides whether it loops.
# Usage: bash track01.ogg.sh OUTPUT
#   pad      soft triangle chords that swell in and out with each bar
#   bass     a low sine on each chord's root
#   harp     plucked eighth-note arpeggios, a little to the left
#   melody   plucked tune an octave above, a little to the right
# then a large soft room over everything and a slow fade at the end.
set -euo pipefail
out=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/loudness.inc"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate=48000
sx() { sox -R -q "$@"; }

beat=0.8333333  # seconds (72 a minute)
bar=3.3333333   # four beats
at() { awk -v b="$1" -v s="$beat" 'BEGIN { printf "%.5f", b * s }'; }

# One line per bar: chord name, pad voicing, bass root, four arpeggio tones, melody as
# note:beats (R is a rest).
score=(
  "F   F3,A3,C4  F2  F3,C4,F4,A4   C5:2 A4:1 C5:1"
  "Dm  D3,F3,A3  D2  D3,A3,D4,F4   D5:3 F5:1"
  "Bb  D3,F3,A#3 A#1 A#2,F3,A#3,D4 F5:2 D5:2"
  "C   E3,G3,C4  C2  C3,G3,C4,E4   E5:2 G5:1 E5:1"
  "F   F3,A3,C4  F2  F3,C4,F4,A4   F5:2 E5:1 C5:1"
  "Am  C3,E3,A3  A1  A2,E3,A3,C4   E5:2 C5:1 A4:1"
  "Bb  D3,F3,A#3 A#1 A#2,F3,A#3,D4 D5:2 F5:1 D5:1"
  "C   E3,G3,C4  C2  C3,G3,C4,E4   C5:3 R:1"
  "Dm  D3,F3,A3  D2  D3,A3,D4,F4   A4:2 D5:1 F5:1"
  "Bb  D3,F3,A#3 A#1 A#2,F3,A#3,D4 F5:2 D5:2"
  "F   F3,A3,C4  F2  F3,C4,F4,A4   C5:2 A4:1 C5:1"
  "C   E3,G3,C4  C2  C3,G3,C4,E4   G5:2 E5:2"
  "Dm  D3,F3,A3  D2  D3,A3,D4,F4   F5:2 A5:1 F5:1"
  "Am  C3,E3,A3  A1  A2,E3,A3,C4   E5:2 C5:2"
  "Bb  D3,F3,A#3 A#1 A#2,F3,A#3,D4 D5:2 A#4:1 D5:1"
  "C   E3,G3,C4  C2  C3,G3,C4,E4   E5:2 G5:2"
  "F   F3,A3,C4  F2  F3,C4,F4,A4   F5:4"
  "F   F3,A3,C4  F2  F3,C4,F4,A4   R:4"
)
bars=${#score[@]}
arp_pattern=(0 1 2 1 3 1 2 1)  # which of the four tones each eighth note plays

pads=() basses=() harps=() tunes=()
for ((i = 0; i < bars; i++)); do
  read -r _ voicing root arp tune <<<"${score[i]}"
  start=$(at $((i * 4)))
  last=$((i == bars - 1))
  hold=$([ $last = 1 ] && echo 7 || echo 4.6)  # the final chord rings on

  # Pad: three triangle voices, slow swell, overlapping the next bar a little.
  IFS=, read -r -a v <<<"$voicing"
  sx -n -r $rate -c 1 "$tmp/pad$i.wav" synth $hold triangle ${v[0]} triangle ${v[1]} triangle ${v[2]} \
    remix - lowpass 900 fade q 1.2 $hold 1.8 gain -20 pad $start
  pads+=("$tmp/pad$i.wav")

  sx -n -r $rate -c 1 "$tmp/bass$i.wav" synth $hold sine $root fade q 0.08 $hold 1.5 gain -23 pad $start
  basses+=("$tmp/bass$i.wav")

  # Harp: eight plucks a bar, each on its own channel and delayed to its eighth note.
  IFS=, read -r -a a <<<"$arp"
  notes=() delays=() mix=()
  n=$([ $last = 1 ] && echo 4 || echo 8)
  for ((k = 0; k < n; k++)); do
    notes+=(pluck "${a[${arp_pattern[k]}]}")
    delays+=("$(awk -v k=$k -v s=$beat 'BEGIN { printf "%.5f", k * s / 2 }')")
    mix+=("$((k + 1))v$([ $((k % 2)) = 0 ] && echo 0.32 || echo 0.22)")
  done
  sx -n -r $rate "$tmp/harp$i.wav" synth 3.2 "${notes[@]}" delay "${delays[@]}" \
    remix "$(IFS=,; echo "${mix[*]}")" lowpass 3500 pad $start
  harps+=("$tmp/harp$i.wav")

  # Melody.
  notes=() delays=() mix=() b=0 c=0
  for item in $tune; do
    name=${item%%:*} len=${item##*:}
    if [ "$name" != R ]; then
      notes+=(pluck "$name")
      delays+=("$(at $b)")
      c=$((c + 1))
      mix+=("${c}v0.45")
    fi
    b=$((b + len))
  done
  if ((c > 0)); then
    sx -n -r $rate "$tmp/tune$i.wav" synth 3.5 "${notes[@]}" delay "${delays[@]}" \
      remix "$(IFS=,; echo "${mix[*]}")" lowpass 4500 pad $start
    tunes+=("$tmp/tune$i.wav")
  fi
done

mixdown() {  # mixdown OUT FILES...: plain sum, no scaling
  local o=$1 args=()
  shift
  for f in "$@"; do args+=(-v 1 "$f"); done
  sx -m "${args[@]}" "$o"
}
mixdown "$tmp/pad.wav" "${pads[@]}"
mixdown "$tmp/bass.wav" "${basses[@]}"
mixdown "$tmp/harp.wav" "${harps[@]}"
mixdown "$tmp/tune.wav" "${tunes[@]}"

# Place the layers: pad and bass centred, harp left of centre, melody right of it.
sx -M "$tmp/pad.wav" "$tmp/bass.wav" "$tmp/harp.wav" "$tmp/tune.wav" "$tmp/mix.wav" \
  remix 1v0.7,2v0.7,3v0.85,4v0.45 1v0.7,2v0.7,3v0.45,4v0.85 \
  reverb 60 50 90 80 20 -3 highpass 35 trim 0 62 fade q 0 62 4
level_to "$tmp/mix.wav" "$tmp/level.wav" -20 -2
sx "$tmp/level.wav" -r $rate -c 2 -C 5 "$out"
