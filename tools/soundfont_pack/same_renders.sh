#!/usr/bin/env bash
# Packs the machine's General MIDI soundfont for the tunes, renders each tune
# from both files and compares the WAVE files byte for byte.
#   same_renders.sh PACK_TOOL RENDER_TOOL TUNE_FOLDER
set -euo pipefail
pack=$1 render=$2 tunes=$3
soundfont=${QUENBY_SOUNDFONT:-/usr/share/sounds/sf2/TimGM6mb.sf2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$pack" "$soundfont" "$work/packed.sf2"
count=0
for tune in "$tunes"/27[1-5].mid; do
  "$render" "$tune" "$work/whole.wav" --passes 1 --soundfont "$soundfont" >/dev/null
  "$render" "$tune" "$work/packed.wav" --passes 1 --soundfont "$work/packed.sf2" >/dev/null
  cmp "$work/whole.wav" "$work/packed.wav" || { echo "$(basename "$tune") sounds different"; exit 1; }
  count=$((count + 1))
done
[ "$count" -eq 5 ] || { echo "found $count tunes, not 5"; exit 1; }
echo "5 tunes render the same from $(stat -c %s "$work/packed.sf2") of $(stat -c %s "$soundfont") bytes"
