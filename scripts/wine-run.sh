#!/usr/bin/env bash
# Runs a Windows program under Wine: the one runner under every Windows test.
#   wine-run.sh --prefix=DIR [--console] [--locale=LANG] [--dpi=N] [--desktop=NAME,WxH]
#               [--hook SCRIPT [ARG...] --] PROGRAM [ARG...]
# In order:
#   1. an X display of its own, a private Xvfb at least as large as the desktop: no window of
#      another test can cover this one's, show in its screenshots or take its focus (none with
#      --console);
#   2. the Wine prefix DIR, a copy of the build's template ("wineprefix-template" beside DIR,
#      made by the test wineprefix_template), made on first use and kept;
#   3. what the prefix's Wine server reads when it starts: the screen density (--dpi) and the Wine
#      desktop every program of the prefix runs in (--desktop; it draws title bars and frames,
#      which there are none of without a window manager);
#   4. the hook, if any, with the display and the Wine environment set (WINEPREFIX names the
#      prefix): it prepares what the test needs (drives, files) and runs the rest of its command
#      line, `wine PROGRAM ARG...`; without one, that command runs directly;
#   5. a wait for the prefix's Wine server to end, so that nothing of this run (a desktop, a
#      message box) outlives its display into the next run in the prefix.
# --console: a program that opens no window (one that tried would fail: there is no display). Its
# prefix's Wine server and system processes stay up for the next console program, keep_seconds
# after the last one ends, instead of starting again for each: that start was most of a console
# test's CPU time.
# --locale: Wine started in another locale than ja_JP.UTF-8 (code page 932); en_US.UTF-8 gives
# code page 1252. The exit status is the program's (or the hook's).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-lib.sh"
keep_seconds=30

prefix="" console="" locale="" dpi="" desktop="" hook=()
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix=*) prefix="$(realpath -m "${1#--prefix=}")" ;;
    --console) console=1 ;;
    --locale=*) locale="${1#--locale=}" ;;
    --dpi=*) dpi="${1#--dpi=}" ;;
    --desktop=*) desktop="${1#--desktop=}" ;;
    --hook)
      shift
      while [ $# -gt 0 ] && [ "$1" != -- ]; do hook+=("$1"); shift; done
      [ $# -gt 0 ] || { echo "wine-run: --hook without its closing --" >&2; exit 2; }
      ;;
    *) break ;;
  esac
  shift
done
[ -n "$prefix" ] && [ $# -gt 0 ] || { echo "usage: wine-run.sh --prefix=DIR [options] PROGRAM [ARG...]" >&2; exit 2; }

if [ -n "$console" ]; then
  unset DISPLAY
else
  own_display "${desktop##*,}"
fi
"$here/wineprefix.sh" copy "$(dirname "$prefix")/wineprefix-template" "$prefix"
wine_env "$prefix" "$locale"

# Settings the Wine server reads when it starts, written when they differ from the last run's.
(
  flock 9
  settings="dpi=$dpi desktop=$desktop"
  if [ "$(cat "$prefix/.setup-settings" 2>/dev/null)" != "$settings" ]; then
    explorer=('HKEY_CURRENT_USER\Software\Wine\Explorer')
    if [ -n "$desktop" ]; then
      explorer+=("\"Desktop\"=\"${desktop%%,*}\"" 'HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops'
                 "\"${desktop%%,*}\"=\"${desktop##*,}\"")
    else
      explorer+=('"Desktop"=-')
    fi
    density="$(printf '"LogPixels"=dword:%08x' "${dpi:-96}")"
    wine_settings "${explorer[@]}" 'HKEY_CURRENT_USER\Control Panel\Desktop' "$density" \
      'HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' "$density"
    restart_wineserver
    echo "$settings" >"$prefix/.setup-settings"
  fi
) 9>"$prefix.lock"

# A console program's server, when none runs: it and the system processes started with it would
# hold this run's output open, which ctest waits on, until they end; so they start here, apart.
if [ -n "$console" ] && wineserver -p"$keep_seconds" </dev/null >/dev/null 2>&1; then
  wine wineboot </dev/null >/dev/null 2>&1 || true
fi
status=0
"${hook[@]}" wine "$@" || status=$?
[ -n "$console" ] || wineserver -w || true
exit "$status"
