# Track 5, "Ajisai": pan flute, harp, pad and bass, G major pentatonic, 92 a minute,
# rondo A B A C A.
# Not looped.
# The score is track05.py; render.inc renders and levels it.
# Usage: bash track05.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track05 "$1"
