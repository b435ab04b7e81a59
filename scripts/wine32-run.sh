#!/usr/bin/env bash
# Runs a Windows program, 32-bit or 64-bit, under Wine with its 32-bit half emulated by qemu
# (setup-wine32.sh), otherwise as wine-run.sh does, with the same options. The i686 build's test
# emulator:
#   wine32-run.sh [--prefix=DIR] [wine-run.sh options] PROGRAM [ARGS...]
# The private Wine lives in $SETUP_WINE32_DIR, by default in the folder "wine32" beside the prefix;
# it is set up on first use (and again after an upgrade of the host's Wine).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
prefix="${SETUP_WINEPREFIX:-$PWD/wineprefix}"
[[ "${1:-}" == --prefix=* ]] && prefix="${1#--prefix=}"
wine32="${SETUP_WINE32_DIR:-$(dirname "$prefix")/wine32}"

"$here/setup-wine32.sh" "$wine32" >&2
export PATH="$wine32/bin:$PATH"
exec "$here/wine-run.sh" "$@"
