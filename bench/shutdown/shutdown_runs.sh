#!/bin/bash
# The program's shutdown, run after run: the launcher headless under a script
# that waits for the safety notice, lets a random part of a second pass (so the
# close meets the plug-in's once-a-second heartbeat at every phase) and quits.
# Per run: the journal's time from the close of the window (event close) to the
# engine's return (event shutdown), and the whole run's wall time. Prints the
# distribution of the shutdown times; exit status 1 when a run took 300 ms or
# more.
#   bench/shutdown/shutdown_runs.sh BUILD_DIR [RUNS] [DATA_DIR]
# BUILD_DIR holds device/ with Varnoth (the opt or release build); DATA_DIR is
# the data set (default: the device's town; e.g.
# build/opt/journeys/data/shatin for Sha Tin).
set -eu
build=$(cd "$1" && pwd)
runs=${2:-50}
program=$build/device
data=${3:-$program/NaviData}
data=$(cd "$data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/../../scripts/device_copy.sh"
dev=$work/device
device_copy "$program" "$data" "$dev"

for run in $(seq 1 "$runs"); do
  out=$work/run-$run
  rt=$(mktemp -d "$work/rt-XXXXXX")
  printf 'expect page W 30000\nwait %d\nquit\n' $((RANDOM % 1000)) >"$work/run.script"
  t0=$(date +%s%N)
  env -u DISPLAY -u WAYLAND_DISPLAY NAVI_RUNTIME_DIR="$rt" NAVI_AUDIO=wav NAVI_AUDIO_WAV_DIR="$out/audio" \
    "$dev/Varnoth" --device "$dev" --script "$work/run.script" --out "$out" --timeout 120 >"$out.log" 2>&1 ||
    { echo "run $run failed (status $?), see the last lines of its log:" >&2; tail -5 "$out.log" >&2; exit 1; }
  t1=$(date +%s%N)
  rm -rf "$rt"
  close=$(grep -m1 '"kind":"close"' "$out/journal.jsonl" | sed 's/.*"t":\([0-9]*\).*/\1/')
  end=$(grep -m1 '"kind":"shutdown"' "$out/journal.jsonl" | sed 's/.*"t":\([0-9]*\).*/\1/')
  if [ -z "$close" ] || [ -z "$end" ]; then
    echo "run $run: the journal has no close or shutdown event" >&2
    exit 1
  fi
  echo "$run $((end - close)) $(((t1 - t0) / 1000000))"
  rm -rf "$out" "$out.log"
done | tee "$work/rows" >&2

echo
status=0
awk '{ print $2 }' "$work/rows" | sort -n | awk -v runs="$runs" '
  { v[NR] = $1; if ($1 >= 300) over++ }
  $1 < 10 { b[1]++ } $1 >= 10 && $1 < 50 { b[2]++ } $1 >= 50 && $1 < 100 { b[3]++ }
  $1 >= 100 && $1 < 300 { b[4]++ } $1 >= 300 && $1 < 1000 { b[5]++ } $1 >= 1000 { b[6]++ }
  END {
    printf "shutdown (close to engine return), %d runs: least %d ms, median %d ms, p90 %d ms, most %d ms; %d at 300 ms or more\n",
      NR, v[1], v[int((NR + 1) / 2)], v[int(0.9 * (NR - 1)) + 1], v[NR], over
    split("< 10 ms,10-50 ms,50-100 ms,100-300 ms,300-1000 ms,>= 1 s", name, ",")
    for (i = 1; i <= 6; i++) printf "  %-12s %d\n", name[i], b[i]
    exit over > 0
  }' || status=$?
echo "whole run wall (ms), least / median / most: $(awk '{ print $3 }' "$work/rows" | sort -n |
  awk '{ v[NR] = $1 } END { printf "%d / %d / %d", v[1], v[int((NR + 1) / 2)], v[NR] }')"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
