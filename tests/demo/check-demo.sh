#!/usr/bin/env bash
# The demo as `make run` shows it on a machine without a display: run-demo.sh on the build's demo
# prefix, with DISPLAY unset.
#   check-demo.sh RUN_DEMO BUILD_DIR
# Every run that is not interrupted must end by itself within the bound with status 0, print the
# screenshot's path last, and leave a new screenshot that shows the destination dialog: the
# screen's only pixels other than the desktop are the rectangle the demo found the dialog in,
# under its caption. Nothing of a run may be left once it has ended: no process of the demo
# prefix (found by its environment, as run-demo.sh finds them), none of the process group the run
# started in (its Xvfb, its wait), nor one an earlier run left. The interrupted runs, once
# SETUP.exe runs: the process group gets Ctrl-C's signal, after which nothing may be left either;
# the process group is killed outright; the script alone is killed outright, which leaves its
# Xvfb, Wine server, desktop and SETUP.exe running. Each time the run after it must pass as the
# first did.
set -uo pipefail
# Job control: each run in a process group of its own, as a command typed at a terminal is; without
# it a background job starts with Ctrl-C's signal ignored, and could not be interrupted by it.
set -m
run_demo="$1"
. "$(dirname "$run_demo")/wine-lib.sh"   # prefix_pids
build="$(cd "$2" && pwd -P)"
prefix="$build/prefix-demo"
bound=90   # seconds, on a loaded machine; about 5 on an idle one
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

demo_processes() {
  local pid
  for pid in $(prefix_pids "$prefix"); do
    ps -o pid=,args= -p "$pid" || true
  done
}
setup_runs() { demo_processes | grep -q 'SETUP\.exe'; }

# What is left of the runs whose process groups are named: a zombie counts only while a thread of
# it still runs.
leftovers() {
  demo_processes
  local group
  for group in "$@"; do
    ps -eo pid=,pgid=,stat=,nlwp=,args= | awk -v group="$group" '$2 == group && !($3 ~ /^Z/ && $4 == 1)'
  done
}

# start NAME: the demo in a process group of its own (its id in $group), its output in
# $work/NAME.log.
start() {
  touch "$work/$1.start"
  env -u DISPLAY "$run_demo" "$build" >"$work/$1.log" 2>&1 &
  group=$!
  started=$SECONDS
}

# finish NAME: waits for the run within the bound (killing it past it); its status in $status.
finish() {
  local i
  for ((i = 0; i < bound * 5; i++)); do
    kill -0 "$group" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$group" 2>/dev/null; then
    fail "$1: the demo did not end within $bound s"
    kill -KILL -- "-$group" 2>/dev/null
  fi
  status=0
  wait "$group" || status=$?
  echo "--- $1: exit status $status after $((SECONDS - started)) s"
  sed 's/^/    /' "$work/$1.log"
}

# A whole run, and everything it must show.
check_run() {
  local name="$1" shot="$build/screenshots/demo-first-run.png" last reported found left
  start "$name"
  finish "$name"
  [ "$status" -eq 0 ] || fail "$name: exit status $status"
  last="$(tail -n 1 "$work/$name.log")"
  [ "${last##*: }" = "$shot" ] || fail "$name: the last line does not name the screenshot: $last"
  if [ "$shot" -nt "$work/$name.start" ]; then
    reported="$(sed -n 's/^run-demo: the destination dialog showed at \([0-9]*\),\([0-9]*\), \([0-9]*x[0-9]*\)$/\3+\1+\2/p' \
                "$work/$name.log")"
    found="$(convert "$shot" -trim -format '%wx%h%O' info: 2>&1)"
    [ -n "$reported" ] && [ "$found" = "$reported" ] ||
      fail "$name: the screenshot shows ${found:-nothing} apart from the desktop, not the dialog at ${reported:-(none reported)}"
  else
    fail "$name: no new screenshot $shot"
  fi
  left="$(leftovers "${@:2}" "$group")"
  [ -z "$left" ] || fail "$name: left running:"$'\n'"$left"
}

# interrupt NAME SIGNAL TARGET: a run that gets SIGNAL part-way, once SETUP.exe runs: its process
# group (TARGET -GROUP) or the script alone (TARGET GROUP, the script being the group's leader).
interrupt() {
  local name="$1" signal="$2" i
  start "$name"
  for ((i = 0; i < bound * 10; i++)); do
    setup_runs && break
    kill -0 "$group" 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.5
  kill -s "$signal" -- "${3/GROUP/$group}" 2>/dev/null
  finish "$name"
  ! grep -q 'its first window:' "$work/$name.log" || fail "$name: the demo had ended before the $signal"
}

# What a killed run may leave: a process of the prefix whose first thread has ended while another
# runs on, as a Wine driver's does when its server is killed. The first run must end it.
WINEPREFIX="$prefix" /usr/bin/python3 -c '
import ctypes, threading, time
threading.Thread(target=time.sleep, args=(600,)).start()
ctypes.CDLL(None).pthread_exit(None)' </dev/null >/dev/null 2>&1 &
planted=$!
trap 'kill -KILL "$planted" 2>/dev/null; rm -rf "$work"' EXIT
for ((i = 0; i < 100; i++)); do
  [[ "$(ps -o stat= -p "$planted")" != Z* ]] || break
  sleep 0.1
done
[[ "$(ps -o stat= -p "$planted")" == Z* ]] || fail "the planted process's first thread did not end"
check_run first-run
threads=(/proc/"$planted"/task/*)
[ ! -e "${threads[1]:-}" ] || fail "first-run: an earlier run's process whose first thread had ended still runs"
for interruption in "INT -GROUP group" "KILL -GROUP group" "KILL GROUP script"; do
  read -r signal target who <<<"$interruption"
  name="$who-interrupted-by-$signal"
  interrupt "$name" "$signal" "$target"
  killed="$group"
  if [ "$signal" = INT ]; then
    left="$(leftovers "$killed")"
    [ -z "$left" ] || fail "$name: left running:"$'\n'"$left"
  fi
  check_run "after-$name" "$killed"
done

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "the demo ended by itself, showed the destination dialog and left nothing running, an interrupted one included"
