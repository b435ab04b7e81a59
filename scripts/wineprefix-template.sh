#!/usr/bin/env bash
# The build's template Wine prefix, of which every test's prefix is a copy.
#   wineprefix-template.sh make TEMPLATE        makes it (make-wineprefix.sh), once per Wine version
#   wineprefix-template.sh copy TEMPLATE DIR    makes DIR a copy of it
#   wineprefix-template.sh check TEMPLATE       fails when a file it shares has changed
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
mode="${1:?usage: wineprefix-template.sh make|copy|check TEMPLATE [DIR]}"
template="$(realpath -m "${2:?no template folder}")"

# Read-only for Wine after the prefix is made, and nearly all of its weight.
shared='.*\.\(dll\|exe\|com\|drv\|sys\|ocx\|cpl\|acm\|ax\|ds\|tlb\|nls\|ttf\|msstyles\)'

# The shared files' inode, size and time: a write in place changes the time.
shared_stat() { (cd "$template" && xargs -0 stat -c '%i %s %Y %n' <.setup-shared); }

case "$mode" in
make)
  stamp="$(wine --version 2>/dev/null) (shared: $shared)"
  mkdir -p "$(dirname "$template")"
  (
    flock 9
    [ "$(cat "$template/.setup-ready" 2>/dev/null)" != "$stamp" ] || exit 0
    echo "wineprefix-template: making $template" >&2
    "$here/make-wineprefix.sh" "$template"
    cd "$template"
    find . -type f -iregex "$shared" -print0 | LC_ALL=C sort -z >.setup-shared
    # Folders, links and every other file, in an order in which a folder comes before its content.
    find . -mindepth 1 ! -path './.setup-*' \( -type d -o ! -type f -o ! -iregex "$shared" \) -print0 |
      LC_ALL=C sort -z >.setup-owned
    xargs -0 md5sum <.setup-shared >.setup-digests
    shared_stat >.setup-stat
    printf '%s\n' "$stamp" >.setup-ready
  ) 9>"$template.lock"
  ;;
copy)
  dir="$(realpath -m "${3:?no folder to copy to}")"
  if ! shared_stat | cmp -s - "$template/.setup-stat"; then
    echo "wineprefix-template: files shared with every test prefix have changed in $template:" >&2
    shared_stat | diff "$template/.setup-stat" - | grep '^[<>]' | head -n 10 >&2
    exit 1
  fi
  rm -rf "$dir" "$dir.copying"
  mkdir -p "$dir.copying"
  (cd "$template" && tar --null --no-recursion -T .setup-owned -cf -) | tar -C "$dir.copying" -xpf -
  (cd "$template" && xargs -0 cp -l --parents -t "$dir.copying" <.setup-shared)
  cp "$template/.setup-ready" "$dir.copying/.setup-ready"
  mv "$dir.copying" "$dir"
  ;;
check)
  cd "$template"
  md5sum --quiet -c .setup-digests
  shared_stat | cmp -s - .setup-stat || { echo "wineprefix-template: shared files were touched" >&2; exit 1; }
  echo "wineprefix-template: the $(tr -cd '\0' <.setup-shared | wc -c) shared files of $template are unchanged"
  ;;
*)
  echo "usage: wineprefix-template.sh make|copy|check TEMPLATE [DIR]" >&2
  exit 2
  ;;
esac
