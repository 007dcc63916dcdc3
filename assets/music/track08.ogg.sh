# Track 8, "Hamon": celesta ostinato, clarinet, strings,
# C major, 100 a minute, theme and variations.
# Not looped.
# The score is track08.py; render.inc renders and levels it.
# Usage: bash track08.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track08 "$1"
