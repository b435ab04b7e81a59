#!/usr/bin/env bash
# The 32-bit half of Wine for the i686 tests. These machines cannot run 32-bit x86 code, so the
# i386 Wine loader runs under qemu's user mode; the i386 Wine and its libraries are unpacked into a
# private folder, never installed (an installed wine32 takes over the `wine` launcher and fails).
#
#   setup-wine32.sh --system   as root: i386 package lists, the backports suite, qemu-user 10.x
#   setup-wine32.sh DIR        fetch and unpack the i386 Wine into DIR (no root needed); idempotent
#
# DIR afterwards holds
#   sysroot/        the i386 packages, unpacked; qemu-i386 -L takes it as the guest's root
#   lib/wine/wine64 a copy of the host's 64-bit loader. Wine 8.0 starts 32-bit programs with the
#                   file `wine` beside its own loader, so that copy gets a sibling:
#   lib/wine/wine   runs lib/wine/wine.i386, the i386 loader, under qemu-i386 (wine32/wine-i386)
#   bin/            what the test scripts call by name: wine (wine32/wine, the private loader with
#                   the paths it needs), wineboot, winepath, winecfg
#   .ready          written last; holds the Wine version
set -euo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# The suite that holds qemu 10.x. Bookworm's own qemu 7.2 works too, but ignores
# MAP_FIXED_NOREPLACE and so needs about a minute for each process start.
backports=bookworm-backports

# The archive URI of the machine's main Debian source, as configured: no host name is written here.
debian_uri() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822: the stanza whose Suites name bookworm itself.
    awk 'BEGIN { RS = ""; FS = "\n" }
         /(^|\n)Types:[^\n]*deb([ \t]|\n|$)/ && /(^|\n)Suites:([^\n]*[ \t])?bookworm([ \t]|\n|$)/ {
           for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); print u[1]; exit }
         }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                       if ($(i + 1) == "bookworm") print $i }' "$f"
  done
}

backports_listed() {
  grep -Eqs "^[^#]*[[:space:]]${backports}([[:space:]]|$)" /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
    grep -Eqs "^Suites:.*[[:space:]]${backports}([[:space:]]|$)" /etc/apt/sources.list.d/*.sources
}

qemu_is_current() {
  local v
  v="$(dpkg-query -W -f='${Status} ${Version}' qemu-user 2>/dev/null || true)"
  [[ "$v" == "install ok installed"* ]] || return 1
  v="${v##* }"; v="${v#*:}"
  [ "${v%%.*}" -ge 10 ] 2>/dev/null
}

system_setup() {
  local update=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup-wine32: adding the i386 package lists"
    $SUDO dpkg --add-architecture i386
    update=1
  fi
  if ! backports_listed; then
    local uri
    uri="$(debian_uri | head -n 1)"
    [ -n "$uri" ] || { echo "setup-wine32: no Debian bookworm source found in /etc/apt" >&2; exit 1; }
    echo "setup-wine32: adding $backports from $uri"
    printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$backports" | $SUDO tee /etc/apt/sources.list.d/setup-backports.sources >/dev/null
    update=1
  fi
  # Without lists for i386 (another tool may have added the architecture) apt-get download fails.
  if ! apt-cache show libwine:i386 >/dev/null 2>&1 || ! apt-cache policy qemu-user | grep -q "$backports"; then
    update=1
  fi
  export DEBIAN_FRONTEND=noninteractive
  [ "$update" -eq 0 ] || $SUDO apt-get update -qq
  if ! qemu_is_current; then
    echo "setup-wine32: installing qemu-user from $backports"
    $SUDO apt-get install -y -qq --no-install-recommends -t "$backports" qemu-user
  fi
}

# X extension libraries the i386 X driver opens at run time: no package depends on them.
x_extensions=(libxrender1 libxi6 libxrandr2 libxcursor1 libxinerama1 libxcomposite1 libxfixes3
              libxxf86vm1 libxext6)

# The launchers are files of their own beside this script (wine32/); DIR links to them, and each
# finds DIR from the path it was started by.
link_launchers() {
  local dir="$1" launchers
  launchers="$(cd "$(dirname "${BASH_SOURCE[0]}")/wine32" && pwd)"
  mkdir -p "$dir/bin" "$dir/lib/wine"
  ln -sfn "$launchers/wine-i386" "$dir/lib/wine/wine"
  ln -sfn "$launchers/wine" "$dir/bin/wine"
  ln -sfn "$launchers/wine-program" "$dir/bin/wineboot"
  ln -sfn "$launchers/wine-program" "$dir/bin/winepath"
  ln -sfn "$launchers/wine-program" "$dir/bin/winecfg"
}

private_setup() {
  local dir="$1"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  exec 9>"$dir.lock"
  flock 9
  # The i386 half must be the host Wine's version: after an upgrade of the host's, start over.
  local version
  version="$(dpkg-query -W -f='${Version}' libwine:amd64)"
  if [ "$(cat "$dir/.ready" 2>/dev/null)" = "$version" ]; then
    link_launchers "$dir"
    return 0
  fi
  if [ "$(cat "$dir/debs/.complete" 2>/dev/null)" != "$version" ]; then
    rm -rf "$dir/debs" "$dir/sysroot"
  fi

  command -v qemu-i386 >/dev/null || { echo "setup-wine32: qemu-i386 missing; run scripts/bootstrap.sh" >&2; exit 1; }
  apt-cache show "libwine:i386=$version" >/dev/null 2>&1 ||
    { echo "setup-wine32: no libwine:i386 $version in the package lists; run scripts/bootstrap.sh" >&2; exit 1; }

  local started=$SECONDS
  mkdir -p "$dir/debs"
  if [ ! -f "$dir/debs/.complete" ]; then
    echo "setup-wine32: fetching the i386 Wine $version and its libraries into $dir"
    # Every i386 package these need, recursively; arch-independent ones (data, fonts) come from
    # the host, whose copies qemu shows through where the sysroot has no file of that name.
    local closure
    mapfile -t closure < <(
      apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
                        --no-replaces --no-enhances wine32:i386 libwine:i386 "${x_extensions[@]/%/:i386}" |
        grep -E '^[a-z0-9][^ <]*:i386$' | grep -Ev '^(wine32|libwine):i386$' | sort -u)
    (cd "$dir/debs" && apt-get download -qq "wine32:i386=$version" "libwine:i386=$version" "${closure[@]}")
    echo "$version" > "$dir/debs/.complete"
  fi

  if [ ! -f "$dir/sysroot/.unpacked" ]; then
    rm -rf "$dir/sysroot"
    mkdir -p "$dir/sysroot"
    for p in "$dir"/debs/*.deb; do dpkg-deb -x "$p" "$dir/sysroot"; done
    # The host's fonts and font configuration show through: the sysroot must hold none of its own.
    rm -rf "$dir/sysroot/etc/fonts" "$dir/sysroot/usr/share/fonts"
    printf 'include /etc/ld.so.conf.d/*.conf\n' > "$dir/sysroot/etc/ld.so.conf"
    ldconfig -r "$dir/sysroot"
    touch "$dir/sysroot/.unpacked"
  fi

  # Unpacking skips the packages' scripts; libwine's would have put MinGW's zlib, which Wine's
  # 32-bit DLLs import, among them. Without it the 32-bit half of a new prefix stays empty.
  cp /usr/i686-w64-mingw32/lib/zlib1.dll "$dir/sysroot/usr/lib/i386-linux-gnu/wine/i386-windows/"

  # Both loaders live in lib/wine, as copies: each finds its ntdll.so and Wine's data (wine.inf,
  # NLS tables) relative to the folder of its own executable, and starts a new process with the
  # file "wine" or "wine64" in that folder. For the i386 loader that folder is the one qemu is
  # given, and its own name there must not be "wine", which has to be the wrapper around qemu:
  # run as "wine" (qemu -0), it would otherwise start 32-bit children natively and fail.
  mkdir -p "$dir/lib/wine" "$dir/lib/x86_64-linux-gnu" "$dir/lib/i386-linux-gnu" "$dir/share" "$dir/bin"
  ln -sfn /usr/lib/x86_64-linux-gnu/wine "$dir/lib/x86_64-linux-gnu/wine"
  ln -sfn "$dir/sysroot/usr/lib/i386-linux-gnu/wine" "$dir/lib/i386-linux-gnu/wine"
  ln -sfn /usr/share/wine "$dir/share/wine"
  cp /usr/lib/wine/wine64 "$dir/lib/wine/wine64"
  cp "$dir/sysroot/usr/lib/wine/wine" "$dir/lib/wine/wine.i386"
  link_launchers "$dir"
  rm -rf "$dir/debs"   # unpacked: 140 MB that nothing reads again
  echo "$version" > "$dir/.ready"
  echo "setup-wine32: ready in $((SECONDS - started)) s"
}

case "${1:?usage: setup-wine32.sh --system | DIR}" in
  --system) system_setup ;;
  *) private_setup "$1" ;;
esac
