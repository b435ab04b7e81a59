#!/usr/bin/env bash
# Runs a test program under Wine in a prefix of its own, with the drives the game folder tests
# search. Everything is set up before the program starts, because Wine reads drive types only
# when its server starts:
#   B:     a CD-ROM drive: never searched
#   D:, E: fixed drives, emptied here; each test builds its own tree on them
#   H:     a fixed drive with hostile trees: two symbolic links back to an ancestor, and folders whose paths run past
#          the length an enumeration accepts
#   Z:     the Linux root, a network drive in every test prefix: never searched
# The prefix's user folders (Desktop, Documents, ...) are links to the Linux home folder; they
# are replaced by empty folders, so a search of C: walks the prefix only.
#   with-test-drives.sh WINE_RUN PREFIX DRIVES_DIR PROGRAM [ARGS...]
set -euo pipefail
# A display of its own, before the prefix is prepared (scripts/own-display.sh).
[ -n "${SETUP_OWN_DISPLAY:-}" ] || exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/own-display.sh" "$0" "$@"

wine_run="$1" prefix="$2" drives="$3"
shift 3

export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
scripts="$(dirname "$wine_run")"
"$scripts/ensure-wineprefix.sh" "$prefix"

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

exec "$wine_run" --prefix="$prefix" "$@"
