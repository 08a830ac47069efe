#!/bin/bash
# Sets up a Debian 12 machine (idempotent), builds build/native and build/win32
# (where KvMirelFx.wac lands), then plays audio through the real library under Wine:
#   ./build.sh              a generated sample, build/sample/sample-in.wav -> sample-out.wav
#   ./build.sh IN.wav OUT.wav   the given file
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
mkdir -p build
./tools/build-tree.sh native
./tools/build-tree.sh win32
if [ $# -ge 2 ]; then
  ./process.sh "$1" "$2"
else
  mkdir -p build/sample
  python3 tools/make-sample-wav.py build/sample/sample-in.wav
  ./process.sh build/sample/sample-in.wav build/sample/sample-out.wav
fi
