#!/usr/bin/env bash
# Runs the end-to-end driver against the real SETUP.exe in a Wine prefix of its own.
#   run-e2e.sh BUILD_DIR DRIVER_EXE SETUP_EXE [driver arguments...]
# Prepares the prefix's drives: D: holds the game folder (the driver fills it for each test), E:
# a tree of 4,000 folders without the game, so that a search that misses D: lasts long enough
# to be aborted, F: a drive too small for the update (as root). C: is the prefix's own small tree; Z: is a network drive, never searched.
# Runs on an X display of its own; screenshots go to BUILD_DIR/screenshots. With SETUP_E2E_DPI set,
# the prefix is BUILD_DIR/prefix-e2e-dpiN, of that screen density.
set -euo pipefail
# A display of its own, before the prefix is prepared (scripts/own-display.sh).
[ -n "${SETUP_OWN_DISPLAY:-}" ] || exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/own-display.sh" "$0" "$@"

build="$(cd "$1" && pwd)"
driver="$2" setup_exe="$3"
shift 3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scripts="$here/../../scripts"
# SETUP_E2E_DPI: a prefix of its own with that screen density (Wine reads it when the server starts).
dpi="${SETUP_E2E_DPI:-}"
prefix="$build/prefix-e2e${dpi:+-dpi$dpi}"
drives="$build/e2e-drives${dpi:+-dpi$dpi}"   # its own game folder: the two runs may go side by side

"$scripts/ensure-wineprefix.sh" "$prefix"
(
  flock 9
  # Every program of the prefix runs in a Wine desktop of 1024 x 768, which draws title bars and
  # frames (there is no window manager under Xvfb) and keeps exit codes, unlike `explorer /desktop`.
  if [ ! -f "$prefix/.e2e-desktop" ]; then
    export WINEPREFIX="$prefix" WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.e2e-desktop"
  fi
  if [ -n "$dpi" ] && [ "$(cat "$prefix/.dpi" 2>/dev/null)" != "$dpi" ]; then
    "$scripts/set-wine-dpi.sh" "$prefix" "$dpi"
    echo "$dpi" > "$prefix/.dpi"
  fi
) 9>"$prefix.lock"

# D: as a Windows system drive. The search meets its hazards first (Wine lists names in NTFS's
# order): the recycle bin with a deleted copy of the game, then "Documents and Settings", a link
# to "Users", below which "Application Data" and "History" lead back to ancestors, as on Windows.
d="$drives/d"
rm -rf "$d/ROKEMソフト"   # the game's folder of earlier versions of this script
recycled="$d/\$Recycle.Bin/S-1-5-21-3623811015-3361044348-30300820-1013/\$R8QZ1K2"
mkdir -p "$recycled" "$d/Program Files (x86)/ROKEMソフト/カルドネア" "$d/Program Files/Other" \
         "$d/Users/Default/AppData/Local" "$d/Users/player/Documents" "$d/Windows/System32" "$drives/e"
printf 'MZ deleted copy' > "$recycled/KLDN.EXE"
printf 'deleted copy of the data' > "$recycled/mg_data.mbl"
ln -sfn Users "$d/Documents and Settings"
ln -sfn . "$d/Users/Default/AppData/Local/Application Data"
ln -sfn .. "$d/Users/Default/AppData/Local/History"
if [ ! -f "$drives/e/.tree-made" ]; then
  (cd "$drives/e" && mkdir -p tree/d{00..39}/s{000..099} && touch .tree-made)
fi
ln -sfn "$drives/d" "$prefix/dosdevices/d:"
ln -sfn "$drives/e" "$prefix/dosdevices/e:"

# F: a fixed drive of 300 KB, too small for the update, where this may mount a file system of
# that size (as root); elsewhere the test that needs it is skipped and the engine's fault table
# covers the full disk.
f="$drives/f"
rm -f "$prefix/dosdevices/f:"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$f"
  mountpoint -q "$f" && umount "$f"
  if mount -t tmpfs -o size=300k tmpfs "$f" 2>/dev/null; then
    trap 'umount "$f" 2>/dev/null || true' EXIT
    ln -sfn "$f" "$prefix/dosdevices/f:"
  fi
fi

export SETUP_E2E_EXE="$(realpath "$setup_exe")"
export SETUP_E2E_SHOTS="$build/screenshots"
"$scripts/wine-run.sh" --prefix="$prefix" "$driver" "$@"
