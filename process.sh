#!/bin/bash
# process.sh [--live] IN.wav OUT.wav: plays IN through the real build/win32/KvMirelFx.wac
# under Wine, through the host harness, and writes the processed OUT. IN may be integer
# PCM of 8, 16, 24 or 32 bits, mono or stereo, at any rate. Prepares its own Wine prefix.
# OUT is written whole or not at all; bad input gives a message and a non-zero exit.
#
# --live plays IN paced in real time, as a player does, with the editor shown and live:
# on the display in $DISPLAY when there is one (watch the meters, change settings; they
# are saved in build/win32/KvMirel.cfg and come back next time), otherwise on a virtual
# display, writing screenshots of the editor into build/win32/screenshots/live.
# KV_LIVE_XVFB=1 forces the virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
live=0
if [ "${1:-}" = "--live" ]; then
  live=1
  shift
fi
if [ $# -ne 2 ]; then
  echo "usage: ./process.sh [--live] IN.wav OUT.wav" >&2
  exit 2
fi
in=$1 out=$2
if [ ! -f "$in" ] || [ ! -r "$in" ]; then
  echo "process.sh: $in: no such readable file" >&2
  exit 2
fi
out_dir=$(dirname -- "$out")
if [ ! -d "$out_dir" ]; then
  echo "process.sh: $out_dir: no such folder" >&2
  exit 2
fi
harness=$root/build/win32/kvharness.exe
if [ $live = 1 ]; then
  harness=$root/build/win32/kveditor.exe
fi
if [ ! -f "$harness" ] || [ ! -f "$root/build/win32/KvMirelFx.wac" ]; then
  echo "process.sh: build/win32 is not built; run ./build.sh first" >&2
  exit 2
fi
abs_in=$(cd "$(dirname -- "$in")" && pwd)/$(basename -- "$in")
abs_out=$(cd "$out_dir" && pwd)/$(basename -- "$out")

# A prefix of its own, so that a test run in the shared one is left alone.
export KV_WINEPREFIX=${KV_PROCESS_WINEPREFIX:-$root/build/win32/wineprefix-process}
user_display=${DISPLAY:-}
. "$root/tools/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start
# Wine sees the Unix root as drive Z:.
to_windows() { printf 'Z:%s' "${1//\//\\}"; }
if [ $live = 0 ]; then
  wine "$harness" "$(to_windows "$abs_in")" "$(to_windows "$abs_out")"
elif [ -n "$user_display" ] && [ -z "${KV_LIVE_XVFB:-}" ]; then
  # Wine's own desktop processes (the tray among them) move to the user's display too.
  export DISPLAY=$user_display
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  wine "$harness" --live "$(to_windows "$abs_in")" "$(to_windows "$abs_out")"
else
  shots=$root/build/win32/screenshots/live
  mkdir -p "$shots"
  wine "$harness" --shots "$(to_windows "$shots")" --live "$(to_windows "$abs_in")" "$(to_windows "$abs_out")"
  echo "screenshots in $shots"
fi
