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
# Each tool's start-up is taken off by also timing a 1-second file. Each timing is the
# best of RUNS runs (default 3). Prints one table of seconds, real-time factors and the
# ratio to the ffmpeg chain. Needs ffmpeg, sox and cmt (apt-get install ffmpeg sox cmt)
# and a built build/win32 (./build.sh). A benchmark for people, not part of ./test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
runs=${2:-3}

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

# best SECONDS of $runs runs of "$@"
best() {
  local best_t= t0 t1 t
  for _ in $(seq "$runs"); do
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best_t" ] || [ "$(echo "$t < $best_t" | bc -l)" = 1 ]; then best_t=$t; fi
  done
  echo "$best_t"
}

declare -A net
printf '%-8s %10s %10s %10s %12s %10s\n' chain "long (s)" "start (s)" "net (s)" "x real time" "vs ffmpeg"
rows=()
for chain in plugin ffmpeg sox; do
  long=$(best "run_$chain" "$work/long.wav" "$work/out-$chain.wav")
  short=$(best "run_$chain" "$work/short.wav" "$work/out-short-$chain.wav")
  n=$(echo "$long - $short" | bc -l)
  net[$chain]=$n
  rows+=("$chain $long $short $n")
done
for row in "${rows[@]}"; do
  read -r chain long short n <<<"$row"
  rt=$(echo "$seconds / $n" | bc -l)
  ratio=$(echo "${net[ffmpeg]} / $n" | bc -l)
  printf '%-8s %10.2f %10.2f %10.2f %12.1f %10.2f\n' "$chain" "$long" "$short" "$n" "$rt" "$ratio"
done
echo "($seconds s of 44.1 kHz 16-bit stereo; best of $runs runs; net = long - 1-second run; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
