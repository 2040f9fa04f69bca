#!/usr/bin/env bash
# Sets everything up and starts the program.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" "$top/build"
exec "$top/scripts/run_program.sh" "$top/build" "$@"
