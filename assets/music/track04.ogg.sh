# Track 4, "Shizuku": string chorale with pizzicato drops, E-flat major, 63 a minute, A B A'.
# Not looped.
# The score is track04.py; render.inc renders and levels it.
# Usage: bash track04.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music track04 "$1"
