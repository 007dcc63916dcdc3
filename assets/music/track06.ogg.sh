# Track 6, "Kissaten": vibraphone, electric piano, bass and brushes,
# B-flat major, 76 a minute, A A B A.
# Not looped.
# The score is track06.py; render.inc renders and levels it.
# Usage: bash track06.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track06 "$1"
