#!/bin/bash
# Builds and runs every test: the native tree, the same tests under ASan+UBSan, the
# concurrency tests under ThreadSanitizer, a bounded fuzz run of the configuration
# file reader, and the cross-built tests under Wine.
# Each run keeps its logs in a folder of its own, build/test-logs/<date>-<time>-<pid>, and
# names every failing test before the last line, which is "N passed, N failed" for all
# of them; exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")"
root=$PWD
./tools/setup.sh || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }
mkdir -p build

passed=0 failed=0 skipped=0
failing=()
log=build/test-logs/$(date +%Y%m%d-%H%M%S)-$$
mkdir -p "$log"
echo "logs: $log"

# count TREE LOGFILE: adds the ctest summary of one run to the totals.
count() {
  local tree=$1 file=$2 total fails skips
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$file" | tail -1)
  fails=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$file" | tail -1)
  skips=$(grep -c '\*\*\*Skipped\| Skipped ' "$file" || true)
  if [ -z "$total" ]; then
    echo "[$tree] no test summary (see $file)"
    failed=$((failed + 1))
    failing+=("[$tree] no test summary")
    return
  fi
  # ctest lists them as "  12 - Suite.Name (Failed)" after "The following tests FAILED:".
  local name
  while IFS= read -r name; do
    failing+=("[$tree] $name")
  done < <(sed -n '/The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$file")
  passed=$((passed + total - fails - skips))
  failed=$((failed + fails))
  skipped=$((skipped + skips))
  echo "[$tree] $((total - fails - skips)) passed, $fails failed, $skips skipped"
}

# run TREE [ctest args...]: builds the tree and runs its tests.
run() {
  local tree=$1; shift
  if ! ./tools/build-tree.sh "$tree" >"$log/$tree.build.log" 2>&1; then
    echo "[$tree] build failed:"; tail -30 "$log/$tree.build.log"
    failed=$((failed + 1))
    failing+=("[$tree] the build (see $log/$tree.build.log)")
    return
  fi
  ctest --test-dir "build/$tree" --output-on-failure --timeout 120 -j"$(nproc)" "$@" \
    >"$log/$tree.ctest.log" 2>&1
  grep -E '\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Failed  ' "$log/$tree.ctest.log" | head -40
  count "$tree" "$log/$tree.ctest.log"
}

run native
run asan
run tsan -R 'Concurrency'

# The configuration file reader under libFuzzer (ASan+UBSan) for a bounded time: one
# entry, passed when it ends without a finding.
if ./tools/fuzz.sh 60 >"$log/fuzz.log" 2>&1; then
  passed=$((passed + 1))
  echo "[fuzz] passed: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log/fuzz.log" | tail -1)"
else
  failed=$((failed + 1))
  failing+=("[fuzz] the configuration file reader (see $log/fuzz.log)")
  echo "[fuzz] failed (see $log/fuzz.log):"; tail -30 "$log/fuzz.log"
fi

# The cross-built tests run under Wine, with a display for those that open windows.
. tools/wine-env.sh
wine_env_start
run win32
wine_env_stop

if [ "${#failing[@]}" -gt 0 ]; then
  echo "failing (logs in $log):"
  printf '  %s\n' "${failing[@]}"
fi
# The skipped tests are counted on the line before, so the last line keeps its form.
if [ "$skipped" -gt 0 ]; then
  echo "$skipped skipped"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
