#!/usr/bin/env bash
# The game folder tests' hook (scripts/wine-run.sh --hook): prepares the drives they search in
# the Wine prefix $WINEPREFIX, then runs the test command. Everything is set up before the command
# starts, because Wine reads drive types only when its server starts:
#   B:     a CD-ROM drive: never searched
#   D:, E: fixed drives, emptied here; each test builds its own tree on them
#   H:     a fixed drive with hostile trees: two symbolic links back to an ancestor, and folders whose paths run past
#          the length an enumeration accepts
#   Z:     the Linux root, a network drive in every test prefix: never searched
#   with-test-drives.sh DRIVES_DIR COMMAND [ARGS...]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-lib.sh"

drives="$1"
shift
prefix="${WINEPREFIX:?run by wine-run.sh --hook}"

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
  restart_wineserver
fi

exec "$@"
