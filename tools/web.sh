#!/usr/bin/env bash
# The browser build of the game: WebAssembly through Debian's emscripten, every library built from
# Debian 12's source packages and kept in a cache outside the clone.
#
# Usage: tools/web.sh setup          install emscripten, chromium and the test's node modules
#        tools/web.sh libs           build the libraries into the cache (only what is missing)
#        tools/web.sh build          libs, then the game, then the site in build-web/site/
#        tools/web.sh serve [PORT]   serve build-web/site/ on 127.0.0.1 (default port 8390)
#        tools/web.sh test           the browser test (headless chromium, puppeteer-core)
# Environment: AME_WEB_CACHE (default ~/.cache/ame-web), AME_WEB_JOBS (default 6).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${AME_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ame-web}"
jobs="${AME_WEB_JOBS:-6}"
# emscripten runs acorn, which Debian installs where this node does not look by default.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The source versions of Debian 12 the libraries are built from.
sources=(
  zlib=1:1.2.13.dfsg-1
  libpng1.6=1.6.39-2+deb12u5
  freetype=2.12.1+dfsg-5+deb12u4
  harfbuzz=6.0.0+dfsg-3
  libogg=1.3.5-3
  libvorbis=1.3.7-1
  libsdl2=2.26.5+dfsg-1
  libsdl2-image=2.6.3+dfsg-1
  libsdl2-ttf=2.20.1+dfsg-2
  libsdl2-mixer=2.6.2+dfsg-2
  icu=72.1-3+deb12u1
  sqlite3=3.40.1-2+deb12u2
  libsodium=1.0.18-1+deb12u1
)
# Bump when a library's build options change, so that the cache is rebuilt.
recipe=1

src_dir="$cache/src"
build_dir="$cache/build"
prefix="$cache/prefix"
stamps="$cache/stamps"

say() { echo "web.sh: $*"; }
die() { echo "web.sh: $*" >&2; exit 1; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# apt-get source needs deb-src lines; they are added beside the existing deb lines, same mirrors.
enable_deb_src() {
  if apt-get source --print-uris -q zlib >/dev/null 2>&1; then return 0; fi
  local f changed=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -q '^Types: deb$' "$f"; then
      as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"; changed=1
    fi
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list \
      && ! grep -q '^deb-src ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee -a /etc/apt/sources.list >/dev/null
    changed=1
  fi
  [ $changed -eq 1 ] || die "no deb lines to add deb-src lines beside"
  as_root apt-get update -q
}

cmd_setup() {
  need_packages emscripten chromium dpkg-dev tcl autoconf automake libtool ca-certificates brotli librsvg2-bin fonttools python3-fonttools
  command -v npm >/dev/null || need_packages npm
  if [ ! -d "$root/web/test/node_modules/puppeteer-core" ]; then
    (cd "$root/web/test" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

stamp_of() { echo "$stamps/$1-r$recipe.done"; }
have() { [ -f "$(stamp_of "$1")" ]; }
mark() { mkdir -p "$stamps"; touch "$(stamp_of "$1")"; }

# Unpacks a Debian source package (Debian's patches applied) and prints its directory.
unpack() {
  local pkg="${1%%=*}" ver="${1#*=}"
  local upstream="${ver#*:}"; upstream="${upstream%-*}"
  local dir="$src_dir/$pkg-$upstream"
  if [ ! -d "$dir" ]; then
    mkdir -p "$src_dir"
    (cd "$src_dir" && apt-get source -q --download-only "$pkg=$ver" >/dev/null 2>&1) \
      || die "apt-get source $pkg=$ver failed (is deb-src enabled? tools/web.sh setup)"
    local dsc; dsc=$(ls "$src_dir/${pkg}_${upstream#*:}"*.dsc 2>/dev/null | head -1 || true)
    [ -n "$dsc" ] || dsc=$(ls "$src_dir/${pkg}_"*.dsc | head -1)
    (cd "$src_dir" && dpkg-source -q -x --no-check "$dsc" >/dev/null)
  fi
  [ -d "$dir" ] || die "unpacked $pkg but found no $dir"
  echo "$dir"
}
source_of() { local s; for s in "${sources[@]}"; do [ "${s%%=*}" = "$1" ] && { unpack "$s"; return; }; done; die "no source $1"; }

common_cflags="-O2"
cmake_lib() { # name srcdir [cmake args...]
  local name="$1" src="$2"; shift 2
  local b="$build_dir/$name"
  rm -rf "$b"; mkdir -p "$b"
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$common_cflags" -DCMAKE_CXX_FLAGS="$common_cflags" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$b/configure.log" 2>&1 \
    || { tail -30 "$b/configure.log"; die "$name: configure failed ($b/configure.log)"; }
  cmake --build "$b" -j "$jobs" >"$b/build.log" 2>&1 || { tail -30 "$b/build.log"; die "$name: build failed"; }
  cmake --install "$b" >>"$b/build.log" 2>&1 || die "$name: install failed"
}
copy_tree() { local b="$build_dir/$1"; rm -rf "$b"; mkdir -p "$build_dir"; cp -a "$2" "$b"; echo "$b"; }

lib_zlib() {
  local b; b=$(copy_tree zlib "$(source_of zlib)")
  (cd "$b" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j "$jobs" libz.a \
    && emmake make install) >"$b/build.log" 2>&1 || { tail -30 "$b/build.log"; die "zlib failed"; }
}
lib_libpng() {
  cmake_lib libpng "$(source_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_FILES=OFF
}
lib_freetype() {
  cmake_lib freetype "$(source_of freetype)" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}
lib_harfbuzz() {
  cmake_lib harfbuzz "$(source_of harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF \
    -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF \
    -DCMAKE_CXX_FLAGS="$common_cflags -DHB_NO_MT"
}
autotools_lib() { # name srcdir [configure args...]
  local name="$1" b; b=$(copy_tree "$1" "$2"); shift 2
  # Some source packages carry only configure.ac; their config.sub predates emscripten's name.
  if [ ! -x "$b/configure" ]; then (cd "$b" && autoreconf -fi) >"$b/autoreconf.log" 2>&1 || die "$name: autoreconf failed"; fi
  (cd "$b" && emconfigure ./configure --prefix="$prefix" --host=wasm32-unknown-linux --disable-shared \
      --enable-static CFLAGS="$common_cflags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
      PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" "$@" \
    && emmake make -j "$jobs" && emmake make install) >"$b/build.log" 2>&1 \
    || { tail -30 "$b/build.log"; die "$name failed ($b/build.log)"; }
}
# libogg's CMake size checks fail under emscripten; its configure script does not.
lib_libogg() { autotools_lib libogg "$(source_of libogg)"; }
lib_libvorbis() { autotools_lib libvorbis "$(source_of libvorbis)" --disable-docs --disable-examples --disable-oggtest; }
lib_sdl2() {
  cmake_lib sdl2 "$(source_of libsdl2)" -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
}
lib_sdl2_image() {
  cmake_lib sdl2_image "$(source_of libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include"
}
lib_sdl2_ttf() {
  cmake_lib sdl2_ttf "$(source_of libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_HARFBUZZ=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}
lib_sdl2_mixer() {
  cmake_lib sdl2_mixer "$(source_of libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_VORBIS_VORBISFILE_SHARED=OFF
}
lib_sqlite() {
  # The amalgamation is generated with the host's tclsh, then compiled for the browser.
  local b; b=$(copy_tree sqlite "$(source_of sqlite3)")
  (cd "$b" && ./configure >/dev/null && make sqlite3.c sqlite3.h >/dev/null \
    && emcc $common_cflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1 \
         -DSQLITE_DQS=0 -DSQLITE_OMIT_DEPRECATED -c sqlite3.c -o sqlite3.o \
    && emar rcs libsqlite3.a sqlite3.o) >"$b/build.log" 2>&1 || { tail -30 "$b/build.log"; die "sqlite failed"; }
  mkdir -p "$prefix/lib" "$prefix/include" "$prefix/lib/pkgconfig"
  cp "$b/libsqlite3.a" "$prefix/lib/"; cp "$b/sqlite3.h" "$b/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null \
    || cp "$b/sqlite3.h" "$prefix/include/"
}
lib_libsodium() { autotools_lib libsodium "$(source_of libsodium)" --without-pthreads --disable-ssp --disable-asm; }
lib_icu() {
  local src; src="$(source_of icu)/source"
  local host="$build_dir/icu-host" cross="$build_dir/icu-wasm"
  if [ ! -x "$host/bin/icupkg" ] || [ ! -f "$host/lib/libicuuc.so" ]; then
    rm -rf "$host"; mkdir -p "$host"
    (cd "$host" && "$src/configure" --disable-tests --disable-samples --disable-extras \
      && make -j "$jobs") >"$host/build.log" 2>&1 || { tail -30 "$host/build.log"; die "icu host build failed"; }
  fi
  if [ ! -f "$cross/config.status" ]; then
    rm -rf "$cross"; mkdir -p "$cross"
    (cd "$cross" && emconfigure "$src/configure" --host=wasm32-unknown-linux --with-cross-build="$host" \
      --enable-static --disable-shared --disable-tools --disable-tests --disable-samples --disable-extras \
      --disable-icuio --disable-layoutex --with-data-packaging=archive --prefix="$prefix" \
      CFLAGS="$common_cflags" CXXFLAGS="$common_cflags") >"$cross/configure.log" 2>&1 \
      || { tail -30 "$cross/configure.log"; die "icu cross configure failed"; }
  fi
  mkdir -p "$cross/lib" "$cross/bin"
  (cd "$cross" && emmake make -j "$jobs" -C stubdata && emmake make -j "$jobs" -C common && emmake make -j "$jobs" -C i18n) \
    >"$cross/build.log" 2>&1 || { tail -30 "$cross/build.log"; die "icu cross build failed"; }
  mkdir -p "$prefix/lib" "$prefix/include/unicode"
  cp "$cross/lib/libicuuc.a" "$cross/lib/libicui18n.a" "$prefix/lib/"
  cp "$cross/stubdata/libicudata.a" "$prefix/lib/" 2>/dev/null || cp "$cross/lib/libicudata.a" "$prefix/lib/"
  cp "$src/common/unicode/"*.h "$src/i18n/unicode/"*.h "$prefix/include/unicode/"
  # Only what the game asks ICU for: line breaking (Japanese included) and the clock's format.
  icu_data "$host"
}
icu_data() {
  local host="$1" out="$prefix/share/ame-icu" full
  full=$(ls "$(source_of icu)"/source/data/in/icudt72l.dat)
  local icupkg="env LD_LIBRARY_PATH=$host/lib $host/bin/icupkg"
  rm -rf "$out"; mkdir -p "$out/x"
  $icupkg -l "$full" > "$out/all.txt"
  # The locale tree for the clock's short time (root, ja, en), the zones it needs, and the
  # line-break rules (Japanese strict included). No dictionaries, converters or collation.
  grep -E '^((root|ja|en|en_US|en_US_POSIX|ja_JP|pool|res_index)\.res|(supplementalData|metadata|likelySubtags|metaZones|timezoneTypes|zoneinfo64|windowsZones|numberingSystems|dayPeriods|icuver|icustd|keyTypeData|langInfo|plurals|grammaticalFeatures)\.res|brkitr/(root|ja|en|res_index)\.res|brkitr/(line[a-z_]*|char|word)\.brk|zone/(root|ja|en|pool|res_index)\.res|(uemoji|ulayout|cnvalias)\.icu)$' \
    "$out/all.txt" > "$out/keep.txt"
  $icupkg -x "$out/keep.txt" -d "$out/x" "$full"
  # The break rules name dictionaries for other scripts and break kinds; they stay out.
  (cd "$out/x" && $icupkg --ignore-deps -tl -s "$out/x" -a "$out/keep.txt" new "$out/icudt72l.dat") >/dev/null
  rm -rf "$out/x"
  [ -s "$out/icudt72l.dat" ] || die "icu: the cut-down data was not written"
}

libs_in_order=(zlib libpng freetype harfbuzz libogg libvorbis sdl2 sdl2_image sdl2_ttf sdl2_mixer sqlite libsodium icu)
cmd_libs() {
  command -v emcc >/dev/null || die "emcc missing: run tools/web.sh setup"
  enable_deb_src
  local l t0
  for l in "${libs_in_order[@]}"; do
    have "$l" && continue
    t0=$SECONDS; say "building $l"
    "lib_$l"
    mark "$l"; say "$l took $((SECONDS - t0)) s"
  done
}


out_dir="$root/build-web"
site="$out_dir/site"

cmd_game() {
  local stage="$out_dir/stage" t0=$SECONDS
  # The art, sounds and screens are the desktop build's data, made by its own target.
  if [ ! -f "$root/build/CMakeCache.txt" ]; then (cd "$root" && cmake --preset default >/dev/null); fi
  cmake --build "$root/build" --target ame_data -j "$jobs" >/dev/null
  local data="$root/build/data"
  rm -rf "$stage" "$site"; mkdir -p "$stage/fonts" "$stage/icu" "$site/media/assets"
  cp -a "$data/screens" "$data/assets" "$stage/"
  # A phone draws the layout at about its full size: the half-size pictures stay out.
  find "$stage/assets" -name "*.half.png" -delete
  # Music and the long rain loop are fetched when they first play, not with the page.
  local f rel
  for f in "$stage/assets/music/"*.ogg "$stage/assets/sounds/rain.wav"; do
    [ -f "$f" ] || continue
    rel="${f#$stage/}"; mkdir -p "$(dirname "$site/media/$rel")"; mv "$f" "$site/media/$rel"
    : > "$f"  # an empty stand-in: the screens name it, the player fetches the real one
  done
  (cd "$site/media" && find . -type f | sed 's|^\./||' | sort | python3 -c 'import json,sys; print(json.dumps([l.strip() for l in sys.stdin]))') > "$stage/../media-index.json"
  # The font cut down to the characters the game can show: every text in the screens, the
  # story and the code, and whole ranges for what is made at run time (numbers, the clock).
  local chars="$out_dir/font-chars.txt"
  find "$root/src" "$root/screens" "$data/screens" "$data/assets/story" -type f -exec cat {} + > "$chars"
  /usr/bin/pyftsubset "${AME_WEB_FONT:-/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf}" \
    --text-file="$chars" --unicodes="U+0020-007E,U+00A0-00FF,U+2000-206F,U+2190-21FF,U+2200-22FF,U+25A0-25FF,U+2600-26FF,U+3000-30FF,U+FF00-FFEF" \
    --layout-features='*' --output-file="$stage/fonts/ipaexg.ttf" || die "the font could not be cut down"
  cp "$prefix/share/ame-icu/icudt72l.dat" "$stage/icu/"
  if [ -n "${AME_WEB_CONFIG:-}" ]; then cp "$AME_WEB_CONFIG" "$stage/ame.conf"; fi
  mkdir -p "$prefix/include"; [ -d "$prefix/include/nlohmann" ] || cp -a /usr/include/nlohmann "$prefix/include/"

  local b="$out_dir/cmake"
  if [ ! -f "$b/build.ninja" ]; then
    emcmake cmake -S "$root" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAME_WEB_PREFIX="$prefix" \
      -DAME_WEB_STAGE="$stage" >"$out_dir/configure.log" 2>&1 || { tail -30 "$out_dir/configure.log"; die "configure failed"; }
  fi
  # The packed data changes without a source change: relink when it does.
  rm -f "$b/ame.js"
  cmake --build "$b" -j "$jobs" || die "the game did not build"

  cp "$b/ame.js" "$b/ame.wasm" "$b/ame.data" "$site/"
  cp "$root/web/index.html" "$root/web/manifest.webmanifest" "$site/"
  cp "$out_dir/media-index.json" "$site/media/index.json"
  cp "$data/assets/art/icon.png" "$site/icon.png"
  rsvg-convert -w 512 -h 512 -o "$site/icon-512.png" "$root/assets/art/icon.svg"
  local version; version=$(cat "$site/ame.js" "$site/ame.wasm" "$site/ame.data" "$site/index.html" | sha256sum | cut -c1-16)
  sed "s/@AME_SITE_VERSION@/$version/" "$root/web/sw.js" > "$site/sw.js"
  say "site in $site (version $version), game built in $((SECONDS - t0)) s"
}

cmd_serve() {
  local port="$1"
  [ -f "$site/index.html" ] || die "no site yet: tools/web.sh build"
  say "serving $site at http://127.0.0.1:$port/"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
}

cmd_test() {
  [ -f "$site/index.html" ] || die "no site yet: tools/web.sh build"
  cmd_setup
  (cd "$root/web/test" && node browser_test.mjs "$@")
}

case "${1:-}" in
  setup) cmd_setup ;;
  libs) cmd_libs ;;
  build) cmd_setup; cmd_libs; cmd_game ;;
  serve) cmd_serve "${2:-8390}" ;;
  test) shift; cmd_test "$@" ;;
  *) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
