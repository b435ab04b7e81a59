#!/usr/bin/env bash
# The search benchmark's hook (scripts/wine-run.sh --hook): the generated tree as drive T: of the
# prefix $WINEPREFIX, then the benchmark.
#   link-tree.sh TREE COMMAND [ARGS...]
set -euo pipefail
ln -sfn "$1" "${WINEPREFIX:?run by wine-run.sh --hook}/dosdevices/t:"
shift
exec "$@"
