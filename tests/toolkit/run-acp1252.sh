#!/usr/bin/env bash
# Runs a Windows test program under Wine with the ANSI code page 1252 instead of 932, to show that
# the windows' Japanese texts do not depend on the code page:
#   run-acp1252.sh WINE_RUN PREFIX PROGRAM [ARGS...]
# WINE_RUN (scripts/wine-run.sh) makes the prefix if needed; it always starts Japanese, so the
# program itself is started here.
set -euo pipefail
wine_run="$1" prefix="$2"
shift 2
"$wine_run" --prefix="$prefix" cmd /c exit 0 >/dev/null
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 SETUP_EXPECT_ACP=1252
exec wine "$@"
