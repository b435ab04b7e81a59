#!/usr/bin/env bash
# Builds the given configurations and runs their tests (make test):
#   test-all.sh PRESET...
# The builds run one after the other, in the order given, each on both cores; a configuration's
# tests start as soon as its build is done, beside the builds that follow and the test runs still
# going. The Windows tests spend most of their time waiting on Wine and on windows to appear, which
# leaves the cores to the compiler and to each other: run one after the other, the two Windows
# suites alone took longer than all the builds. Each test run's output is shown when it ends. The
# status is 0 only when every build and every test run passed.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

run_tests() {
  local preset="$1" status=0
  ctest --preset "$preset" >"$logs/$preset.log" 2>&1 || status=$?
  {
    flock 9   # one report at a time
    echo "=== ctest --preset $preset (exit status $status)"
    cat "$logs/$preset.log"
  } 9>"$logs/report.lock"
  return "$status"
}

failed=()
pids=() names=()
for preset in "$@"; do
  echo "=== cmake --build --preset $preset"
  if ! cmake --preset "$preset" >/dev/null; then
    failed+=("build-$preset")
    break
  fi
  # What the Windows builds share under Wine, the private 32-bit Wine and the template prefix, is
  # made by two fixture tests; they mostly download and wait, so they run beside the first build
  # instead of ahead of the first Windows test.
  if [ ${#pids[@]} -eq 0 ] && ctest --preset "$preset" -N -R '^wineprefix_template$' | grep -q 'Total Tests: 1'; then
    ctest --preset "$preset" -R '^wineprefix_template$' >"$logs/wine-setup.log" 2>&1 &
    pids+=("$!") names+=("wine-setup ($preset)")
  fi
  if ! cmake --build --preset "$preset"; then
    failed+=("build-$preset")
    break
  fi
  run_tests "$preset" &
  pids+=("$!") names+=("$preset")
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed+=("test-${names[$i]}")
    [[ "${names[$i]}" != wine-setup* ]] || cat "$logs/wine-setup.log"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "make test: failed: ${failed[*]}" >&2
  exit 1
fi
echo "make test: every configuration built and passed ($*)"
