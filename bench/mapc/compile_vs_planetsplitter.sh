#!/bin/sh
# Map compilation time and peak memory of mapc beside Routino's planetsplitter
# on the same extracts, in one run: three runs of each, wall time, CPU time
# (user + system, steadier on a loaded machine) and maximum resident set size
# from GNU time.
#
# planetsplitter decompresses a .bz2 source in a forked child that it never
# waits for, so GNU time (which counts only waited children) leaves that
# child's CPU out. Where perf can count, the CPU time is perf's task clock,
# which follows every process and thread the command starts.
#
#   bench/mapc/compile_vs_planetsplitter.sh [MAPC] [DATA]
#
# MAPC defaults to the optimised build's program (build/opt/tools/mapc/mapc),
# DATA to ../shared/data beside the source tree. Extracts that are missing are
# skipped; without planetsplitter only mapc is measured.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
mapc=${1:-$here/build/opt/tools/mapc/mapc}
data=${2:-$here/../shared/data}
runs=3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x "$mapc" ] || { echo "no mapc at $mapc" >&2; exit 1; }
tagging=/usr/share/routino/tagging.xml

use_perf=0
perf stat -x, -e task-clock -o "$work/perf" true >/dev/null 2>&1 && use_perf=1

measure() {  # label, command...: prints "label wall-s cpu-s peak-MB" per run
  label=$1
  shift
  i=0
  while [ $i -lt $runs ]; do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "$label failed" >&2; return 1; }
    read -r secs user sys kb <"$work/time"
    cpu=$(awk "BEGIN { printf \"%.2f\", $user + $sys }")
    if [ $use_perf = 1 ]; then  # a second run for the CPU of every process
      perf stat -x, -e task-clock -o "$work/perf" "$@" >/dev/null 2>&1 || { echo "$label failed" >&2; return 1; }
      cpu=$(awk -F, '$3 == "task-clock" { printf "%.2f", $1 / 1000 }' "$work/perf")
    fi
    echo "$label $secs $cpu $(awk "BEGIN { printf \"%.1f\", $kb / 1024 }")"
    i=$((i + 1))
  done
}

for extract in osm/monaco.osm.pbf osm/shatin.osm.bz2 traces/andorra.osm.pbf; do
  src=$data/$extract
  [ -f "$src" ] || { echo "skipped $extract (missing)"; continue; }
  name=$(basename "$extract")
  rm -rf "$work/set" "$work/routino"
  mkdir -p "$work/routino"
  measure "mapc $name" "$mapc" --osm "$src" --out "$work/set" --quiet
  if command -v planetsplitter >/dev/null 2>&1; then
    measure "planetsplitter $name" planetsplitter --dir="$work/routino" --tagging="$tagging" "$src"
  fi
done
