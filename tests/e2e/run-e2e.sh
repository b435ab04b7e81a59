#!/usr/bin/env bash
# The end-to-end tests' hook (scripts/wine-run.sh --hook): prepares the drives of the Wine prefix
# $WINEPREFIX, then runs the driver against the real SETUP.exe.
#   run-e2e.sh DRIVES_DIR SHOTS_DIR SETUP_EXE COMMAND [ARGS...]
# D: holds the game folder (the driver fills it for each test), E: a tree of 4,000 folders without
# the game, so that a search that misses D: lasts long enough to be aborted, F: a drive too small
# for the update (as root). C: is the prefix's own small tree; Z: is a network drive, never
# searched. Screenshots go to SHOTS_DIR.
set -euo pipefail
drives="$1" shots="$2" setup_exe="$3"
shift 3
prefix="${WINEPREFIX:?run by wine-run.sh --hook}"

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
    trap 'wineserver -w || true; umount "$f" 2>/dev/null || true' EXIT
    ln -sfn "$f" "$prefix/dosdevices/f:"
  fi
fi

export SETUP_E2E_EXE="$(realpath "$setup_exe")"
export SETUP_E2E_SHOTS="$shots"
"$@"   # not exec: F: is unmounted when the driver has ended
