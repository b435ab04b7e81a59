#!/usr/bin/env bash
# Start-up benchmark under Wine and Xvfb: SETUP.exe against the smallest program that shows one
# window, and against the same program with SETUP's packaging (manifest, version resource), in
# one run. The Wine prefix holds a stored game folder, so SETUP shows its main window directly.
#   run-bench.sh WINE_RUN PREFIX STARTUP_BENCH_EXE ONE_WINDOW_EXE SETUP_EXE ONE_WINDOW_PACKAGED_EXE
# The target bench_startup of the win64 build passes these; ROUNDS (default 30) sets the rounds.
# SETUP_BEFORE=<an earlier SETUP.exe> measures that one too, as SETUP-before.exe, in the same run.
set -euo pipefail
wine_run="$1" prefix="$2" bench="$3" baseline="$4" setup="$5" packaged="$6"
rounds="${ROUNDS:-30}"

"$(dirname "$wine_run")/wineprefix.sh" make "$(dirname "$prefix")/wineprefix-template"
"$wine_run" --prefix="$prefix" reg add 'HKCU\Software\ROKEM\KLDN' /v GameDir /t REG_SZ \
  /d 'C:\KLDN\' /f >/dev/null
mkdir -p "$prefix/drive_c/KLDN"
touch "$prefix/drive_c/KLDN/KLDN.EXE" "$prefix/drive_c/KLDN/mg_data.mbl"

windows_path() { local p; p="$(realpath "$1")"; echo "Z:${p//\//\\}"; }
before=()
if [[ -n "${SETUP_BEFORE:-}" ]]; then
  cp "$SETUP_BEFORE" "$prefix/SETUP-before.exe"
  before=("$(windows_path "$prefix/SETUP-before.exe")" "『カルドネア』アップデーター")
fi
"$wine_run" --prefix="$prefix" "$bench" "$rounds" \
  "$(windows_path "$baseline")" "One window" \
  "$(windows_path "$setup")" "『カルドネア』アップデーター" \
  "$(windows_path "$packaged")" "One window" "${before[@]}"
