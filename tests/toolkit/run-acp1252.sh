#!/usr/bin/env bash
# Runs a Windows test program under Wine with the ANSI code page 1252 instead of 932, to show that
# the windows' Japanese texts do not depend on the code page:
#   run-acp1252.sh WINE_RUN PREFIX PROGRAM [ARGS...]
set -euo pipefail
wine_run="$1" prefix="$2"
shift 2
export SETUP_EXPECT_ACP=1252
exec "$wine_run" --prefix="$prefix" --locale=en_US.UTF-8 "$@"
