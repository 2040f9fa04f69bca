#!/usr/bin/env bash
# Builds the Debian package from a release build with CPack's DEB generator:
#   scripts/build_package.sh [BUILD_DIR]      (default build-package/)
# Installs what is missing first, builds with Debian's hardening flags and
# prints the path of the .deb on its last line.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$top/build-package"}

# dpkg-shlibdeps (dpkg-dev) and file, which CPack uses to find the
# programs whose libraries it asks about.
"$top/scripts/install_packages.sh" dpkg-dev file
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
QUENBY_BUILD_TYPE=Release "$top/scripts/setup.sh" "$build_dir" \
  -DQUENBY_PACKAGE=ON -DQUENBY_BUILD_TESTS=OFF -DQUENBY_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/*.deb
