#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's archive. Safe to run again:
# it installs only what is missing and regenerates the Japanese locale only when it is absent.
set -euo pipefail

packages=(
  make cmake ninja-build pkg-config
  clang-format                           # the format test (tests/format)
  g++ clang libclang-rt-14-dev           # native build, sanitizers, libFuzzer
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix   # builds and tests (std::thread)
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32   # runtime of SETUP.exe (cmake/Packaging.cmake)
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  wine wine64                            # never wine32: 32-bit code cannot run on these machines
  xvfb x11-utils xdotool imagemagick
  locales fonts-ipafont-gothic
  fonts-wine                             # Wine's own symbols: title-bar buttons, not "0 1 r"
  python3-pefile                         # packaging checks read the executables (pe_check.py)
  osslsigncode                           # make dist signs and verifies Authenticode signatures
  openssl                                # release tests make a throwaway CA and signing certificate
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if dpkg -s wine32 >/dev/null 2>&1; then
  echo "bootstrap: wine32 is installed; it breaks the wine launcher here. Remove it: apt-get purge wine32" >&2
  exit 1
fi

# Japanese for the program (code page 932); US English for the tests that check the windows
# under code page 1252.
for loc in ja_JP en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    echo "bootstrap: generating ${loc}.UTF-8"
    $SUDO sed -i "s/^# *\(${loc}.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${loc}.UTF-8 UTF-8" /etc/locale.gen || echo "${loc}.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
done

# The i686 tests run under Wine with its 32-bit half emulated: qemu-user from backports, and a
# private, unpacked i386 Wine in the win32 build folder (see setup-wine32.sh), which the win32
# tests fetch themselves when they first run (cmake/WineFixtures.cmake), while other builds go on.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup-wine32.sh" --system
