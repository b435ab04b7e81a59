#!/usr/bin/env bash
# make-dist.sh on one build, with and without --demo: the build's payload kind decides which of
# the two is refused. A refusal exits non-zero, names the way out and leaves no release files
# (not even an earlier run's); an accepted run passes every packaging check the build lists and
# writes files whose names and version comment say whether they are a demo. An executable that
# fails a check is refused.
#   check-dist.sh SOURCE_DIR BUILD_DIR WORK_DIR stand-ins|game-data
set -euo pipefail
src="$1" build="$2" work="$3" kind="$4"
preset="$(basename "$build")"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# demo switch, expected outcome, text the output must hold
if [ "$kind" = stand-ins ]; then
  cases=("0 refused SETUP_GAME_DATA" "0 refused SETUP_DEMO_RELEASE=1" "1 SETUP-demo.exe デモ版")
else
  cases=("0 SETUP.exe -" "1 refused stand-ins")
fi

for c in "${cases[@]}"; do
  read -r demo expected text <<<"$c"
  echo "--- SETUP_DEMO_RELEASE=$demo, expecting $expected"
  rm -rf "$work" && mkdir -p "$work/dist/$preset" && touch "$work/dist/$preset/SETUP.exe"
  status=0
  SETUP_DEMO_RELEASE=$demo "$src/scripts/make-dist.sh" --out "$work/dist" "$build" \
    >"$work/log" 2>&1 || status=$?
  cat "$work/log"
  if [ "$expected" = refused ]; then
    [ "$status" -ne 0 ] || fail "demo=$demo: exit status 0, expected a refusal"
    grep -q "refused" "$work/log" && grep -qF -- "$text" "$work/log" ||
      fail "demo=$demo: the refusal does not name $text"
    [ ! -e "$work/dist" ] || fail "demo=$demo: refused, but left $(find "$work/dist" -type f)"
    continue
  fi
  [ "$status" -eq 0 ] || { fail "demo=$demo: exit status $status"; continue; }
  listed="$(cd "$work/dist" && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
  [ "$listed" = "./SHA256SUMS ./$preset/$expected " ] ||
    fail "demo=$demo: files $listed, expected $preset/$expected and SHA256SUMS"
  (cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) || fail "demo=$demo: SHA256SUMS does not check"
  while read -r check _; do
    grep -qF ": $check: ok" "$work/log" || fail "demo=$demo: packaging check $check did not pass"
  done <"$build/host-tools/SETUP.checks"
  comments="$("$src/tools/pecheck/pe_check.py" resources "$work/dist/$preset/$expected" \
              $([ "$demo" = 1 ] && echo --demo) | grep '^version Comments:' || true)"
  if [ "$demo" = 1 ]; then
    [[ "$comments" == *"$text"* ]] || fail "demo=$demo: version comment '$comments' lacks $text"
  else
    [[ "$comments" != *デモ* ]] || fail "demo=$demo: version comment '$comments' calls it a demo"
  fi
done
# The build's own executable with a time stamp in its file header, in a build folder that is
# otherwise this one: the header check fails, so the release is refused.
echo "--- an executable that fails a packaging check"
rm -rf "$work" && mkdir -p "$work/faulty/$preset"
cp -r "$build/host-tools" "$work/faulty/$preset/"
exe="$work/faulty/SETUP.exe"
cp "$(cat "$build/host-tools/SETUP.path")" "$exe"
echo "$exe" >"$work/faulty/$preset/host-tools/SETUP.path"
pe_header=$(od -An -tu4 -j60 -N4 "$exe")
printf '\001' | dd of="$exe" bs=1 seek=$((pe_header + 8)) conv=notrunc 2>/dev/null
status=0
SETUP_DEMO_RELEASE=$([ "$kind" = stand-ins ] && echo 1 || echo 0) \
  "$src/scripts/make-dist.sh" --out "$work/dist" "$work/faulty/$preset" >"$work/log" 2>&1 ||
  status=$?
cat "$work/log"
[ "$status" -ne 0 ] || fail "a time stamp in the header: exit status 0, expected a refusal"
grep -qF "fails the packaging check 'header'" "$work/log" ||
  fail "the refusal does not name the header check"
[ ! -e "$work/dist" ] || fail "refused, but left $(find "$work/dist" -type f)"

[ "$failures" -eq 0 ] && echo "release_payloads: ok"
exit $((failures > 0))
