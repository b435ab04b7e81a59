#!/usr/bin/env bash
# Fails when a C++ file of the sources is not as clang-format would write it, and names the places.
#   check-format.sh CLANG_FORMAT SOURCE_DIR
# `clang-format -i FILE` puts a file right.
set -euo pipefail
clang_format="$1"
cd "$2"
mapfile -d '' files < <(find app base bench engine fuzz gamefolder resources tests toolkit tools \
                          -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | LC_ALL=C sort -z)
if ! "$clang_format" --dry-run --Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/format.$$"; then
  grep ': error:' "${TMPDIR:-/tmp}/format.$$" | sed 's/:[0-9]*:[0-9]*: error: .*//' | sort | uniq -c |
    awk '{ print "out of format: " $2 " (" $1 " places)" }'
  rm -f "${TMPDIR:-/tmp}/format.$$"
  echo "format: run clang-format -i on the files above" >&2
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/format.$$"
echo "format: ${#files[@]} files as .clang-format writes them"
