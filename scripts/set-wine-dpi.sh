#!/usr/bin/env bash
# Sets a Wine prefix's screen density (LogPixels) and stops its wineserver, which reads the
# setting only when it starts.
#   set-wine-dpi.sh PREFIX DPI
set -euo pipefail
prefix="$1" dpi="$2"
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
  wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
done
wineserver -k || true
wineserver -w || true
