#!/usr/bin/env bash
# Checks the competition server's Debian package:
#   scripts/test_portal_package.sh [--system] quenby-portal_VERSION_ARCH.deb
# - lintian finds no error and no warning;
# - the systemd unit passes systemd-analyze verify and restarts the server
#   when it fails;
# - the program inside answers --help and --version and, started on a free
#   port of 127.0.0.1 with a throwaway data folder, serves the leaderboard.
# With --system it is installed for real with apt-get install ./FILE: the
# system user exists, the service is started (by systemd where it runs,
# else as the unit says: its user, its state directory, its settings), its
# pages answer, where systemd runs a kill -9 of it sees it started again,
# and a purge removes it, its data and its files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
system=false
if [ "${1:-}" = "--system" ]; then
  system=true
  shift
fi
deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)
"$top/scripts/install_packages.sh" lintian systemd curl

work=$(mktemp -d)
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts a portal with the given arguments and waits for its address.
# Sets $address; the log is $work/portal.log.
start_portal() {
  "$@" >"$work/portal.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do
    address=$(sed -n 's|^quenby_portal listening on \(http://.*\)$|\1|p' "$work/portal.log")
    [ -n "$address" ] && return 0
    sleep 0.1
  done
  cat "$work/portal.log"
  fail "the portal did not start"
}

check_pages() {
  curl -fsS "$address/leaderboard?period=all" | grep -q "<h1>Topplista genom tiderna</h1>" ||
    fail "no leaderboard at $address"
  curl -fsS -H "Accept-Language: en" "$address/dll/" | grep -q "sudo apt install libcurl4" ||
    fail "no help page at $address"
}

echo "== lintian"
lintian --fail-on error,warning --info "$deb" || fail "lintian reports an error or a warning"

echo "== the files of the package"
contents=$work/contents
dpkg-deb -x "$deb" "$contents"
unit=$contents/lib/systemd/system/quenby-portal.service
[ -f "$unit" ] || fail "no systemd unit"
[ -f "$contents/etc/quenby-portal/portal.conf" ] || fail "no settings file"
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx "./conffiles" || fail "no conffiles"
# The unit as it stands, but for its program's place (installed, with
# --system, it is verified as it is, its manual page too).
sed "s|/usr/bin/quenby_portal|$contents/usr/bin/quenby_portal|" "$unit" >"$work/quenby-portal.service"
systemd-analyze verify --man=no "$work/quenby-portal.service" ||
  fail "systemd-analyze verify finds fault with the unit"
# A kill -9 or a crash is a failure to systemd: the service comes back (the
# restart itself is seen with --system where systemd runs).
grep -qx "Restart=on-failure" "$unit" || fail "the unit does not restart the server when it dies"
grep -qx "RestartSec=2" "$unit" || fail "the unit's restart delay is not 2 s"
program=$contents/usr/bin/quenby_portal
"$program" --version | grep -qx "quenby_portal $(dpkg-deb -f "$deb" Version)" ||
  fail "--version does not give the package's version"
"$program" --help | grep -q -- "--database" || fail "--help does not name --database"
mkdir "$work/data"
start_portal "$program" --listen 127.0.0.1:0 --data "$work/data"
check_pages
kill "${started[-1]}"
wait "${started[-1]}" 2>/dev/null || true
grep -q "^quenby_portal stopped" "$work/portal.log" || fail "SIGTERM did not stop it cleanly"
echo "the program in the package serves its pages"

if $system; then
  echo "== apt-get install ./$(basename "$deb")"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$deb"
  getent passwd quenby-portal >/dev/null || fail "no system user quenby-portal"
  [ "$(getent passwd quenby-portal | cut -d: -f3)" -lt 1000 ] || fail "quenby-portal is not a system user"
  systemd-analyze verify /lib/systemd/system/quenby-portal.service || fail "the installed unit does not verify"
  if [ -d /run/systemd/system ]; then
    systemctl start quenby-portal.service
    systemctl is-active --quiet quenby-portal.service || fail "the service is not active"
    address=http://127.0.0.1:8080
    for _ in $(seq 50); do curl -fsS -o /dev/null "$address/" && break; sleep 0.2; done
    check_pages
    [ "$(stat -c %U /var/lib/quenby-portal/portal.db)" = quenby-portal ] ||
      fail "the database is not the service user's"
    # Killed outright, the service is started again by systemd.
    first=$(systemctl show -p MainPID --value quenby-portal.service)
    systemctl kill -s SIGKILL quenby-portal.service
    back=""
    for _ in $(seq 100); do
      now=$(systemctl show -p MainPID --value quenby-portal.service)
      if [ "$now" != 0 ] && [ "$now" != "$first" ] && systemctl is-active --quiet quenby-portal.service &&
        curl -fsS -o /dev/null "$address/"; then
        back=$now
        break
      fi
      sleep 0.2
    done
    [ -n "$back" ] || fail "systemd did not start the service again after kill -9"
    check_pages
    echo "after kill -9 of $first systemd started it again as $back"
    systemctl stop quenby-portal.service
  else
    # No systemd here: what the unit does, by hand (its user, its state
    # directory, its settings), on a free port.
    install -d -o quenby-portal -g quenby-portal -m 750 /var/lib/quenby-portal
    start_portal runuser -u quenby-portal -- /usr/bin/quenby_portal --data /var/lib/quenby-portal \
      --config /etc/quenby-portal/portal.conf --listen 127.0.0.1:0
    check_pages
    [ "$(stat -c %U /var/lib/quenby-portal/portal.db)" = quenby-portal ] ||
      fail "the database is not the service user's"
    kill "${started[-1]}"
    wait "${started[-1]}" 2>/dev/null || true
  fi
  dpkg -L "$package" >"$work/files"
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=600 "$package"
  while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then fail "left behind after purge: $path"; fi
  done <"$work/files"
  [ ! -e /var/lib/quenby-portal ] || fail "the data folder is left after purge"
  ! dpkg-query -W "$package" >/dev/null 2>&1 || fail "dpkg still knows $package"
  echo "installed with apt, started as its user and purged"
fi
echo "portal package checks passed: $deb"
