#!/bin/sh
# Runs a cross-built executable under Wine. test.sh prepares the prefix, Xvfb and a warm
# wineserver before ctest; this wrapper only fills in what a direct call may lack.
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=$here/../build/win32/wineprefix}"
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
mkdir -p "$WINEPREFIX"
exec wine "$@"
