#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds into the given build folder.
#   scripts/setup.sh BUILD_DIR [extra cmake arguments...]
# QUENBY_EXTRA_PACKAGES adds Debian packages to the list, and
# QUENBY_BUILD_TARGETS builds only those targets (the browser build uses
# both).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$top/build"}
shift || true

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n libsdl2-dev libfluidsynth-dev timgm6mb-soundfont
  libxcb1-dev libxcb-damage0-dev libxcb-render0-dev
  libcurl4-openssl-dev xdg-utils zip
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  clang libclang-rt-14-dev
  desktop-file-utils appstream-util
  qt6-wayland
  xvfb openbox xdotool x11-utils wmctrl weston
  libboost-dev libsqlite3-dev libpq-dev postgresql haproxy libsodium-dev
)
read -r -a extra_packages <<< "${QUENBY_EXTRA_PACKAGES:-}"
packages+=("${extra_packages[@]}")

"$top/scripts/install_packages.sh" "${packages[@]}"

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${QUENBY_BUILD_TYPE:-RelWithDebInfo}" "$@"
read -r -a targets <<< "${QUENBY_BUILD_TARGETS:-}"
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build_dir" --target "${targets[@]}"
else
  cmake --build "$build_dir"
fi
