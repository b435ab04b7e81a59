#!/usr/bin/env bash
# Builds a target a second time, from a copy of the sources in another folder and in another
# build folder, and compares the two executables byte for byte. Two builds of one commit must
# give the same file, so that anyone can check a release against its sources; the copy makes
# sure that neither the checkout's nor the build folder's path ends up in the file.
#   check-reproducible.sh SOURCE_DIR FIRST_BUILD_DIR FIRST_EXE WORK_DIR TARGET [CMAKE_OPTION...]
# WORK_DIR is kept between runs, so a second run rebuilds only what changed.
set -euo pipefail

src="$1" first_build="$2" first_exe="$3" work="$4" target="$5"
shift 5

[ -f "$first_exe" ] || { echo "no $first_exe: build $target first" >&2; exit 1; }
relative="${first_exe#"$first_build"/}"

# A fresh copy each time, so that files deleted from the sources are gone from it too; tar keeps
# the modification times, so the build below still compiles only what changed.
rm -rf "$work/src"
mkdir -p "$work/src"
(cd "$src" && tar --exclude=./build --exclude=./dist --exclude=./.git -cf - .) | (cd "$work/src" && tar -xf -)

cmake -S "$work/src" -B "$work/build" -G Ninja "$@" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --target "$target" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; exit 1; }

second_exe="$work/build/$relative"
if cmp -s "$first_exe" "$second_exe"; then
  echo "identical: $first_exe and $second_exe ($(stat -c %s "$first_exe") bytes," \
       "sha256 $(sha256sum <"$first_exe" | cut -c1-16)...)"
  exit 0
fi
echo "DIFFERENT: $first_exe ($(stat -c %s "$first_exe") bytes) and $second_exe" \
     "($(stat -c %s "$second_exe") bytes)" >&2
echo "first differing bytes (offset, octal values):" >&2
cmp -l "$first_exe" "$second_exe" 2>/dev/null | head -n 20 >&2 || true
exit 1
