#!/usr/bin/env bash
# Runs the search benchmark under Wine on a generated tree (made once, under the build folder),
# reached as drive T: of a Wine prefix of its own.
#   run-bench.sh WINE_RUN PREFIX WORK_DIR BENCH_EXE [ROUNDS]
set -euo pipefail

wine_run="$1" prefix="$2" work="$3" bench="$4" rounds="${5:-5}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tree="$work/tree"

if [ ! -f "$work/tree.done" ]; then
  rm -rf "$tree"
  mkdir -p "$work"
  perl "$here/make-tree.pl" "$tree"
  touch "$work/tree.done"
fi

# The prefix is a copy of the build's template, made on first use by wine-run.sh; the hook links
# T: once it is there.
"$(dirname "$wine_run")/wineprefix.sh" make "$(dirname "$prefix")/wineprefix-template"
exec "$wine_run" --prefix="$prefix" --hook "$here/link-tree.sh" "$tree" -- "$bench" T: "$rounds"
