#!/usr/bin/env bash
# Runs a Windows program under wine64 in a Wine prefix of its own, in the Japanese locale
# (ANSI code page 932). Used as the cross build's test emulator:
#   wine-run.sh --prefix=DIR [--locale=LANG] PROGRAM [ARGS...]
# --locale starts Wine in another locale (en_US.UTF-8: code page 1252) for the tests that show
# that the windows' Japanese does not depend on the code page.
# The prefix is made on first use and reused. In it drive Z: (Wine's view of the Linux root) is
# marked as a network drive, so that a search of the fixed drives never walks the whole machine.
#
# Every run has an X display of its own (scripts/own-display.sh), unless a test script above it
# already gave it one; the prefix is made on that display before the program's windows open. When
# the program has ended, the run waits for the prefix's Wine server to end too, so that nothing of
# it (a Wine desktop, a message box) outlives its display into the next test that uses the prefix.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -n "${SETUP_OWN_DISPLAY:-}" ] || exec "$here/own-display.sh" "$0" "$@"

prefix=""
if [[ "${1:-}" == --prefix=* ]]; then
  prefix="${1#--prefix=}"
  shift
fi
prefix="${prefix:-${SETUP_WINEPREFIX:-$PWD/wineprefix}}"
locale=ja_JP.UTF-8
if [[ "${1:-}" == --locale=* ]]; then
  locale="${1#--locale=}"
  shift
fi

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"   # no Mono or Gecko install prompts
export LANG="$locale" LC_ALL="$locale"

"$here/ensure-wineprefix.sh" "$prefix"

status=0
wine "$@" || status=$?
wineserver -w || true
exit "$status"
