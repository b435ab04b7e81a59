#!/usr/bin/env bash
# Shows SETUP.exe under Wine the way a first-time user meets it.
#   run-demo.sh BUILD_DIR            (make run: run-demo.sh build/win64)
# A demo Wine prefix (BUILD_DIR/prefix-demo) holds a demo game installation on drive D:
# ("D:\ROKEM\カルドネア" with KLDN.EXE and mg_data.mbl) and no game folder setting, so the program
# opens its destination dialog; "自動検索" finds the game, "アップデート開始" writes the update.
# Every start begins afresh: no setting, no updated files.
#
# With an X display the program runs there until you close it. Without one it runs under Xvfb
# in a Wine desktop, a screenshot of its first window is saved and its path printed, and the
# program is ended.
set -euo pipefail

build="$(cd "${1:?usage: run-demo.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
setup_exe="$build/app/SETUP.exe"
wait_window="$build/tests/e2e/wait-window.exe"
prefix="$build/prefix-demo"
game="$build/demo-drive-d/ROKEM/カルドネア"
[ -f "$setup_exe" ] || { echo "run-demo: $setup_exe is missing; build the win64 preset first" >&2; exit 1; }

# A copy of the build's template prefix, like every test's; making the template itself, the first
# time, takes about a minute.
. "$here/wine-lib.sh"
"$here/wineprefix.sh" make "$build/wineprefix-template"
"$here/wineprefix.sh" copy "$build/wineprefix-template" "$prefix"
wine_env "$prefix"

# The demo game: the search looks for KLDN.EXE, the manual choice for mg_data.mbl.
mkdir -p "$game"
printf 'MZ demo stand-in for the game executable\n' > "$game/KLDN.EXE"
printf 'demo stand-in for the game data\n' > "$game/mg_data.mbl"
rm -f "$game/mg_gra3.mbl" "$game/mg_data2.mbl"
ln -sfn "$build/demo-drive-d" "$prefix/dosdevices/d:"
wine reg delete 'HKCU\Software\ROKEM' /f >/dev/null 2>&1 || true

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run-demo: SETUP.exe is starting on $DISPLAY (demo game: D:\\ROKEM\\カルドネア -> $game)"
  wine_settings 'HKEY_CURRENT_USER\Software\Wine\Explorer' '"Desktop"=-'   # your own desktop
  set +e
  wine "$setup_exe"
  code=$?
  set -e
  wineserver -w
  echo "run-demo: SETUP.exe ended with exit code $code"
  for f in mg_gra3.mbl mg_data2.mbl; do
    [ -f "$game/$f" ] && echo "run-demo: written $game/$f ($(stat -c %s "$game/$f") bytes)"
  done
  exit 0
fi

# No display: an Xvfb of our own, the program in a Wine desktop (which draws the title bars), the
# same kind of desktop every window test runs in.
[ -f "$wait_window" ] || { echo "run-demo: $wait_window is missing; build the win64 preset first" >&2; exit 1; }
shots="$build/screenshots"
mkdir -p "$shots"
shot="$shots/demo-first-run.png"
own_display
wine_settings 'HKEY_CURRENT_USER\Software\Wine\Explorer' '"Desktop"="demo"' \
  'HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops' '"demo"="1024x768"'
# wait-window starts SETUP.exe and prints "shown" once its dialog is up; SETUP.exe then keeps
# running, so its output is watched instead of waited for.
out="$(mktemp)"
wine "$wait_window" "アップデート先の変更" 60 "$(winepath -w "$setup_exe")" >"$out" &
for _ in $(seq 1 70); do
  grep -q shown "$out" && break
  sleep 1
done
status=0
if grep -q shown "$out"; then
  sleep 1   # let it finish painting
  import -window root "$shot"
else
  echo "run-demo: the destination dialog did not show within 60 s" >&2
  status=1
fi
restart_wineserver   # ends the demo copy and its desktop: nothing else runs in this prefix
wait || true
rm -f "$out"
[ "$status" -eq 0 ] || exit "$status"
echo "run-demo: no display, so SETUP.exe ran under Xvfb; its first window: $shot"
