#!/usr/bin/env bash
# Test emulator of the Windows presets: runs a Windows program under Wine with
# a prefix inside the build folder (QX_WINEPREFIX, else ./wineprefix above the
# program's folder), no debug output and no Mono/Gecko installers.
#
# A 64-bit program is started by the 64-bit loader itself. Through the generic
# `wine` command it would be started by the 32-bit loader, which hands it on
# through a shell launcher: two more processes per run, a kill that reaches
# only the launcher, and, on a loaded machine, a launch that can fail before
# the program runs ("ShellExecuteEx failed: Internal error.").
set -u
if [ -z "${WINEPREFIX:-}" ]; then
  if [ -n "${QX_WINEPREFIX:-}" ]; then
    export WINEPREFIX=$QX_WINEPREFIX
  else
    d=$(cd "$(dirname "$1")" && pwd)
    while [ "$d" != "/" ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
    export WINEPREFIX="$d/wineprefix"
  fi
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The machine field of a PE file's header ("8664" for x86-64), else nothing.
pe_machine() {
  local at
  at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
  [ -n "$at" ] && od -An -tx2 -j$((at + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

loader=wine
if [ -f "$1" ] && [ "$(pe_machine "$1")" = "8664" ]; then
  for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then loader=$candidate; break; fi
  done
fi
exec "$loader" "$@"
