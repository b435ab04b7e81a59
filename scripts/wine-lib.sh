# shellcheck shell=bash
# What every script here that runs Wine shares; sourced, not run.
#
#   wine_env PREFIX [LOCALE]  Wine quiet, no Mono or Gecko prompts, no menu entries in the Linux
#                             home (winemenubuilder, which Wine started at each session), the
#                             prefix, and the Japanese locale (ANSI code page 932) unless LOCALE
#                             names another
#                             (en_US.UTF-8 gives code page 1252). With SETUP_WINE32_DIR set, the
#                             private Wine there (setup-wine32.sh), whose 32-bit half runs under
#                             qemu, instead of the system's: the one place that choice is made.
#   own_display [WxH]         a private Xvfb for this shell and its children (1024x768 unless
#                             WxH is larger), ended when the shell exits
#   restart_wineserver        ends the prefix's Wine server and waits for it, so that settings
#                             read only when it starts (drive types, screen density) take effect
#   wine_settings NAME VALUE...  registry values of the prefix in one regedit run: each NAME is a
#                             key, each VALUE a line '"name"="data"' or '"name"=dword:...'
#   prefix_pids PREFIX        the processes started with WINEPREFIX=PREFIX, one id a line, this
#                             shell aside
# The waits of the last two are bounded (wine_wait_seconds): a server that does not answer makes
# them fail with a message instead of hanging the script.

wine_env() {
  export WINEPREFIX="$1"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
  export LANG="${2:-ja_JP.UTF-8}" LC_ALL="${2:-ja_JP.UTF-8}"
  if [ -n "${SETUP_WINE32_DIR:-}" ] && [[ ":$PATH:" != *":$SETUP_WINE32_DIR/bin:"* ]]; then
    export PATH="$SETUP_WINE32_DIR/bin:$PATH"
  fi
}

# The server picks a free display number itself (-displayfd), so that tests started together never
# race for one. No window of another test can cover this one's, show in its screenshots or take
# its focus.
own_display() {
  local size="1024x768" fifo number
  if [ -n "${1:-}" ] && { [ "${1%x*}" -gt 1024 ] || [ "${1#*x}" -gt 768 ]; }; then size="$1"; fi
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  _setup_xvfb=$!
  trap 'kill "$_setup_xvfb" 2>/dev/null || true; wait "$_setup_xvfb" 2>/dev/null || true' EXIT
  if ! read -r -t 30 number <"$fifo"; then
    rm -f "$fifo"
    echo "own_display: Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
}

wine_wait_seconds=120

restart_wineserver() {
  local step
  for step in -k -w; do   # either fails when no server runs, which is no failure here
    timeout --foreground -k 5 "$wine_wait_seconds" wineserver "$step" 2>/dev/null && continue
    case $? in 124 | 137)
      echo "restart_wineserver: the Wine server of $WINEPREFIX did not end within $wine_wait_seconds s" >&2
      return 1 ;;
    esac
  done
}

# regedit reads .reg files in the ANSI code page: ASCII names only here.
wine_settings() {
  local file
  file="$(mktemp --suffix=.reg)"
  {
    printf 'REGEDIT4\r\n'
    while [ $# -gt 0 ]; do
      case "$1" in
        \"*) printf '%s\r\n' "$1" ;;
        *) printf '\r\n[%s]\r\n' "$1" ;;
      esac
      shift
    done
    printf '\r\n'
  } >"$file"
  local status=0
  timeout --foreground -k 5 "$wine_wait_seconds" wine regedit /S "Z:${file//\//\\}" >/dev/null 2>&1 ||
    status=$?   # drive Z: is the Linux root
  rm -f "$file"
  [ "$status" -eq 0 ] || { echo "wine_settings: regedit failed or hung (exit status $status)" >&2; return 1; }
}

# Found through every thread's environment: a Wine process whose first thread has ended while
# another runs on (a driver's poll thread, when its Wine server was killed) shows as a zombie whose
# own environment can no longer be read, and would otherwise outlive every search for it. The grep
# runs without WINEPREFIX, not to find itself.
prefix_pids() {
  local files file pid seen=" "
  files="$(env -u WINEPREFIX grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/task/[0-9]*/environ 2>/dev/null)"
  for file in $files; do
    pid="${file#/proc/}" pid="${pid%%/*}"
    [[ "$seen" != *" $pid "* ]] || continue
    seen+="$pid "
    [ "$pid" = $$ ] || echo "$pid"
  done
}
