#!/usr/bin/env bash
# Runs a Windows program under wine64 in a Wine prefix of its own, in the Japanese locale
# (ANSI code page 932). Used as the cross build's test emulator:
#   wine-run.sh --prefix=DIR PROGRAM [ARGS...]
# The prefix is made on first use and reused. In it drive Z: (Wine's view of the Linux root) is
# marked as a network drive, so that a search of the fixed drives never walks the whole machine.
set -euo pipefail

prefix=""
if [[ "${1:-}" == --prefix=* ]]; then
  prefix="${1#--prefix=}"
  shift
fi
prefix="${prefix:-${SETUP_WINEPREFIX:-$PWD/wineprefix}}"

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"   # no Mono or Gecko install prompts
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.setup-ready" ]; then
    "$here/make-wineprefix.sh" "$prefix"
  fi
) 9>"$prefix.lock"

exec wine "$@"
