#!/usr/bin/env bash
# The attack test's hook (scripts/wine-run.sh --hook): Unix symbolic links in the Wine prefix
# $WINEPREFIX, which open as their targets under Wine; Wine 8 makes none itself (CreateSymbolicLink
# reports success and makes nothing, a reparse point is refused). Made afresh for every run, then
# the test command runs with SETUP_ATTACK_LINKS naming the folder, which goes again afterwards:
#   C:\engine-attack\linked\mg_gra3.mbl -> C:\engine-attack\outside\precious
#   C:\engine-attack\swap\Parent        -> C:\engine-attack\elsewhere
# A link moved by Wine moves what it points to, so the test moves the folder swap instead.
#   with-attack-links.sh COMMAND [ARGS...]
set -euo pipefail
prefix="${WINEPREFIX:?run by wine-run.sh --hook}"
dir="$prefix/drive_c/engine-attack"

rm -rf "$dir"
mkdir -p "$dir/linked" "$dir/outside" "$dir/swap" "$dir/elsewhere"
ln -s "$dir/outside/precious" "$dir/linked/mg_gra3.mbl"
ln -s "$dir/elsewhere" "$dir/swap/Parent"

status=0
SETUP_ATTACK_LINKS='C:\engine-attack' "$@" || status=$?
rm -rf "$dir"  # never follows the links
exit "$status"
