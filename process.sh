#!/bin/bash
# process.sh [--live] IN.wav OUT.wav: plays IN through the real build/win32/KvMirelFx.wac
# under Wine, through the host harness, and writes the processed OUT. IN may be integer
# PCM of 8, 16, 24 or 32 bits, mono or stereo, at any rate. Prepares its own Wine prefix.
# OUT is written whole or not at all; bad input gives a message and a non-zero exit.
# IN and OUT must be two different files, and each name must reach Wine as itself:
# names that Windows would read as another file (a case variant of an existing file, a
# trailing dot or space, a device name, characters Windows does not allow) are refused.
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
abs_in=$(cd "$(dirname -- "$in")" && pwd -P)/$(basename -- "$in")
abs_out=$(cd "$out_dir" && pwd -P)/$(basename -- "$out")
out_name=$(basename -- "$out")

refuse() {
  echo "process.sh: $1" >&2
  exit 2
}

# fits_windows PATH: every component of PATH is a name Windows reads as that same name.
fits_windows() {
  local path=$1 part upper
  if command -v iconv >/dev/null && ! printf '%s' "$path" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    refuse "$path: not a UTF-8 name"
  fi
  case $path in
    *[\\:\*\?\"\<\>\|]* | *[[:cntrl:]]*)
      refuse "$path: a name Windows cannot hold (\\ : * ? \" < > | or a control character)" ;;
  esac
  local IFS=/
  for part in $path; do
    [ -z "$part" ] && continue
    case $part in
      *. | *' ') refuse "$path: Windows drops the trailing dot or space of \"$part\"" ;;
    esac
    upper=${part%%.*}
    upper=${upper^^}
    case $upper in
      CON | PRN | AUX | NUL | COM[1-9] | LPT[1-9] | CONIN\$ | CONOUT\$)
        refuse "$path: \"$part\" is a device under Windows" ;;
    esac
  done
}
fits_windows "$abs_in"
fits_windows "$abs_out"
if [ "$abs_in" -ef "$abs_out" ]; then
  refuse "$in and $out are the same file; the output would replace the input"
fi
# Wine finds names without regard to case when there is no exact match: an OUT that
# differs from an existing file only in case would replace that file.
if [ ! -e "$abs_out" ]; then
  lower=${out_name,,}
  for existing in "$out_dir"/* "$out_dir"/.*; do
    name=${existing##*/}
    if [ "$name" != "$out_name" ] && [ "${name,,}" = "$lower" ] && [ -e "$existing" ]; then
      refuse "$out: differs only in case from the existing $existing, which Wine would replace"
    fi
  done
fi

# The live editor harness still takes narrow names (Wine maps what the code page
# cannot hold to look-alikes) and writes OUT.partial before OUT: refuse what it would
# misread or overwrite.
if [ $live = 1 ]; then
  for path in "$abs_in" "$abs_out"; do
    if printf '%s' "$path" | LC_ALL=C grep -q '[^ -~]'; then
      refuse "$path: --live takes ASCII names only"
    fi
  done
  if [ -e "$abs_out.partial" ]; then
    refuse "$abs_out.partial exists; --live would replace it"
  fi
fi

harness=$root/build/win32/kvharness.exe
if [ $live = 1 ]; then
  harness=$root/build/win32/kveditor.exe
fi
if [ ! -f "$harness" ] || [ ! -f "$root/build/win32/KvMirelFx.wac" ]; then
  echo "process.sh: build/win32 is not built; run ./build.sh first" >&2
  exit 2
fi

# A prefix of its own, so that a test run in the shared one is left alone.
export KV_WINEPREFIX=${KV_PROCESS_WINEPREFIX:-$root/build/win32/wineprefix-process}
user_display=${DISPLAY:-}
. "$root/tools/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start
# Wine sees the Unix root as drive Z:.
to_windows() { printf 'Z:%s' "${1//\//\\}"; }
# Names reach Wine as UTF-8 whatever the caller's locale.
export LC_ALL=C.UTF-8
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
