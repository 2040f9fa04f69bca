#!/usr/bin/env bash
# Builds the browser version (scripts/build-web.sh) and runs its tests in
# Debian's chromium, headless (web/tests, driven by playwright-core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build-web.sh"
cd "$top/web"
npm test
