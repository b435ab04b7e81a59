#!/usr/bin/env bash
# Runs a command on an X display of its own: a private Xvfb (1024 x 768 unless SETUP_DISPLAY_SIZE
# says otherwise, 24 bits) that lives as long as the command. No window of another test can cover this one's windows, appear in its
# screenshots or take its focus.
#   own-display.sh COMMAND [ARGS...]
# The server picks a free display number itself (-displayfd), so that tests started together
# never race for one. SETUP_OWN_DISPLAY tells the scripts below that they have their display.
set -euo pipefail

fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${SETUP_DISPLAY_SIZE:-1024x768}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
if ! read -r -t 30 number <"$fifo"; then
  echo "own-display: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$number" SETUP_OWN_DISPLAY=1
"$@"
