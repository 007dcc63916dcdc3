# Track 3, "Amayadori": nylon guitar and flute, A minor, 6/8, A A B A.
# Not looped.
# The score is track03.py; render.inc renders and levels it.
# Usage: bash track03.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track03 "$1"
