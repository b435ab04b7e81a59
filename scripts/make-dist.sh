#!/usr/bin/env bash
# Release files of both Windows builds: dist/win64/SETUP.exe, dist/win32/SETUP.exe and
# dist/SHA256SUMS (sha256sum's format, so `cd dist && sha256sum -c SHA256SUMS` checks a copy).
# `make dist` runs it after building the win64 and win32 presets. Each executable passes the
# packaging checks (imports, header flags, manifest and version, size) before it is copied, so a
# release never carries one that fails them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

declare -A arch=([win64]=x86_64 [win32]=i686)
# At most 256 KiB besides the payloads on x86_64; the i686 build's size is only reported.
declare -A limit=([win64]=262144 [win32]=none)
rm -rf dist
for preset in win64 win32; do
  tools="build/$preset/host-tools"
  if [ ! -f "$tools/SETUP.path" ] || [ ! -x "$tools/pe_check" ]; then
    echo "make-dist: build/$preset is not built; run: make dist" >&2
    exit 1
  fi
  exe="$(cat "$tools/SETUP.path")"
  echo "== $preset: $exe"
  "$tools/pe_check" imports "$exe"
  "$tools/pe_check" header "$exe" "${arch[$preset]}"
  "$tools/pe_check" resources "$exe"
  "$tools/pe_check" size "$exe" "${limit[$preset]}" GRA3 DAT2
  mkdir -p "dist/$preset"
  cp "$exe" "dist/$preset/SETUP.exe"
done
(cd dist && sha256sum win64/SETUP.exe win32/SETUP.exe > SHA256SUMS)
echo "== dist/SHA256SUMS"
cat dist/SHA256SUMS
