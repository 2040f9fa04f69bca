#!/usr/bin/env bash
# Installs the build into a throwaway prefix and checks that the command a
# player types, its manual page and the launcher carry the package's name,
# that the command's earlier name still starts it, and that the launcher
# has its Swedish texts.
set -euo pipefail
build=$1 package=$2 app_id=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
games=$root/usr/games
[ -x "$games/$package" ] && [ ! -L "$games/$package" ] || fail "no program $games/$package"
[ "$(readlink "$games/quenby_cruise")" = "$package" ] || fail "quenby_cruise is no link to $package"
"$games/quenby_cruise" --version | grep -qx "$package [0-9.]*" || fail "the old name does not start it"
page=$root/usr/share/man/man6/$package.6.gz
[ -f "$page" ] || fail "no manual page $page"
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^ *$package - " || fail "the manual page is not named $package"
[ "$(readlink "$root/usr/share/man/man6/quenby_cruise.6.gz")" = "$package.6.gz" ] ||
  fail "the old name has no manual page"
launcher=$root/usr/share/applications/$app_id.desktop
grep -qx "Exec=/.*/games/$package" "$launcher" || fail "the launcher does not start games/$package"
grep -qx "StartupWMClass=$package" "$launcher" || fail "the launcher names another window class"
grep -qx "Name\[sv\]=Quenby Cruise (Tarvo-utgåvan)" "$launcher" || fail "the launcher has no Swedish name"
grep -qx "Comment\[sv\]=.*" "$launcher" || fail "the launcher has no Swedish comment"
echo "installed as $package"
