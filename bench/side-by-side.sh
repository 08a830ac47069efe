#!/bin/bash
# side-by-side.sh [SECONDS] [RUNS]: the shipped plug-in against two tools a user could
# pick instead, on one generated file (default 600 s of 44.1 kHz 16-bit stereo).
#
#   plug-in  ./process.sh: build/win32/KvMirelFx.wac under Wine through the host
#            harness, default settings (four equaliser bands, crossover with bass
#            compressor and saturator, limiter, Freeverb room, stereo imaging)
#   ffmpeg   four equalizer bands, acompressor, alimiter, Freeverb (the Debian cmt
#            LADSPA plug-ins' freeverb3), stereotools
#   sox      four equalizer bands, compand, reverb (sox's own Freeverb-based room),
#            gain -l (limiter)
#
# Each tool's start-up is taken off by also timing a 1-second file. The machine's speed
# may drift while the script runs, so the chains take turns: each of RUNS rounds (default
# 3) plays the long and the short file through the plug-in, then ffmpeg, then sox, and a
# ratio to the ffmpeg chain is taken within each round, where the three met the same
# machine. Prints one table of the median seconds, the real-time factor of the median net
# time, and the median and the range of the rounds' ratios. Needs ffmpeg, sox and cmt
# (apt-get install ffmpeg sox cmt) and a built build/win32 (./build.sh). A benchmark for
# people, not part of ./test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
runs=${2:-3}
case $runs in
  '' | *[!0-9]* | 0) echo "side-by-side.sh: RUNS must be a whole number of at least 1" >&2; exit 2 ;;
esac

for tool in ffmpeg sox python3; do
  command -v "$tool" >/dev/null || { echo "side-by-side.sh: $tool is missing (apt-get install ffmpeg sox cmt)" >&2; exit 2; }
done
[ -f /usr/lib/ladspa/cmt.so ] || { echo "side-by-side.sh: the cmt LADSPA plug-ins are missing (apt-get install cmt)" >&2; exit 2; }
[ -f "$root/build/win32/KvMirelFx.wac" ] || { echo "side-by-side.sh: build/win32 is not built; run ./build.sh" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make-bench-wav.py" "$work/long.wav" "$seconds"
python3 "$root/bench/make-bench-wav.py" "$work/short.wav" 1

ffmpeg_chain="equalizer=f=20:t=q:w=12:g=-30,equalizer=f=250:t=q:w=0.3:g=2,\
equalizer=f=1500:t=q:w=0.3:g=-2,equalizer=f=20000:t=q:w=0.8:g=-13.8,\
acompressor=threshold=0.1:ratio=4:attack=10:release=100,\
alimiter=limit=0.9:attack=5:release=50,\
ladspa=f=cmt:p=freeverb3:c=c0=0|c1=0.47|c2=0.73|c3=0.07|c4=0.93|c5=1,\
stereotools=mlev=1:slev=1.75"

run_plugin() { "$root/process.sh" "$1" "$2" >/dev/null 2>&1; }
run_ffmpeg() { ffmpeg -nostdin -v error -y -i "$1" -af "$ffmpeg_chain" -c:a pcm_s16le "$2"; }
run_sox() {
  sox -q -V1 "$1" -b 16 "$2" equalizer 20 12q -30 equalizer 250 0.3q 2 equalizer 1500 0.3q -2 \
    equalizer 20000 0.8q -13.8 compand 0.01,0.1 6:-60,-60,-20,-20,0,-12 -3 reverb 47 73 100 100 0 0 gain -l -1
}

# Seconds "$@" takes.
timed() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

chains=(plugin ffmpeg sox)
declare -A longs shorts
for _ in $(seq "$runs"); do
  for chain in "${chains[@]}"; do
    longs[$chain]+="$(timed "run_$chain" "$work/long.wav" "$work/out-$chain.wav") "
    shorts[$chain]+="$(timed "run_$chain" "$work/short.wav" "$work/out-short-$chain.wav") "
  done
done

# The table, from one line per chain: name, then the long and the short times of each
# round in order.
for chain in "${chains[@]}"; do
  echo "$chain ${longs[$chain]}| ${shorts[$chain]}"
done | python3 -c '
import statistics, sys
seconds = float(sys.argv[1])
rows = {}
for line in sys.stdin:
    name, rest = line.split(None, 1)
    long_part, short_part = rest.split("|")
    longs = [float(x) for x in long_part.split()]
    shorts = [float(x) for x in short_part.split()]
    rows[name] = (longs, shorts, [l - s for l, s in zip(longs, shorts)])
ffmpeg_net = rows["ffmpeg"][2]
print("%-8s %10s %10s %10s %12s %10s %14s" % ("chain", "long (s)", "start (s)", "net (s)", "x real time",
      "vs ffmpeg", "rounds"))
for name, (longs, shorts, nets) in rows.items():
    net = statistics.median(nets)
    ratios = [f / n for f, n in zip(ffmpeg_net, nets)]
    spread = "%.2f to %.2f" % (min(ratios), max(ratios))
    print("%-8s %10.2f %10.2f %10.2f %12.1f %10.2f %14s" % (name, statistics.median(longs),
          statistics.median(shorts), net, seconds / net, statistics.median(ratios), spread))
' "$seconds"
echo "($seconds s of 44.1 kHz 16-bit stereo; medians of $runs interleaved rounds, vs ffmpeg the median of" \
  "the rounds' ratios, rounds their range; net = long - 1-second run; $(nproc) cores, load" \
  "$(cut -d' ' -f1-3 /proc/loadavg))"
