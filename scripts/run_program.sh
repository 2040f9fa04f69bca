#!/usr/bin/env bash
# Starts the program from a build folder: scripts/run_program.sh BUILD_DIR
# Until the game window exists this runs the headless runner, which writes a
# contact sheet of every picture the build holds.
set -euo pipefail
build_dir=$1
shift
out_dir="$build_dir/out"
mkdir -p "$out_dir"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$out_dir/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
runner="$build_dir/tools/runner/quenby_runner"
sheet="$out_dir/contact-sheet.png"
# The program's own pictures when they are embedded, else the sample archive.
if "$runner" --sheet "$sheet" "$@" 2>/dev/null; then
  :
else
  "$runner" --archive "$build_dir/sample/sample.zip" --sheet "$sheet" "$@"
fi
echo "Open $sheet to see the pictures."
