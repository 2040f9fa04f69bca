#!/usr/bin/env bash
# Starts the program from a build folder: scripts/run_program.sh BUILD_DIR
# Without a display (no X11 or Wayland) it plays a demonstration game with
# the headless runner instead and writes some of its frames as pictures.
set -euo pipefail
build_dir=$1
shift
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build_dir/src/desktop/quenby-cruise" "$@"
fi
out_dir="$build_dir/out"
mkdir -p "$out_dir"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$out_dir/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
echo "No display: the autopilot plays a game headless; every 250th frame goes to $out_dir."
"$build_dir/tools/runner/quenby_runner" --play --levels 3 --every 250 --out "$out_dir/frame"
