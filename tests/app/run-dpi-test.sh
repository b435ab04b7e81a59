#!/usr/bin/env bash
# Runs the in-process window tests at one screen density, in a Wine prefix of that density and on
# an X display of their own (no other test's window can cover them or take their focus), on a
# Wine desktop large enough for the windows at 200 %.
#   run-dpi-test.sh PREFIX DPI PROGRAM [ARGS...]
set -euo pipefail
screen=2048x1536
[ -n "${SETUP_OWN_DISPLAY:-}" ] ||
  SETUP_DISPLAY_SIZE=$screen exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/own-display.sh" "$0" "$@"

prefix="$1" dpi="$2"
shift 2
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"

"$scripts/ensure-wineprefix.sh" "$prefix"
(
  flock 9
  if [ "$(cat "$prefix/.dpi" 2>/dev/null)" != "$dpi" ]; then
    "$scripts/set-wine-dpi.sh" "$prefix" "$dpi"
    echo "$dpi" > "$prefix/.dpi"
  fi
) 9>"$prefix.lock"

export SETUP_TEST_DPI="$dpi"
exec "$scripts/wine-run.sh" --prefix="$prefix" explorer "/desktop=dpi$dpi,$screen" "$@"
