# Novel loop 2, "Yoru no ame": English horn, harp, choir, D Dorian, 75 a minute, 24 bars (76.8 s).
# A seamless loop: the ringing past its end is laid over its start.
# The score is novel_bgm2.py; render.inc renders and levels it.
# Usage: bash novel_bgm2.ogg.sh OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/render.inc"
render_music novel_bgm2 "$1"
