# Track 10, "Ameagari": marimba, oboe, strings, E major, 104 a minute, intro A B A' outro.
# Not looped.
# The score is track10.py; render.inc renders and levels it.
# Usage: bash track10.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track10 "$1"
