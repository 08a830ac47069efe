#!/bin/bash
# test_process_refusals.sh PROCESS_SH: process.sh must refuse, before Wine starts, every
# IN/OUT pair that would reach a file other than the one named: IN and OUT one file
# (however spelt), and names Windows reads as another name. Each refusal exits 2 with
# its message and leaves the folder exactly as it was.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'RIFF-not-really-a-wav' >a.wav
printf 'keep' >l_out.wav
printf 'keep' >p.wav.partial
printf 'odd' >"$(printf 'in\xc5\x82.wav')"
printf 'odd' >"$(printf 'in?.wav')"
mkdir sub d.
ln -s a.wav link.wav
ln a.wav hard.wav

failures=0
snapshot() { find . -printf '%p %s %y\n' | sort; md5sum a.wav l_out.wav; }
before=$(snapshot)

# expect [--live] IN OUT MESSAGE
expect() {
  local out rc mode=()
  if [ "$1" = --live ]; then
    mode=(--live)
    shift
  fi
  out=$("$script" "${mode[@]}" "$1" "$2" 2>&1)
  rc=$?
  if [ "$rc" -ne 2 ] || [[ $out != *"$3"* ]]; then
    echo "FAIL: process.sh '$1' '$2': exit $rc, said: $out (wanted: $3)"
    failures=$((failures + 1))
  fi
  if [ "$(snapshot)" != "$before" ]; then
    echo "FAIL: process.sh '$1' '$2' changed the folder"
    failures=$((failures + 1))
  fi
}

same="the same file"
expect a.wav a.wav "$same"
expect a.wav ./sub/../a.wav "$same"
expect a.wav "$work/a.wav" "$same"
expect a.wav link.wav "$same"
expect a.wav hard.wav "$same"
expect link.wav a.wav "$same"
case_note="differs only in case"
expect a.wav A.WAV "$case_note"
expect a.wav L_OUT.wav "$case_note"
expect a.wav sub/../L_Out.wav "$case_note"
trailing="drops the trailing dot or space"
expect a.wav x. "$trailing"
expect a.wav 'x ' "$trailing"
expect a.wav d./o.wav "$trailing"
device="is a device under Windows"
for name in con.wav NUL aux com1.wav LPT9.txt prn conin\$; do
  expect a.wav "$name" "$device"
done
chars="a name Windows cannot hold"
for name in 'a?b.wav' 'a*b.wav' 'a:b.wav' 'a\b.wav' 'a"b.wav' 'a<b.wav' 'a>b.wav' 'a|b.wav' "$(printf 'a\tb.wav')"; do
  expect a.wav "$name" "$chars"
done
expect 'in?.wav' o.wav "$chars"
expect a.wav "$(printf 'o\xff.wav')" "not a UTF-8 name"
# The live editor harness takes narrow names and writes OUT.partial.
expect --live a.wav "$(printf 'o\xc5\x82.wav')" "ASCII names only"
expect --live "$(printf 'in\xc5\x82.wav')" o.wav "ASCII names only"
expect --live a.wav p.wav "p.wav.partial exists"
expect --live a.wav a.wav "$same"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all refusals as expected"
