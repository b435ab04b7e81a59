#!/usr/bin/env bash
# Shows that a test prefix keeps what a test writes to itself; a hook of scripts/wine-run.sh, run
# in the prefix $WINEPREFIX. Makes it and a second one beside it afresh from the template, runs
# COMMAND (a registry write in the first), writes a new file on its C: and appends to its win.ini,
# then checks that none of it reached the template or the second prefix, that the system files are
# shared (one inode for all three) and everything else is a file of the prefix's own.
#   check-prefix-isolation.sh COMMAND [ARGS...]
set -euo pipefail
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
. "$scripts/wine-lib.sh"

own="${WINEPREFIX:?run by wine-run.sh --hook}"
other="$own-other"
template="$(dirname "$own")/wineprefix-template"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
in_prefix() { (wine_env "$1" && shift && "$@"); }

wineserver -w || true
rm -rf "$own" "$other"
"$scripts/wineprefix.sh" copy "$template" "$own"
"$scripts/wineprefix.sh" copy "$template" "$other"
before="$(mktemp -d)"
trap 'rm -rf "$before"' EXIT
for p in template other; do
  mkdir -p "$before/$p"
  dir="$template"; [ "$p" = template ] || dir="$other"
  cp "$dir"/*.reg "$dir/drive_c/windows/win.ini" "$before/$p/"
done

"$@"
in_prefix "$own" wine cmd /c 'echo own>C:\isolation.txt& echo [Isolation]>>C:\windows\win.ini' >/dev/null
in_prefix "$own" wineserver -w

grep -q 'SetupIsolation' "$own/user.reg" || fail "the registry write did not reach the test's own prefix"
[ -f "$own/drive_c/isolation.txt" ] || fail "the new file is not on the test's own C:"
grep -q 'Isolation' "$own/drive_c/windows/win.ini" || fail "win.ini of the test's own prefix was not written"
for p in template other; do
  dir="$template"; [ "$p" = template ] || dir="$other"
  for f in "$before/$p"/*; do
    name="$(basename "$f")"
    actual="$dir/$name"; [ "$name" != win.ini ] || actual="$dir/drive_c/windows/win.ini"
    cmp -s "$f" "$actual" || fail "$name of the $p changed"
  done
  [ ! -e "$dir/drive_c/isolation.txt" ] || fail "the new file appeared on the C: of the $p"
done
if in_prefix "$other" wine reg query 'HKCU\Software\SetupIsolation' >/dev/null 2>&1; then
  fail "Wine finds the key in the other prefix"
fi
in_prefix "$other" wineserver -w

# Shared: one inode in the template and its copy. Owned: a single link each.
inodes() { (cd "$1" && xargs -0 stat -c '%i %n' <"$template/.setup-shared"); }
cmp -s <(inodes "$template") <(inodes "$own") || fail "the system files are not shared with the template"
linked="$(cd "$own" && xargs -0 stat -c '%h %F|%n' <"$template/.setup-owned" | awk -F'|' '$1 ~ /regular/ && $1 + 0 > 1')"
[ -z "$linked" ] || fail "files the prefix may change are links: $linked"

"$scripts/wineprefix.sh" check "$template" || fail "the template's shared files changed"
rm -rf "$other"
[ "$failures" -eq 0 ] && echo "wineprefix_isolation: ok"
exit $((failures > 0))
