#!/bin/sh
# Map compilation time and peak memory of mapc beside Routino's planetsplitter
# on the same extracts, in one run: three runs of each, wall time, CPU time
# (user + system, steadier on a loaded machine) and maximum resident set size
# from GNU time.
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

measure() {  # label, command...: prints "label wall-s cpu-s peak-MB" per run
  label=$1
  shift
  i=0
  while [ $i -lt $runs ]; do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "$label failed" >&2; return 1; }
    read -r secs user sys kb <"$work/time"
    echo "$label $secs $(awk "BEGIN { printf \"%.2f %.1f\", $user + $sys, $kb / 1024 }")"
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
