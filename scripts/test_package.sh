#!/usr/bin/env bash
# Checks a built Debian package as a player's machine meets it:
#   scripts/test_package.sh [--system] PACKAGE.deb
# - lintian finds no error (its warnings are printed);
# - the launcher entry and the AppStream metadata inside pass their
#   validators, and the screenshots the metadata names are in the package;
# - apt can resolve the package's dependencies;
# - installed into a throwaway root with dpkg --root, the program answers
#   --help and --version and starts headless to its first frame; under X11
#   its window class is the launcher's StartupWMClass and under Wayland its
#   app id is the launcher's id; removed again, nothing of it is left.
# With --system it is also installed for real with apt-get install ./FILE,
# started, and purged (CI does this on its fresh machine).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
system=false
if [ "${1:-}" = "--system" ]; then
  system=true
  shift
fi
deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)

"$top/scripts/install_packages.sh" lintian desktop-file-utils appstream-util file \
  xvfb x11-utils xdotool weston qt6-wayland

work=$(mktemp -d)
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
started=()
trap cleanup EXIT
mkdir -m 700 "$work/runtime" "$work/config"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== lintian"
lintian --fail-on error --info "$deb" || fail "lintian reports an error"

echo "== the files of the package"
contents=$work/contents
dpkg-deb -x "$deb" "$contents"
app_id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$contents"/usr/share/metainfo/*.metainfo.xml | head -1)
launcher=$contents/usr/share/applications/$app_id.desktop
[ -f "$launcher" ] || fail "no launcher named for the id $app_id"
desktop-file-validate "$launcher"
appstream-util validate-relax --nonet "$contents/usr/share/metainfo/$app_id.metainfo.xml"
for size in 16 22 24 32 36 48 64 72 96 128 192 256 512; do
  icon=$contents/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "no $size x $size icon"
done
sed -n 's|.*<image[^>]*width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/<]*\)</image>.*|\1 \2 \3|p' \
  "$contents/usr/share/metainfo/$app_id.metainfo.xml" >"$work/shots"
[ "$(wc -l <"$work/shots")" -eq 3 ] || fail "the metadata does not name three screenshots"
while read -r width height name; do
  shot=$contents/usr/share/doc/$package/screenshots/$name
  file "$shot" | grep -q "PNG image data, $width x $height," || fail "screenshot $name is not $width x $height"
done <"$work/shots"
man --warnings -l "$contents/usr/share/man/man6/quenby-cruise.6.gz" 2>&1 >/dev/null |
  (! grep .) || fail "the manual page has errors"

echo "== dependencies"
apt-get install -s "$deb" >"$work/apt.log" || { cat "$work/apt.log"; fail "apt cannot install it"; }
dpkg-deb -f "$deb" Depends

# Runs an installed program headless until its first frame; its output goes to $work/run.log.
first_frame() {
  env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
    QUENBY_FIRST_FRAME_EXIT=1 timeout 60 "$@" >"$work/run.log" 2>&1 ||
    { cat "$work/run.log"; fail "$1 did not start to its first frame"; }
  grep -q '^first-frame ' "$work/run.log" || fail "$1 showed no first frame"
}

# The window's class under X11, as the launcher's StartupWMClass names it.
check_x11_class() {
  local program=$1 wm_class
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$launcher")
  xvfb-run -a -s "-screen 0 800x600x24" env XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy sh -c '
      "$1" & pid=$!
      window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name "Quenby" | head -1)
      xprop -id "$window" WM_CLASS
      kill "$pid"; wait "$pid"' sh "$program" >"$work/x11.log" 2>&1 || true
  grep -q "^WM_CLASS(STRING) = \".*\", \"$wm_class\"\$" "$work/x11.log" ||
    { cat "$work/x11.log"; fail "the window's class is not $wm_class"; }
}

# The window's app id under Wayland (a headless compositor), as the launcher's id.
check_wayland_app_id() {
  local program=$1 socket=quenby-package-test-$$
  XDG_RUNTIME_DIR="$work/runtime" weston --backend=headless-backend.so --socket="$socket" \
    --idle-time=0 >"$work/weston.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do
    [ -S "$work/runtime/$socket" ] && break
    sleep 0.1
  done
  env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" \
    WAYLAND_DEBUG=1 SDL_AUDIODRIVER=dummy QUENBY_FIRST_FRAME_EXIT=1 \
    timeout 60 "$program" >"$work/wayland.log" 2>&1 || true
  grep -q "set_app_id(\"$app_id\")" "$work/wayland.log" ||
    { tail -20 "$work/wayland.log"; fail "the Wayland app id is not $app_id"; }
}

echo "== install into a throwaway root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# Its dependencies are the host's: the program runs on the host's libraries.
dpkg --root="$root" --force-depends --force-bad-path -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg could not install it"; }
program=$root/usr/games/quenby-cruise
[ "$(readlink "$root/usr/games/quenby_cruise")" = quenby-cruise ] || fail "the old command name is no link"
"$program" --version | grep -qx "quenby-cruise $(dpkg-deb -f "$deb" Version)" ||
  fail "--version does not give the package's version"
"$program" --help | grep -q "^Usage: quenby-cruise" || fail "--help gives no usage"
first_frame "$program" --ignored-argument
check_x11_class "$program"
check_wayland_app_id "$program"
dpkg --root="$root" --force-bad-path --purge "$package" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg could not remove it"; }
left=$(find "$root" -mindepth 1 ! -path "$root/var" ! -path "$root/var/lib" ! -path "$root/var/lib/dpkg" \
  ! -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "left behind after removal: $left"
echo "installed, started and removed without a trace"

if $system; then
  echo "== apt-get install ./$(basename "$deb")"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$deb"
  dpkg -L "$package" >"$work/files"
  first_frame /usr/games/quenby-cruise
  PATH=/usr/games:$PATH command -v quenby-cruise >/dev/null || fail "quenby-cruise is not on the PATH"
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=600 "$package"
  while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then fail "left behind after purge: $path"; fi
  done <"$work/files"
  ! dpkg-query -W "$package" >/dev/null 2>&1 || fail "dpkg still knows $package"
  echo "installed with apt, started and purged"
fi
echo "package checks passed: $deb"
