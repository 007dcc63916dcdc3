# Novel loop 1, "Hanashi": piano and strings, C major, 80 a minute, 24 bars (72 s).
# A seamless loop: the ringing past its end is laid over its start.
# The score is novel_bgm1.py; render.inc renders and levels it.
# Usage: bash novel_bgm1.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music novel_bgm1 "$1"
