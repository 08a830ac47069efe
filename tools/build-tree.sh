#!/bin/bash
# build-tree.sh NAME: configures (once) and builds one tree under build/NAME.
#   native  g++, portable code and its tests, benchmarks
#   asan    g++ with AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan    g++ with ThreadSanitizer
#   win32   MinGW-w64 i686: KvMirelFx.wac and the tests that run under Wine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=$1
dir=$root/build/$name
mkdir -p "$root/build"
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
case $name in
  native) ;;
  asan) args+=(-DKV_SANITIZE=address -DKV_BENCH=OFF) ;;
  tsan) args+=(-DKV_SANITIZE=thread -DKV_BENCH=OFF) ;;
  win32) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release) ;;
  *) echo "unknown tree: $name" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" "${args[@]}" >"$root/build/$name.configure.log" 2>&1 ||
    { cat "$root/build/$name.configure.log" >&2; exit 1; }
fi
shift
cmake --build "$dir" -j"$(nproc)" "$@"
