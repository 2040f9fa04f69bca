#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html, the game module
# (quenby_cruise.js and .wasm), the page's scripts, its manifest, icons and
# service worker, the synthesizer and the tunes' soundfont (the General MIDI
# soundfont cut down to what the tunes play), each file beside a gzip and a
# brotli copy for a server that sends those. Nothing is fetched from
# elsewhere when the page runs.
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
web_packages="emscripten nodejs chromium googletest"
command -v npm >/dev/null || web_packages+=" npm"
QUENBY_EXTRA_PACKAGES="$web_packages ${QUENBY_EXTRA_PACKAGES:-}" \
QUENBY_BUILD_TARGETS="quenby_pictures quenby_audio_assets quenby_ui_texts quenby_portal quenby_soundfont_pack quenby_desktop_icons quenby_runner" \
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
icons="$native_dir/resources/desktop/icons"
rm -rf "$out"
mkdir -p "$out"
cp "$top/web/page.css" "$top/web/page.js" "$top/web/page_audio.js" "$top/web/page_audio_worklet.js" "$out/"
cp "$wasm_dir/src/web/quenby_cruise.js" "$wasm_dir/src/web/quenby_cruise.wasm" "$out/"
cp "$synth/externals/libfluidsynth-2.4.6.js" "$out/libfluidsynth.js"
cp "$synth/dist/js-synthesizer.min.js" "$out/js-synthesizer.js"
cp "$icons/192x192/apps/"*.png "$out/icon-192.png"
cp "$icons/512x512/apps/"*.png "$out/icon-512.png"
"$native_dir/tools/soundfont_pack/quenby_soundfont_pack" "$soundfont" "$out/tunes.sf2" >/dev/null
# The page learns the module's size for its progress bar; the manifest
# takes the desktop's summary as the English description.
sed "s/@WASM_BYTES@/$(stat -c %s "$out/quenby_cruise.wasm")/" "$top/web/index.html" >"$out/index.html"
summary=$(sed -n 's:.*<summary>\(.*\)</summary>.*:\1:p' "$top/resources/desktop/metainfo.xml.in" | head -1)
sed "s/@SUMMARY@/$summary/" "$top/web/manifest.webmanifest" >"$out/manifest.webmanifest"
# The service worker keeps every file under a version made of their contents.
node "$top/web/build/finish_page.mjs" "$out" "$top/web/service_worker.js"
echo "The page is in $out; serve it with: python3 -m http.server 8021 --bind 127.0.0.1 --directory $out"
