#!/usr/bin/env bash
# The Wine prefixes of the tests and the demo: one template per build, of which every prefix is a
# copy.
#   wineprefix.sh make TEMPLATE      makes the template, once per Wine version (the fixture test
#                                    wineprefix_template); with both halves of Wine when
#                                    SETUP_WINE32_DIR names the private one (wine-lib.sh)
#   wineprefix.sh copy TEMPLATE DIR  makes DIR a copy of it, unless DIR is one of it already
#   wineprefix.sh check TEMPLATE     fails when a file the copies share with it has changed in its
#                                    contents (ctest's wineprefix_template_unchanged, after the last
#                                    Windows test)
#   wineprefix.sh record TEMPLATE    lists TEMPLATE's files, shared and owned, and takes the shared
#                                    ones' digests, as make does once the prefix is made (the
#                                    check's own test records a small folder of its own)
#
# The template is a prefix the way every test sees it: Japanese fonts for the user interface,
# drive Z: (the Linux root) a network drive and the user folders cut off from the Linux home, so
# that no search walks the machine.
#
# A copy shares the system binaries (DLLs, programs, NLS tables, fonts: about 0.7 GB, 1.3 GB with
# the 32-bit half) with the template through hard links, and owns real copies of everything else:
# registry, ini files, user folders, drive links (a few MB). Wine writes none of the shared files
# once the prefix is made, unless it updates the prefix to a new Wine version, which would write
# them in place; so the template records the version and is made again, with its copies, when it
# changes. The registry files must never be links: the Wine server writes a registry file that has
# more than one link in place, and every test would see the registry of every other.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-lib.sh"
mode="${1:?usage: wineprefix.sh make|copy|check|record TEMPLATE [DIR]}"
template="$(realpath -m "${2:?no template folder}")"

# Read-only for Wine after the prefix is made, and nearly all of its weight.
shared='.*\.\(dll\|exe\|com\|drv\|sys\|ocx\|cpl\|acm\|ax\|ds\|tlb\|nls\|ttf\|msstyles\)'

# The shared files' inode, size and time: a write in place changes the time. A missing file shows
# as a missing line.
shared_stat() { (cd "$template" && xargs -0 stat -c '%i %s %Y %n' <.setup-shared 2>/dev/null) || true; }

# The shared files' CRC-32, size and name, one a line (cksum: the CRC in hardware, 1.3 GB in a
# fraction of a second; md5sum took 2.4 s). What it guards against is a write in place by
# accident, which any CRC shows.
shared_digests() { (cd "$template" && xargs -0 cksum <.setup-shared); }

# Fails, naming them and what to do, when shared files no longer hold what they held when the
# template was made (.setup-digests): a test that wrote into one in place changed it in every
# prefix. A copy digests them only when the figures of shared_stat differ from the recorded ones
# (10 ms), as they do in a copy of the template with the same contents; those are then recorded,
# and the next copy is quick again. --always digests.
shared_unchanged() (
  local now digests
  now="$(shared_stat)"
  [ "${1:-}" = --always ] || [ "$now" != "$(cat "$template/.setup-stat")" ] || exit 0
  # One at a time: after a copy of the template every test's first copy would digest it at once.
  exec 8>"$template.lock"
  flock 8
  now="$(shared_stat)"
  [ "${1:-}" = --always ] || [ "$now" != "$(cat "$template/.setup-stat")" ] || exit 0
  digests="$(shared_digests 2>/dev/null)" || true   # a file gone is a line missing
  if [ "$digests" != "$(cat "$template/.setup-digests")" ]; then
    {
      echo "wineprefix: files shared with every test prefix have changed in $template:"
      printf '%s\n' "$digests" | diff "$template/.setup-digests" - | sed -n 's/^< [0-9]* [0-9]* /  /p' | head -n 10
      echo "wineprefix: every prefix made from it shares them; remove it, and the next test run makes it"
      echo "again and the prefixes anew from it: rm -rf '$template'"
    } >&2
    exit 1
  fi
  { printf '%s\n' "$now" >"$template/.setup-stat.new" && mv -f "$template/.setup-stat.new" "$template/.setup-stat"; } \
    2>/dev/null || true
)

make_prefix() {
  local prefix="$1" face
  wine_env "$prefix"
  rm -rf "$prefix"
  mkdir -p "$prefix"
  [ -n "${DISPLAY:-}" ] || own_display
  wineboot -i >/dev/null 2>&1
  wineserver -w
  local fonts=('HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements')
  for face in 'Tahoma' 'MS UI Gothic' 'MS Shell Dlg' 'MS Shell Dlg 2' 'MS PGothic' 'MS Gothic'; do
    fonts+=("\"$face\"=\"IPAPGothic\"")
  done
  wine_settings 'HKEY_LOCAL_MACHINE\Software\Wine\Drives' '"z:"="network"' "${fonts[@]}"
  # "ＭＳ Ｐゴシック" and "ＭＳ ゴシック" too: the forms name the Japanese face, which a .reg file
  # in the ANSI code page cannot carry.
  for face in 'ＭＳ Ｐゴシック' 'ＭＳ ゴシック'; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d IPAPGothic /f >/dev/null 2>&1
  done
  restart_wineserver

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
  # The 32-bit half (setup-wine32.sh): Wine's 32-bit user32 imports MinGW's zlib and looks for it
  # in the 32-bit system folder, where wineboot does not put it.
  if [ -d "$prefix/drive_c/windows/syswow64" ]; then
    cp /usr/i686-w64-mingw32/lib/zlib1.dll "$prefix/drive_c/windows/syswow64/"
  fi
}

# The lists of the template's files and the shared ones' digests and figures.
record_template() (
  cd "$template"
  find . -type f -iregex "$shared" -print0 | LC_ALL=C sort -z >.setup-shared
  # Folders, links and every other file, in an order in which a folder comes before its content.
  find . -mindepth 1 ! -path './.setup-*' \( -type d -o ! -type f -o ! -iregex "$shared" \) -print0 |
    LC_ALL=C sort -z >.setup-owned
  shared_digests >.setup-digests
  shared_stat >.setup-stat
)

case "$mode" in
record)
  record_template
  ;;
make)
  wine_env "$template"
  # With the private Wine of setup-wine32.sh the template gets the 32-bit half too; one with it
  # serves 64-bit programs as well, so it is not made again for them.
  version="$(wine --version 2>/dev/null)"
  kept="(shared: $shared; cksum)"   # what a copy shares, and how the check digests it
  with_i386="$version with i386 $kept"
  stamp="$version $kept"
  [ -z "${SETUP_WINE32_DIR:-}" ] || stamp="$with_i386"
  mkdir -p "$(dirname "$template")"
  (
    flock 9
    ready="$(head -n 1 "$template/.setup-ready" 2>/dev/null || true)"
    [ "$ready" != "$stamp" ] && [ "$ready" != "$with_i386" ] || exit 0
    echo "wineprefix: making the template $template" >&2
    make_prefix "$template"
    record_template
    cd "$template"
    # Which making of it, too: a copy of an earlier one is made anew (copy compares the whole file).
    printf '%s\nmade %s\n' "$stamp" "$(date -u +%Y-%m-%dT%H:%M:%S.%NZ)" >.setup-ready
  ) 9>"$template.lock"
  ;;
copy)
  dir="$(realpath -m "${3:?no folder to copy to}")"
  [ -f "$template/.setup-ready" ] ||
    { echo "wineprefix: no template in $template (the test wineprefix_template makes it)" >&2; exit 1; }
  (
    flock 9
    ! cmp -s "$template/.setup-ready" "$dir/.setup-ready" || exit 0
    shared_unchanged
    rm -rf "$dir" "$dir.copying"
    mkdir -p "$dir.copying"
    (cd "$template" && tar --null --no-recursion -T .setup-owned -cf -) | tar -C "$dir.copying" -xpf -
    (cd "$template" && xargs -0 cp -l --parents -t "$dir.copying" <.setup-shared)
    cp "$template/.setup-ready" "$dir.copying/.setup-ready"
    mv "$dir.copying" "$dir"
  ) 9>"$dir.lock"
  ;;
check)
  cd "$template"
  shared_unchanged --always
  echo "wineprefix: the $(tr -cd '\0' <.setup-shared | wc -c) shared files of $template are unchanged"
  ;;
*)
  echo "usage: wineprefix.sh make|copy|check|record TEMPLATE [DIR]" >&2
  exit 2
  ;;
esac
