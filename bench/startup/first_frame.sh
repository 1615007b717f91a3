#!/bin/bash
# Start-up to the map page A1: the launcher run headless under a script that
# waits for A1 and quits, on the default town and on Sha Tin, the two data
# sets' runs interleaved round by round. A first run per data set ticks "don't
# show again" on the safety notice, so that later starts open A1 at once.
# Per run: the journal's time of A1's page_open (milliseconds from the
# journal's start, just before the engine) and the whole run's wall time
# from the process's start to its exit (shutdown included).
#   bench/startup/first_frame.sh BUILD_DIR [ROUNDS]
# BUILD_DIR holds device/ with Varnoth (the release or opt build); Sha Tin is
# compiled into a scratch folder with that build's mapc.
set -eu
build=$(cd "$1" && pwd)
rounds=${2:-9}
src=$(cd "$(dirname "$0")/../.." && pwd)
program=$build/device
osm=$src/../shared/data/osm/shatin.osm.bz2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapc=$(find "$build/tools" -name mapc -type f -perm -u+x | head -n 1)

# device copy of $program with the data set $2 in $1
. "$src/scripts/device_copy.sh"
make_device() { device_copy "$program" "$2" "$1"; }

make_device "$work/town" "$program/NaviData"
if [ -f "$osm" ] && [ -n "$mapc" ]; then
  cmake -DMAPC="$mapc" -DOSM="$osm" -DTOWN="$program/NaviData" -DOUT="$work/shatin_data" \
    -P "$src/tests/journeys/shatin_data.cmake" >/dev/null
  make_device "$work/shatin" "$work/shatin_data"
  sets="town shatin"
else
  echo "Sha Tin extract or mapc absent: the town alone" >&2
  sets=town
fi
printf 'expect page A1 30000\nquit\n' >"$work/town.script"
# Sha Tin has no camera data: the data-update notice D2 opens over A1 at once.
printf 'expect page D2 30000\nquit\n' >"$work/shatin.script"

run() {  # data set, script, output folder; prints the run's wall seconds
  local set=$1 script=$2 out=$3 rt t0 t1
  rt=$(mktemp -d "$work/rt-XXXXXX")
  t0=$(date +%s.%N)
  env -u DISPLAY -u WAYLAND_DISPLAY NAVI_RUNTIME_DIR="$rt" NAVI_AUDIO=wav NAVI_AUDIO_WAV_DIR="$out/audio" \
    "$work/$set/Varnoth" --device "$work/$set" --script "$script" --out "$out" --timeout 120 >"$out.log" 2>&1 ||
    { echo "run failed on $set (status $?), see $out.log" >&2; cat "$out.log" | tail -5 >&2; exit 1; }
  t1=$(date +%s.%N)
  rm -rf "$rt"
  echo "$t0 $t1" | awk '{printf "%.3f", $2 - $1}'
}

for set in $sets; do run "$set" "$src/tests/journeys/notice_not_again.script" "$work/$set-setup" >/dev/null; done
for round in $(seq 1 "$rounds"); do
  order=$sets
  [ $((round % 2)) -eq 0 ] && order=$(echo "$sets" | tr ' ' '\n' | tac | tr '\n' ' ')
  for set in $order; do
    out=$work/$set-$round
    wall=$(run "$set" "$work/$set.script" "$out")
    a1=$(grep -m1 '"kind":"page_open","page":"A1"' "$out/journal.jsonl" | sed 's/.*"t":\([0-9]*\).*/\1/')
    echo "$set $round ${a1:-none} $wall"
  done
done | tee "$work/rows" >&2
echo
echo "| data set | A1 page_open (journal ms), least / median / most | whole run wall (s), least / median / most |"
echo "|---|---|---|"
stats() {  # least / median / most of a column of numbers
  sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s / %s / %s", v[1], m, v[NR] }'
}
for set in $sets; do
  echo "| $set | $(awk -v s="$set" '$1 == s { print $3 }' "$work/rows" | stats) | $(awk -v s="$set" '$1 == s { print $4 }' "$work/rows" | stats) |"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
