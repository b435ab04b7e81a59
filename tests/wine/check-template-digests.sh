#!/usr/bin/env bash
# The template's check on a small template of its own (no Wine): it passes while the shared files
# hold what they held when recorded, also after a copy of the template to another folder (other
# inodes and times, the same contents), and fails, naming the file, when one changed in place (its
# time put back: the check reads contents) or is gone; a copy made from a template whose file was
# written fails the same way and makes nothing.
set -euo pipefail
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

template="$work/template"
mkdir -p "$template/drive_c/windows/system32"
printf 'MZ kernel32' >"$template/drive_c/windows/system32/kernel32.dll"
printf 'MZ notepad' >"$template/drive_c/windows/notepad.exe"
printf 'registry' >"$template/system.reg"   # owned by each copy, never checked
"$scripts/wineprefix.sh" record "$template"
printf 'test template\n' >"$template/.setup-ready"

# Passes: as recorded, and as a copy with other inodes and times.
"$scripts/wineprefix.sh" check "$template" >/dev/null || fail "the template as recorded fails its check"
cp -a "$template" "$work/moved"
touch -d '2001-01-01' "$work/moved/drive_c/windows/notepad.exe"
"$scripts/wineprefix.sh" check "$work/moved" >/dev/null || fail "a copy with the same contents fails the check"
printf 'changed' >"$template/system.reg"
"$scripts/wineprefix.sh" check "$template" >/dev/null || fail "a changed owned file fails the check"

# Fails, naming the file: one changed in place (same size, its time put back), one gone.
expect_failure() {
  local what="$1" name="$2" out
  if out="$("$scripts/wineprefix.sh" "${@:3}" 2>&1)"; then
    fail "$what: the check passed"
  elif ! grep -qF "  $name" <<<"$out"; then
    fail "$what: the message does not name $name: $out"
  fi
}
dll="$template/drive_c/windows/system32/kernel32.dll"
stamp="$(stat -c %y "$dll")"
printf 'MZ kernel33' >"$dll"
touch -d "$stamp" "$dll"
expect_failure "a file changed in place" ./drive_c/windows/system32/kernel32.dll check "$template"
# A copy digests only when the inodes, sizes or times differ from those recorded: a write shows.
touch -d "2030-01-01" "$dll"
expect_failure "a copy of a changed template" ./drive_c/windows/system32/kernel32.dll copy "$template" "$work/copy"
[ ! -e "$work/copy" ] || fail "a copy of a changed template was made"
printf 'MZ kernel32' >"$dll"
rm "$template/drive_c/windows/notepad.exe"
expect_failure "a file gone" ./drive_c/windows/notepad.exe check "$template"

[ "$failures" -eq 0 ] || exit 1
echo "the template's check passes unchanged contents and names a changed or missing shared file"
