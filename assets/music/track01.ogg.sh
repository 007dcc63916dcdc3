# Track 1, "Mado no ame": solo piano and a faint string bed, F major, 72 a minute, A B A'.
# Not looped: the game picks the next track when it ends.
# The score is track01.py; render.inc renders and levels it.
# Usage: bash track01.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track01 "$1"
