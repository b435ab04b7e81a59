# shellcheck shell=bash
# The environment of every Wine runner here; sourced, not run:
#   . wine-env.sh PREFIX [LOCALE]
# Wine quiet, no Mono or Gecko install prompts, and the Japanese locale (ANSI code page 932) unless
# LOCALE names another (en_US.UTF-8 gives code page 1252).
export WINEPREFIX="$1"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LANG="${2:-ja_JP.UTF-8}" LC_ALL="${2:-ja_JP.UTF-8}"
