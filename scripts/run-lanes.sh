#!/usr/bin/env bash
# Runs lanes of `make test-<preset>` side by side, the presets of one lane one after the other, and
# fails when any lane fails. Each lane is "name: preset preset ..."; its lines are prefixed with
# its name, and a lane stops at its first failing preset.
#   run-lanes.sh "native: native native-asan fuzz" "windows: win32 win64"
set -uo pipefail
cd "$(dirname "$0")/.."

run_lane() {
  local presets="${1#*:}" preset
  for preset in $presets; do
    make --no-print-directory BOOTSTRAP= "test-$preset" || return 1
  done
}

# Each build of a lane compiles as many files at once as there are cores (ninja's own default is
# two more), so that lanes side by side do not crowd the cores with compilers.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

pids=() names=()
for lane in "$@"; do
  name="${lane%%:*}"
  # The prefix shows whose line it is; sed -u passes each line on as it comes.
  (run_lane "$lane" 2>&1 | sed -u "s/^/[$name] /") &
  pids+=($!) names+=("$name")
done

failed=()
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-lanes: failed: ${failed[*]}" >&2
  exit 1
fi
