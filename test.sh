#!/usr/bin/env bash
# Sets everything up and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build_dir=${QUENBY_TEST_BUILD_DIR:-"$top/build"}
"$top/scripts/setup.sh" "$build_dir" "$@"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
