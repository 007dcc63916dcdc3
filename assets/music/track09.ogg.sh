# Track 9, "Yuugure": cello and piano sarabande, D minor, 3/4 at 60, A A' B A.
# Not looped.
# The score is track09.py; render.inc renders and levels it.
# Usage: bash track09.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track09 "$1"
