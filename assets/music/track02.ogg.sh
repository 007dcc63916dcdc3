# Track 2, "Orgel": music-box waltz with harp and pad, D major, 3/4 at 96, theme and two variations.
# Not looped.
# The score is track02.py; render.inc renders and levels it.
# Usage: bash track02.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track02 "$1"
