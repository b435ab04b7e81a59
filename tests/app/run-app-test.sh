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

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.setup-ready" ]; then
    WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$scripts/make-wineprefix.sh" "$prefix"
  fi
  find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
    rm -f "$link"
    mkdir -p "$link"
  done
) 9>"$prefix.lock"

exec "$scripts/wine-run.sh" --prefix="$prefix" explorer "/desktop=app$screen,$screen" "$@"
