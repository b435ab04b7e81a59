#!/usr/bin/env bash
# Runs a test command with the drives the game folder tests search, in the Wine prefix
# $SETUP_WINEPREFIX. Everything is set up before the command starts, because Wine reads drive types
# only when its server starts:
#   B:     a CD-ROM drive: never searched
#   D:, E: fixed drives, emptied here; each test builds its own tree on them
#   H:     a fixed drive with hostile trees: two symbolic links back to an ancestor, and folders whose paths run past
#          the length an enumeration accepts
#   Z:     the Linux root, a network drive in every test prefix: never searched
#   with-test-drives.sh DRIVES_DIR COMMAND [ARGS...]      (COMMAND: scripts/wine-run.sh and the program)
set -euo pipefail
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
# A display of its own, before the prefix is prepared (own-display.sh).
[ -n "${SETUP_OWN_DISPLAY:-}" ] || exec "$scripts/own-display.sh" "$0" "$@"

drives="$1"
shift
prefix="${SETUP_WINEPREFIX:?the test prefix}"
"$scripts/ensure-wineprefix.sh" "$prefix"
. "$scripts/wine-env.sh" "$prefix"

rm -rf "$drives"
mkdir -p "$drives/b" "$drives/d" "$drives/e" "$drives/h"
for letter in b d e h; do
  ln -sfn "$drives/$letter" "$prefix/dosdevices/$letter:"
done

# H:\loop\back and H:\loop\again lead back to H:\loop.
mkdir -p "$drives/h/loop"
ln -s . "$drives/h/loop/back"
ln -s .. "$drives/h/loop/again"
# H:\deep\<50 x a>\<50 x b>\... : the fifth level is 263 characters long, past MAX_PATH, and
# holds the game's executable, which the search therefore cannot see.
deep="$drives/h/deep"
for c in a b c d e; do deep="$deep/$(printf "%050d" 0 | tr 0 "$c")"; done
mkdir -p "$deep"
touch "$deep/KLDN.EXE"

if ! grep -q '^"b:"="cdrom"' "$prefix/system.reg" 2>/dev/null; then
  wine reg add 'HKLM\Software\Wine\Drives' /v b: /d cdrom /f >/dev/null 2>&1
  wineserver -k || true
  wineserver -w || true
fi

exec "$@"
