#!/usr/bin/env bash
# Release files of the Windows builds: dist/win64/SETUP.exe, dist/win32/SETUP.exe and
# dist/SHA256SUMS (sha256sum's format, so `cd dist && sha256sum -c SHA256SUMS` checks a copy).
#   make-dist.sh [--demo] [--out DIR] [BUILD_DIR...]      (default: build/win64 build/win32)
# `make dist` runs it after building the win64 and win32 presets. Each executable passes the
# packaging checks its build lists (tests/packaging: imports, header flags, manifest and version,
# size; run by tools/pecheck/pe_check.py) before it is copied, so a release never carries one
# that fails them.
#
# Payloads: an executable that embeds the stand-ins would overwrite a player's game files with
# synthetic bytes, so it is refused, unless --demo (or SETUP_DEMO_RELEASE=1) asks for a demo
# release; its files are then named SETUP-demo.exe, and --demo refuses the real game data.
#
# Signing, when SETUP_SIGN_PKCS12 names a PKCS#12 file: each executable is signed with
# osslsigncode (SHA-256), its password read from the file SETUP_SIGN_PASSWORD_FILE, never from
# the command line. SETUP_SIGN_TIMESTAMP_URL names a time-stamp server (none by default: no
# network here). Every signature is verified against SETUP_SIGN_CA (default: the system's CA
# list) before SHA256SUMS is written; it lists the signed files.
#
# Nothing is left in the output folder unless every step succeeds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pe_check="$root/tools/pecheck/pe_check.py"

demo="${SETUP_DEMO_RELEASE:-0}"
out="$root/dist"
builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) demo=1 ;;
    --out) out="$(realpath -m "$2")"; shift ;;
    -*) echo "usage: make-dist.sh [--demo] [--out DIR] [BUILD_DIR...]" >&2; exit 2 ;;
    *) builds+=("$(realpath -m "$1")") ;;
  esac
  shift
done
[ ${#builds[@]} -gt 0 ] || builds=("$root/build/win64" "$root/build/win32")
name=SETUP.exe
[ "$demo" != 1 ] || name=SETUP-demo.exe

sign_p12="${SETUP_SIGN_PKCS12:-}"
sign_pass="${SETUP_SIGN_PASSWORD_FILE:-}"
sign_ca="${SETUP_SIGN_CA:-/etc/ssl/certs/ca-certificates.crt}"
if [ -n "$sign_p12" ]; then
  for f in "$sign_p12" "$sign_pass" "$sign_ca"; do
    [ -n "$f" ] && [ -r "$f" ] || {
      echo "make-dist: signing needs SETUP_SIGN_PKCS12, SETUP_SIGN_PASSWORD_FILE and" \
           "SETUP_SIGN_CA to name readable files; cannot read '${f}'" >&2; exit 1; }
  done
  command -v osslsigncode >/dev/null || {
    echo "make-dist: osslsigncode is missing; run scripts/bootstrap.sh" >&2; exit 1; }
fi

# A previous run's files never pass for this run's.
rm -rf "$out"
stage="$(mktemp -d "$(dirname "$out")/.dist.XXXXXX")"
trap 'rm -rf "$stage"' EXIT

refuse() {
  echo "make-dist: refused: $1" >&2
  exit 1
}

declare -A product_name  # by build folder name, for the signature
for build in "${builds[@]}"; do
  tools="$build/host-tools"
  # Written by the build (tests/packaging): the executable, the packaging checks it must pass,
  # the resource names and target files of its payloads, the folder of the stand-ins the build
  # made, and the product name.
  for f in SETUP.path SETUP.checks SETUP.payloads SETUP.files SETUP.standins SETUP.product-name; do
    [ -f "$tools/$f" ] || { echo "make-dist: $build is not built; run: make dist" >&2; exit 1; }
  done
  exe="$(cat "$tools/SETUP.path")"
  mapfile -t checks < "$tools/SETUP.checks"
  read -ra payloads < "$tools/SETUP.payloads"
  read -ra targets < "$tools/SETUP.files"
  targets_text="$(printf '%s, ' "${targets[@]}")"
  standins="$(cat "$tools/SETUP.standins")"
  product_name["$(basename "$build")"]="$(cat "$tools/SETUP.product-name")"
  echo "== $(basename "$build"): $exe"
  kind="$("$pe_check" payloads "$exe" "$standins" "${payloads[@]}")"
  if [ "$kind" = stand-ins ] && [ "$demo" != 1 ]; then
    configure=""
    for b in "${builds[@]}"; do
      configure+="    cmake --preset $(basename "$b") -DSETUP_GAME_DATA=/path/to/game-data"$'\n'
    done
    refuse "${exe#"$root"/} embeds the stand-in payloads, not the game data.
  Released, it would overwrite a player's ${targets_text%, } with synthetic bytes.
  For a release, configure each Windows build with the folder holding the real files, then run
  make dist again:
${configure}  For a demo release with the stand-ins, named SETUP-demo.exe: make dist SETUP_DEMO_RELEASE=1"
  fi
  if [ "$kind" = game-data ] && [ "$demo" = 1 ]; then
    refuse "${exe#"$root"/} embeds the game data; a demo release is for the stand-ins only
  (configure with -DSETUP_GAME_DATA= empty for a demo)"
  fi
  # Each line: a check and its arguments after the file. The resources check expects the demo
  # mark when the build embeds the stand-ins, which the refusals above have matched with --demo.
  [ ${#checks[@]} -gt 0 ] || { echo "make-dist: $tools/SETUP.checks lists no checks" >&2; exit 1; }
  for line in "${checks[@]}"; do
    read -ra check <<<"$line"
    "$pe_check" "${check[0]}" "$exe" "${check[@]:1}" ||
      refuse "${exe#"$root"/} fails the packaging check '${check[0]}'"
  done
  mkdir -p "$stage/$(basename "$build")"
  cp "$exe" "$stage/$(basename "$build")/$name"
done

files=()
for build in "${builds[@]}"; do
  files+=("$(basename "$build")/$name")
done

if [ -n "$sign_p12" ]; then
  for f in "${files[@]}"; do
    echo "== signing $f"
    args=(sign -pkcs12 "$sign_p12" -readpass "$sign_pass" -h sha256 -n "${product_name[${f%%/*}]}")
    [ -z "${SETUP_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$SETUP_SIGN_TIMESTAMP_URL")
    osslsigncode "${args[@]}" -in "$stage/$f" -out "$stage/$f.signed" >"$stage/sign.log" 2>&1 ||
      { cat "$stage/sign.log" >&2; echo "make-dist: signing $f failed" >&2; exit 1; }
    mv "$stage/$f.signed" "$stage/$f"
    chmod 755 "$stage/$f"
  done
  for f in "${files[@]}"; do
    if osslsigncode verify -in "$stage/$f" -CAfile "$sign_ca" >"$stage/verify.log" 2>&1; then
      echo "$f: signature verified: $(grep -m1 'Subject:' "$stage/verify.log" | sed 's/^[[:space:]]*//')"
    else
      cat "$stage/verify.log" >&2
      echo "make-dist: the signature of $f does not verify against $sign_ca" >&2
      exit 1
    fi
  done
  rm -f "$stage/sign.log" "$stage/verify.log"
fi

(cd "$stage" && sha256sum "${files[@]}" > SHA256SUMS)
chmod 755 "$stage"
mv "$stage" "$out"
trap - EXIT
echo "== $out/SHA256SUMS"
cat "$out/SHA256SUMS"
