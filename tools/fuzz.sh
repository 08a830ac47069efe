#!/bin/bash
# fuzz.sh [SECONDS]: builds the configuration file fuzz target with clang and libFuzzer
# (ASan+UBSan) into build/fuzz and runs it for a bounded time (default 60 s) on a copy
# of the seed corpus in tests/fuzz/corpus. Exits non-zero on a finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=$root/build/fuzz
mkdir -p "$out"
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -I"$root")
clang++ "${flags[@]}" -o "$out/fuzz_config_file" \
  "$root/tests/fuzz/fuzz_config_file.cpp" "$root/settings/settings_store.cpp" \
  "$root/settings/file_commit_native.cpp" "$root/engine/param_set.cpp"

# The working corpus grows in the build tree; the seeds in the repo stay as they are.
rm -rf "$out/corpus" "$out/artifacts"
mkdir -p "$out/corpus" "$out/artifacts"
cp "$root"/tests/fuzz/corpus/* "$out/corpus/"
scratch=$(mktemp -d -p "$([ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo /tmp)")
trap 'rm -rf "$scratch"' EXIT
KV_FUZZ_TMP=$scratch "$out/fuzz_config_file" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=12000 -artifact_prefix="$out/artifacts/" "$out/corpus"
