#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html, the game module
# (quenby_cruise.js and .wasm), the page's scripts, the synthesizer and the
# soundfont. Nothing is fetched from elsewhere when the page runs.
#   scripts/build-web.sh
# It installs what is missing first: the native build's packages (its
# generators make the pictures, sounds and texts, in build/), Debian's
# emscripten, Node.js and npm, Debian's chromium for the browser tests, and
# the page's npm packages as pinned in web/package-lock.json.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
native_dir=${QUENBY_NATIVE_BUILD_DIR:-"$top/build"}
wasm_dir="$top/build-web-cmake"
out="$top/build-web"

# The resources, made by the native generators. A Node.js that brings its
# own npm (as some vendors' builds do) needs no npm package.
web_packages="emscripten nodejs chromium"
command -v npm >/dev/null || web_packages+=" npm"
QUENBY_EXTRA_PACKAGES="$web_packages ${QUENBY_EXTRA_PACKAGES:-}" \
QUENBY_BUILD_TARGETS="quenby_pictures quenby_audio_assets quenby_ui_texts quenby_portal" \
  "$top/scripts/setup.sh" "$native_dir"

# Debian's emscripten runs its optimiser on the machine's node, which finds
# the JavaScript modules it needs there.
export NODE_PATH=/usr/share/nodejs
score_server=()
if [ -n "${QUENBY_SCORE_SERVER_DEFAULT:-}" ]; then
  score_server=(-DQUENBY_SCORE_SERVER="$QUENBY_SCORE_SERVER_DEFAULT")
fi
emcmake cmake -S "$top" -B "$wasm_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUENBY_NATIVE_BUILD="$native_dir" "${score_server[@]}" >/dev/null
cmake --build "$wasm_dir"

# The page's npm packages, exactly as locked.
if [ ! -d "$top/web/node_modules" ] || [ "$top/web/package-lock.json" -nt "$top/web/node_modules/.package-lock.json" ]; then
  (cd "$top/web" && npm ci --no-audit --no-fund)
fi

soundfont=${QUENBY_SOUNDFONT:-/usr/share/sounds/sf2/TimGM6mb.sf2}
synth="$top/web/node_modules/js-synthesizer"
mkdir -p "$out"
cp "$top/web/index.html" "$top/web/page.css" "$top/web/page.js" "$top/web/page_audio.js" "$out/"
cp "$wasm_dir/src/web/quenby_cruise.js" "$wasm_dir/src/web/quenby_cruise.wasm" "$out/"
cp "$synth/externals/libfluidsynth-2.4.6.js" "$out/libfluidsynth.js"
cp "$synth/dist/js-synthesizer.min.js" "$out/js-synthesizer.js"
cp "$soundfont" "$out/TimGM6mb.sf2"
echo "The page is in $out; serve it with: python3 -m http.server 8021 --bind 127.0.0.1 --directory $out"
