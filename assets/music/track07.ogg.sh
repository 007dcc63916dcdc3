# Track 7, "Kasa": shakuhachi, koto and pad on the E miyako-bushi scale, 66 a minute, A B A'.
# Not looped.
# The score is track07.py; render.inc renders and levels it.
# Usage: bash track07.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track07 "$1"
