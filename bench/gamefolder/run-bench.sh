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

# The prefix is made on first use by wine-run.sh; it needs to exist before T: can be linked.
if [ ! -f "$prefix/.setup-ready" ]; then
  "$wine_run" --prefix="$prefix" cmd /c exit >/dev/null 2>&1 || true
fi
ln -sfn "$tree" "$prefix/dosdevices/t:"

exec "$wine_run" --prefix="$prefix" "$bench" T: "$rounds"
