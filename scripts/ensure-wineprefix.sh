#!/usr/bin/env bash
# Makes the Wine prefix DIR ready for a test, one maker at a time: a copy of the build's template
# (wineprefix-template.sh; the folder "wineprefix-template" beside DIR unless
# SETUP_WINEPREFIX_TEMPLATE names another). It shares the template's system binaries and owns its
# registry, user folders and drives. Made once and reused; made again when the template is.
# --dpi=N gives it a screen density of N dots per inch (LogPixels, read when the Wine server
# starts, which is why the server is stopped afterwards).
#   ensure-wineprefix.sh [--dpi=N] DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dpi=""
if [[ "${1:-}" == --dpi=* ]]; then
  dpi="${1#--dpi=}"
  shift
fi
prefix="$(realpath -m "${1:?usage: ensure-wineprefix.sh [--dpi=N] DIR}")"
template="$(realpath -m "${SETUP_WINEPREFIX_TEMPLATE:-$(dirname "$prefix")/wineprefix-template}")"

"$here/wineprefix-template.sh" make "$template"
(
  flock 9
  if ! cmp -s "$template/.setup-ready" "$prefix/.setup-ready"; then
    "$here/wineprefix-template.sh" copy "$template" "$prefix"
  fi
  if [ -n "$dpi" ] && [ "$(cat "$prefix/.dpi" 2>/dev/null)" != "$dpi" ]; then
    . "$here/wine-env.sh" "$prefix"
    for key in 'HKCU\Control Panel\Desktop' \
               'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
      wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    done
    wineserver -k || true
    wineserver -w || true
    echo "$dpi" >"$prefix/.dpi"
  fi
) 9>"$prefix.lock"
