#!/usr/bin/env bash
# Installs what the game needs on Debian 12 (when something is missing) and builds it.
# Usage: tools/setup.sh [PRESET...]   (default: the "default" preset)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git python3
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev
  libicu-dev libsqlite3-dev sqlite3 libsodium-dev libcurl4-openssl-dev libfontconfig-dev
  nlohmann-json3-dev libmicrohttpd-dev libssl-dev libbrotli-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipaexfont-gothic librsvg2-bin sox libsox-fmt-all vorbis-tools
  fluidsynth timgm6mb-soundfont
  xvfb xauth libgl1-mesa-dri libgl1 libglx-mesa0 libegl1 libegl-mesa0 desktop-file-utils
  curl wrk postgresql libpq-dev nginx openssl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(default)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
