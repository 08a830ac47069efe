#!/bin/bash
# Sets up a Debian 12 machine (idempotent), builds build/native and build/win32
# (where KvMirelFx.wac lands) and, given IN.wav OUT.wav, plays IN through the real
# library under Wine into OUT.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
mkdir -p build
./tools/build-tree.sh native
./tools/build-tree.sh win32
if [ $# -ge 2 ] && [ -x ./process.sh ]; then
  ./process.sh "$1" "$2"
fi
