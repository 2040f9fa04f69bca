#!/usr/bin/env bash
# Sets everything up and starts the program. Unless QUENBY_SCORE_SERVER
# names a score server, a local competition portal (SQLite, data under
# build/portal) runs in the background on a free port of 127.0.0.1 and the
# program registers its scores there; its pages open in the browser.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" "$top/build"
if [ -z "${QUENBY_SCORE_SERVER:-}" ]; then
  if address=$("$top/scripts/local_portal.sh" start "$top/build" "$top/build/src/desktop/quenby-cruise"); then
    export QUENBY_SCORE_SERVER=$address QUENBY_PORTAL_HOST=$address QUENBY_REDIRECT_HOST=$address
  fi
fi
exec "$top/scripts/run_program.sh" "$top/build" "$@"
