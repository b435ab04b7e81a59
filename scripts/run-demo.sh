#!/usr/bin/env bash
# Shows SETUP.exe under Wine the way a first-time user meets it.
#   run-demo.sh BUILD_DIR            (make run: run-demo.sh build/win64)
# A demo Wine prefix (BUILD_DIR/prefix-demo) holds a demo game installation on drive D:
# ("D:\ROKEM\カルドネア" with KLDN.EXE and mg_data.mbl) and no game folder setting, so the program
# opens its destination dialog; "自動検索" finds the game, "アップデート開始" writes the update.
#
# With an X display the program runs there until you close it. Without one it runs under Xvfb
# in a Wine desktop, a screenshot of its first window is saved, the program is ended and the
# screenshot's path printed last.
#
# Every start begins afresh, however the last one ended (closed, Ctrl-C, its process group
# killed): the last run's processes of the demo prefix are ended, and the prefix and drive D: are
# made anew. Nothing of a run outlives it. Every wait has a bound: a failure says what failed and
# ends with a non-zero status.
set -euo pipefail

build="$(cd "${1:?usage: run-demo.sh BUILD_DIR}" && pwd -P)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
setup_exe="$build/app/SETUP.exe"
wait_window="$build/tools/waitwindow/wait-window.exe"
prefix="$build/prefix-demo"
drive="$build/demo-drive-d"
game="$drive/ROKEM/カルドネア"
caption="アップデート先の変更"   # the destination dialog, the first window of a first run
targets_list="$build/host-tools/SETUP.files"   # the update set's target files, from the build
for f in "$setup_exe" "$wait_window" "$targets_list"; do
  [ -f "$f" ] || { echo "run-demo: $f is missing; build the win64 preset first" >&2; exit 1; }
done
read -ra targets <"$targets_list"
. "$here/wine-lib.sh"

fail() {
  echo "run-demo: $*" >&2
  exit 1
}

# bounded SECONDS WHAT COMMAND...: runs COMMAND, which must succeed within SECONDS. In this
# process group, so that a Ctrl-C or a kill of the group reaches it.
bounded() {
  local seconds="$1" what="$2" status=0
  shift 2
  timeout --foreground -k 5 "$seconds" "$@" || status=$?
  case "$status" in
    0) ;;
    124 | 137) fail "$what did not end within $seconds s" ;;
    *) fail "$what failed (exit status $status)" ;;
  esac
}

# Every process of the demo prefix, by the WINEPREFIX its environment started with (wine_env
# exports it before anything of the demo starts, the Xvfb included): that finds an earlier run's
# Wine server, desktop and SETUP.exe even when the prefix they ran in is gone, or their server no
# longer answers, which `wineserver -k` needs. Ends them: asked to end for 8 s, then killed; one
# whose first thread has already ended cannot be asked and is killed at once.
end_demo_processes() {
  local pids pid round
  for round in $(seq 1 60); do
    pids="$(prefix_pids "$prefix")"
    [ -n "$pids" ] || return 0
    for pid in $pids; do
      if [ "$round" -le 40 ] && [[ "$(ps -o stat= -p "$pid")" != Z* ]]; then
        kill -TERM "$pid" 2>/dev/null || true
      else
        kill -KILL "$pid" 2>/dev/null || true
      fi
    done
    sleep 0.2
  done
  echo "run-demo: processes of the demo prefix did not end: $(prefix_pids "$prefix" | tr '\n' ' ')" >&2
  return 1
}

out=""
cleanup() {
  end_demo_processes || true
  if [ -n "${_setup_xvfb:-}" ]; then   # own_display's, should the environment not have named it
    kill "$_setup_xvfb" 2>/dev/null || true
    wait "$_setup_xvfb" 2>/dev/null || true
  fi
  [ -z "$out" ] || rm -f "$out"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Afresh: whatever an earlier run left (a Wine server of a display that is gone waits for a
# desktop that never answers; a half-written registry), ended and removed. A copy of the build's
# template prefix, like every test's, takes well under a second; making the template itself, the
# first time, about a minute.
end_demo_processes || fail "an earlier run's processes of $prefix would not end"
rm -rf "$prefix" "$prefix.copying" "$prefix.lock" "$drive"
bounded 900 "making the template prefix" "$here/wineprefix.sh" make "$build/wineprefix-template"
bounded 120 "copying the template prefix" "$here/wineprefix.sh" copy "$build/wineprefix-template" "$prefix"
wine_env "$prefix"

# The demo game: the search looks for KLDN.EXE, the manual choice for mg_data.mbl.
mkdir -p "$game"
printf 'MZ demo stand-in for the game executable\n' >"$game/KLDN.EXE"
printf 'demo stand-in for the game data\n' >"$game/mg_data.mbl"
ln -sfn "$drive" "$prefix/dosdevices/d:"

if [ -n "${DISPLAY:-}" ] && timeout 10 xdpyinfo >/dev/null 2>&1; then
  echo "run-demo: SETUP.exe is starting on $DISPLAY (demo game: D:\\ROKEM\\カルドネア -> $game)"
  # Until you close it: the one wait without a bound. A job waited for by its id, so that a Ctrl-C
  # ends the wait at once, and the exit trap SETUP.exe, which a Wine program's Ctrl-C does not.
  wine "$setup_exe" &
  code=0
  wait "$!" || code=$?
  restart_wineserver || fail "the Wine server did not end after SETUP.exe"
  echo "run-demo: SETUP.exe ended with exit code $code"
  for f in "${targets[@]}"; do
    [ ! -f "$game/$f" ] || echo "run-demo: written $game/$f ($(stat -c %s "$game/$f") bytes)"
  done
  exit 0
fi

# No display: an Xvfb of our own, the program in a Wine desktop (which draws the title bars), the
# same kind of desktop every window test runs in.
shot="$build/screenshots/demo-first-run.png"
mkdir -p "$(dirname "$shot")"
rm -f "$shot"   # an earlier run's never passes for this one's
own_display || fail "no X display could be started"
trap cleanup EXIT   # own_display's trap ends its Xvfb only
wine_settings 'HKEY_CURRENT_USER\Software\Wine\Explorer' '"Desktop"="demo"' \
  'HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops' '"demo"="1024x768"' ||
  fail "the Wine desktop could not be set up"

# wait-window starts SETUP.exe, reports its dialog once it is up and ends, bounded by its own
# 60 s; SETUP.exe keeps running. The job's own bound is for a Wine that does not start at all.
out="$(mktemp)"
wine "$wait_window" "$caption" 60 "Z:${setup_exe//\//\\}" >"$out" 2>&1 &
waiter=$!
for _ in $(seq 1 450); do   # 90 s
  kill -0 "$waiter" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$waiter" 2>/dev/null && fail "wait-window did not end within 90 s"
status=0
wait "$waiter" || status=$?
read -r word left top width height <<<"$(grep -m1 '^shown ' "$out" | tr -d '\r' || true)" || true   # Wine writes CR LF
[ "$status" -eq 0 ] && [ "${word:-}" = shown ] ||
  fail "the destination dialog did not show (wait-window: exit status $status, $(tr '\n' ' ' <"$out"))"
sleep 1   # let it finish painting
bounded 30 "the screenshot" import -window root "$shot.partial.png"
mv "$shot.partial.png" "$shot"
restart_wineserver || fail "SETUP.exe and its desktop did not end"
cleanup
echo "run-demo: the destination dialog showed at ${left},${top}, ${width}x${height}"
echo "run-demo: no display, so SETUP.exe ran under Xvfb; its first window: $shot"
