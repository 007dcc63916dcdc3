#!/usr/bin/env bash
# Installs the build into a fresh prefix and plays the installed copy headless, with a
# throwaway home, to show the layout, the menu entry, the icon and where data and saves are.
# Usage: install_check.sh CMAKE BUILD_DIR WORK_DIR SCRIPT
set -euo pipefail
cmake_bin=$1 build=$2 work=$3 script=$4
fail() { echo "install check: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
"$cmake_bin" --install "$build" --prefix "$prefix" >"$work/install.log"

for f in bin/ame bin/ame-ranking-server share/ame/screens/Title.json share/ame/assets \
         share/applications/ame.desktop share/icons/hicolor/256x256/apps/ame.png; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/ame" ] || fail "bin/ame is not executable"

# PNG width and height (big-endian, bytes 16..23) must both be 256.
size=$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/256x256/apps/ame.png" | tr -d ' \n')
[ "$size" = "0000010000000100" ] || fail "icon is not 256x256 (header $size)"

desktop=$prefix/share/applications/ame.desktop
for line in "Name=Ame 雨" "Exec=ame" "Icon=ame" "Categories=Game;"; do
  grep -qxF "$line" "$desktop" || fail "ame.desktop lacks '$line'"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects ame.desktop"
else
  echo "desktop-file-validate not installed: entry checked by its lines only"
fi

# No data root from the environment and an empty home: the installed copy has only
# <bin>/../share/ame to find, and its save must go to the XDG data folder.
unset AME_DATA_ROOT
export HOME=$work/home XDG_DATA_HOME=$work/xdg-data XDG_CONFIG_HOME=$work/xdg-config
mkdir -p "$HOME"
cd "$work"
"$prefix/bin/ame" --headless --script "$script" --ranking-endpoint http://127.0.0.1:9 \
  || fail "the installed game did not pass $script"
[ -n "$(ls -A "$XDG_DATA_HOME/ame" 2>/dev/null)" ] || fail "no save under \$XDG_DATA_HOME/ame"

# The same run with the installed title screen taken away must fail: it shows the game
# read share/ame and not the build folder it was compiled in, which still has every screen.
rm "$prefix/share/ame/screens/Title.json"
if "$prefix/bin/ame" --headless --script "$script" --data-dir "$work/save2" \
     --ranking-endpoint http://127.0.0.1:9 >"$work/broken.log" 2>&1; then
  fail "the installed game started without its own Title.json: it reads another data folder"
fi
echo "install check passed: $prefix"
