#!/usr/bin/env bash
# Makes the Wine prefix DIR with make-wineprefix.sh unless it is ready, one maker at a time, and
# keeps its user folders (Desktop, Documents, ...) cut off from the Linux home folder, so that a
# search of C: walks the prefix only.
#   ensure-wineprefix.sh DIR
set -euo pipefail
prefix="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.setup-ready" ]; then
    WINEDEBUG="${WINEDEBUG:--all}" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$here/make-wineprefix.sh" "$prefix"
  fi
  find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
    rm -f "$link"
    mkdir -p "$link"
  done
) 9>"$prefix.lock"
