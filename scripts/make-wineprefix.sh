#!/usr/bin/env bash
# Makes a Wine prefix the way every test and the demo sees it: Japanese fonts for the user
# interface, drive Z: (the Linux root) marked as a network drive and the user folders cut off
# from the Linux home, so that no search walks the machine. wineprefix-template.sh makes the
# build's template with it; every other prefix is a copy of that template (ensure-wineprefix.sh).
#   make-wineprefix.sh DIR
set -euo pipefail
prefix="$1"
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh" "$prefix"

rm -rf "$prefix"
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1
wineserver -w

reg_file="$(mktemp --suffix=.reg)"
{
  printf 'REGEDIT4\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\r\n"z:"="network"\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for face in 'Tahoma' 'MS UI Gothic' 'MS Shell Dlg' 'MS Shell Dlg 2' 'MS PGothic' 'MS Gothic'; do
    printf '"%s"="IPAPGothic"\r\n' "$face"
  done
  printf '\r\n'
} > "$reg_file"
# "ＭＳ Ｐゴシック" and "ＭＳ ゴシック" too: the forms name the Japanese face. regedit reads .reg
# files in the ANSI code page, so the names go through `wine reg add` instead.
wine regedit /S "$(winepath -w "$reg_file")" >/dev/null 2>&1
rm -f "$reg_file"
for face in 'ＭＳ Ｐゴシック' 'ＭＳ ゴシック'; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d IPAPGothic /f >/dev/null 2>&1
done
wineserver -k || true
wineserver -w || true

# Wine links the user's Desktop, Documents and the like to the Linux home folder; a search of C:
# would walk all of it. Empty folders take their place.
find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
  rm -f "$link"
  mkdir -p "$link"
done
# Wine draws the title bars' buttons with its own Marlett font, which this Wine does not find in
# its data folder; without it the buttons read "0 1 r". The prefix gets a copy (fonts-wine).
if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
fi
