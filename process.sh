#!/bin/bash
# process.sh IN.wav OUT.wav: plays IN through the real build/win32/KvMirelFx.wac under
# Wine, through the host harness, and writes the processed OUT. IN may be integer PCM
# of 8, 16, 24 or 32 bits, mono or stereo, at any rate. Prepares its own Wine prefix.
# OUT is written whole or not at all; bad input gives a message and a non-zero exit.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 2 ]; then
  echo "usage: ./process.sh IN.wav OUT.wav" >&2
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
if [ ! -f "$harness" ] || [ ! -f "$root/build/win32/KvMirelFx.wac" ]; then
  echo "process.sh: build/win32 is not built; run ./build.sh first" >&2
  exit 2
fi
abs_in=$(cd "$(dirname -- "$in")" && pwd)/$(basename -- "$in")
abs_out=$(cd "$out_dir" && pwd)/$(basename -- "$out")

# A prefix of its own, so that a test run in the shared one is left alone.
export KV_WINEPREFIX=${KV_PROCESS_WINEPREFIX:-$root/build/win32/wineprefix-process}
. "$root/tools/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start
# Wine sees the Unix root as drive Z:.
to_windows() { printf 'Z:%s' "${1//\//\\}"; }
wine "$harness" "$(to_windows "$abs_in")" "$(to_windows "$abs_out")"
