#!/bin/sh
# CPU time per idle second of the running program, with the map page A1 on
# top and nothing changing, beside its peer: the same program's headless run
# with the map page closed (a new unit's start, the safety notice on top).
#
# Two private copies of the device tree are made, each with its own runtime
# folder: on the first the safety notice is ticked "do not show again" and
# accepted once by a script (and the data-update box of that first start
# closed), so that its starts open A1 at once; the second stays a new unit.
# Then, in RUNS rounds (default 5; the two programs alternate which goes
# first), each is started headless under a script (below), left SETTLE seconds
# (default 10) to finish its start-up and draw, and its CPU time (user +
# system, every thread, from /proc) is read over the next MEASURE seconds
# (default 20). The script prints each round, the medians as per cent of one
# core, and their ratio. DISPLAY_MODE=sdl measures the SDL window instead of
# headless runs (a display server must answer, e.g. Xvfb).
#
#   bench/idle/idle_cpu.sh [DEVICE] [DATA]
#
# DEVICE defaults to the optimised build's device tree (build/opt/device),
# DATA to the journeys' compiled Sha Tin (build/opt/journeys/data/shatin),
# else the device's own data set.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
device=${1:-$here/build/opt/device}
data=${2:-$here/build/opt/journeys/data/shatin}
[ -f "$data/NAVIMAP.QVD" ] || data=$device/NaviData
runs=${RUNS:-5}
settle=${SETTLE:-10}
measure=${MEASURE:-20}
mode=${DISPLAY_MODE:-headless}
[ -x "$device/Varnoth" ] || { echo "no Varnoth in $device" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)

. "$here/scripts/device_copy.sh"
make_device() {
  mkdir -p "$1/rt"
  chmod 700 "$1/rt"
  device_copy "$device" "$data" "$1/dev"
}
run_env() {
  d=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u NAVI_DISPLAY -u NAVI_DEVICE_ROOT NAVI_RUNTIME_DIR="$d/rt" NAVI_AUDIO=wav \
    NAVI_AUDIO_WAV_DIR="$d/audio" ${DISPLAY:+DISPLAY=$DISPLAY} "$@"
}

make_device "$work/map"
make_device "$work/peer"
cat > "$work/accept.script" <<'SCRIPT'
expect page W 30000
tap @cbNoPrompt
wait 500
tap @btnAccept
expect page D2 5000
tap 216 183
expect page A1 5000
quit
SCRIPT
run_env "$work/map" "$work/map/dev/Varnoth" --device "$work/map/dev" --display headless \
  --script "$work/accept.script" --out "$work/accept" >"$work/accept.log" 2>&1 ||
  { echo "the map device's first start failed; see:" >&2; tail -5 "$work/accept.log" >&2; exit 1; }

# The measured runs are scripted alike: the map device's start opens A1 at
# once (the data-update box came only at its first start); the peer's start
# leaves the safety notice on top. Then both wait.
span=$((settle + measure + 5))
cat > "$work/map.script" <<SCRIPT
expect page A1 30000
wait $((span * 1000))
quit
SCRIPT
cat > "$work/peer.script" <<SCRIPT
expect page W 30000
wait $((span * 1000))
quit
SCRIPT

# One run: prints the CPU per cent of one core over the measured span.
one() {
  dir=$work/$1
  rm -rf "$dir/out"
  # env replaces itself with the program, so $! is the program's process.
  env -u DISPLAY -u WAYLAND_DISPLAY -u NAVI_DISPLAY -u NAVI_DEVICE_ROOT NAVI_RUNTIME_DIR="$dir/rt" NAVI_AUDIO=wav \
    NAVI_AUDIO_WAV_DIR="$dir/audio" ${DISPLAY:+DISPLAY=$DISPLAY} "$dir/dev/Varnoth" --device "$dir/dev" \
    --display "$mode" --script "$work/$1.script" --out "$dir/out" >"$dir/run.log" 2>&1 &
  pid=$!
  sleep "$settle"
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$measure"
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  wait "$pid" || { echo "the $1 run failed; see:" >&2; tail -5 "$dir/run.log" >&2; exit 1; }
  awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$measure" 'BEGIN { printf "%.2f\n", 100 * d / hz / s }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/map.txt"
: >"$work/peer.txt"
i=1
while [ "$i" -le "$runs" ]; do
  if [ $((i % 2)) -eq 1 ]; then a=$(one map); b=$(one peer); else b=$(one peer); a=$(one map); fi
  echo "$a" >>"$work/map.txt"
  echo "$b" >>"$work/peer.txt"
  echo "round $i: map page A1 $a %, peer (map page closed) $b % of a core"
  i=$((i + 1))
done
ma=$(median <"$work/map.txt")
pe=$(median <"$work/peer.txt")
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "median CPU per idle second ($mode): map page A1 $ma %, peer $pe % of one core"
awk -v a="$ma" -v b="$pe" 'BEGIN { if (b > 0) printf "ratio A1/peer: %.2f\n", a / b }'
