#!/usr/bin/env bash
# The local competition portal of a build folder, on SQLite, for ./start.sh:
#   scripts/local_portal.sh start BUILD_DIR GAME   starts it unless it runs for this game
#   scripts/local_portal.sh stop BUILD_DIR         stops it
# It listens on a free port of 127.0.0.1 and keeps its data under
# BUILD_DIR/portal (portal.db, mail/ with every mail it sends, portal.log).
# start prints the portal's host:port on its last line.
set -euo pipefail
action=$1
build_dir=$(cd "$2" && pwd)
data=$build_dir/portal
portal=$build_dir/src/portal/quenby_portal
pid_file=$data/portal.pid
address_file=$data/address
stamp_file=$data/game.stamp
# The browser build, where scripts/build-web.sh made it: the portal serves
# it under /play/ and takes its module as a released build too.
web_dir=$(cd "$(dirname "$0")/.." && pwd)/build-web
web_module=$web_dir/quenby_cruise.wasm

running() {
  [ -f "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2>/dev/null
}

stop() {
  if running; then
    local pid
    pid=$(cat "$pid_file")
    kill "$pid"
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$pid_file" "$address_file"
}

# A port of 127.0.0.1 where nothing answers now.
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

start() {
  local game=$1
  # The portal takes the game's checksum (and the page module's) when it
  # starts: a rebuilt game needs a fresh start.
  local stamp
  stamp=$(cksum <"$game")
  local web=()
  if [ -f "$web_module" ]; then
    web=(--accept-build "$web_module" --web-root "$web_dir")
    stamp="$stamp $(cksum <"$web_module")"
  fi
  if running && [ -f "$address_file" ] && [ "$(cat "$stamp_file" 2>/dev/null)" = "$stamp" ]; then
    cat "$address_file"
    return 0
  fi
  stop
  mkdir -p "$data/mail"
  chmod 700 "$data" "$data/mail"
  local today until port url pid
  today=$(date -u +%F)
  until=$(date -u -d "+28 days" +%F)
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    url=http://127.0.0.1:$port
    "$portal" --listen "127.0.0.1:$port" --data "$data" --database "sqlite:$data/portal.db" \
      --accept-build "$game" "${web[@]}" --public-url "$url" \
      --smtp-relay "file:$data/mail" --mail-from "portal@localhost.localdomain" \
      --period "Local $today:$today:$until" \
      --redirect "zentivo=$url/leaderboard?period=all" --redirect "tarvo=$url/leaderboard?period=current" \
      --redirect "client=$url/leaderboard?period=all" --redirect "bonus=$url/leaderboard?period=current" \
      --download-url "$url/leaderboard?period=all" \
      >"$data/portal.log" 2>&1 </dev/null &
    pid=$!
    for _ in $(seq 100); do
      if grep -q "^quenby_portal listening on" "$data/portal.log"; then
        echo "$pid" >"$pid_file"
        echo "$stamp" >"$stamp_file"
        echo "127.0.0.1:$port" >"$address_file"
        echo "The local portal runs at http://127.0.0.1:$port/ (data in $data;" \
          "mails in $data/mail; stop it with scripts/local_portal.sh stop $build_dir)." >&2
        echo "127.0.0.1:$port"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  echo "The local portal did not start; see $data/portal.log" >&2
  return 1
}

case $action in
  start) start "$(realpath "$3")" ;;
  stop) stop ;;
  *)
    echo "usage: $0 start BUILD_DIR GAME | stop BUILD_DIR" >&2
    exit 2
    ;;
esac
