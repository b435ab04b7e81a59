#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of its own: the cross builds' test emulator,
# and the runner under every Windows test.
#   wine-run.sh [--prefix=DIR] [--locale=LANG] [--dpi=N] [--desktop=NAME,WxH] PROGRAM [ARGS...]
# --prefix  the prefix (default $SETUP_WINEPREFIX, else ./wineprefix), a copy of the build's
#           template made on first use (ensure-wineprefix.sh)
# --locale  Wine started in another locale than ja_JP.UTF-8 (code page 932): en_US.UTF-8 gives
#           code page 1252, for the tests that show that the windows' Japanese does not depend on it
# --dpi     the prefix's screen density
# --desktop the program in a Wine desktop of that name and size (`explorer /desktop`), which draws
#           title bars and frames; explorer does not pass the exit code on
#
# Every run has an X display of its own (own-display.sh), at least as large as the desktop, unless
# a test script above it already gave it one. When the program has ended, the run waits for the
# prefix's Wine server to end too, so that nothing of it (a Wine desktop, a message box) outlives
# its display into the next test that uses the prefix.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

prefix="${SETUP_WINEPREFIX:-$PWD/wineprefix}" locale="" dpi=() desktop=()
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix=*) prefix="${1#--prefix=}" ;;
    --locale=*) locale="${1#--locale=}" ;;
    --dpi=*) dpi=("$1") ;;
    --desktop=*) desktop=(explorer "/desktop=${1#--desktop=}") ;;
    *) break ;;
  esac
  shift
done

if [ -z "${SETUP_OWN_DISPLAY:-}" ]; then
  if [ ${#desktop[@]} -gt 0 ]; then
    size="${desktop[1]##*,}"
    if [ "${size%x*}" -gt 1024 ] || [ "${size#*x}" -gt 768 ]; then export SETUP_DISPLAY_SIZE="$size"; fi
  fi
  exec "$here/own-display.sh" "$0" "${args[@]}"
fi

"$here/ensure-wineprefix.sh" "${dpi[@]}" "$prefix"
. "$here/wine-env.sh" "$prefix" "$locale"

status=0
wine "${desktop[@]}" "$@" || status=$?
wineserver -w || true
exit "$status"
