#!/usr/bin/env bash
# Runs the in-process window tests under Wine on a Wine desktop of the given size.
#   run-app-test.sh PREFIX WIDTHxHEIGHT PROGRAM [ARGS...]
# The prefix's user folders (Desktop, Documents, ...) are links to the Linux home folder; they
# are replaced by empty folders, so that the search the dialog test starts walks only the prefix
# on C: and not the whole home folder.
set -euo pipefail
# A display of its own, before the prefix is prepared (scripts/own-display.sh).
[ -n "${SETUP_OWN_DISPLAY:-}" ] || exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/own-display.sh" "$0" "$@"

prefix="$1" screen="$2"
shift 2
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"

"$scripts/ensure-wineprefix.sh" "$prefix"

exec "$scripts/wine-run.sh" --prefix="$prefix" explorer "/desktop=app$screen,$screen" "$@"
