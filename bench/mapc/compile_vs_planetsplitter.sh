#!/bin/sh
# Map compilation time and peak memory of mapc beside Routino's planetsplitter
# on the same extracts, in one run.
#
# The two programs are interleaved run by run (mapc first in odd rounds,
# planetsplitter first in even ones), so a change of the machine's load hits
# both alike. Per program the script prints the median wall time, CPU time
# and peak resident memory with their quartiles, and the least wall time and
# peak; then the ratios of mapc to planetsplitter of the medians, of the
# least figures and, the median of the ratios of each round's pair (the
# steadier on a loaded machine), and the round least favourable to mapc by
# wall time and by peak. The load average is printed before and after.
#
# The CPU time is perf's task clock, which follows every process and thread
# a run starts: planetsplitter decompresses a .bz2 source in a forked child
# that it never waits for, which GNU time alone (counting only waited
# children) would leave out. The wall time is perf's elapsed time of the command; the peak
# memory is GNU time's maximum resident set size of the program (for
# planetsplitter without its bzip2 child). Without perf the CPU time is GNU
# time's user + system time and the wall time GNU time's (10 ms steps).
#
# Beside the real extracts it measures Monaco joined to itself 2, 4 and 8
# times (COPIES), each copy shifted east of the one before and its ids moved
# past the other's (bench/mapc/join_copies.cpp, built on first use beside
# MAPC), for the curve of time and memory against the size of the input. At
# the end it compiles the largest of them again under a 64 MB memory budget
# (BUDGET) and checks that the set's bytes are the same.
#
# Gzipped XML (GZ, default 1; 0 leaves it out): Sha Tin's XML recompressed
# with gzip, and Monaco written as gzipped XML (join_copies with one copy),
# so both programs read the same .osm.gz.
#
#   bench/mapc/compile_vs_planetsplitter.sh [MAPC] [DATA]
#
# MAPC defaults to the optimised build's program (build/opt/tools/mapc/mapc),
# DATA to ../shared/data beside the source tree; RUNS (default 15) sets the
# number of rounds, COPIES (default "2 4 8") the joined Monacos (empty: none).
# ONLY=TEXT measures only the extracts whose file names hold TEXT (ONLY=.gz:
# the gzipped ones). Extracts that are missing are skipped; without planetsplitter only mapc is
# measured.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
mapc=${1:-$here/build/opt/tools/mapc/mapc}
data=${2:-$here/../shared/data}
runs=${RUNS:-15}
copies=${COPIES-2 4 8}
budget=${BUDGET:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x "$mapc" ] || { echo "no mapc at $mapc" >&2; exit 1; }
tagging=/usr/share/routino/tagging.xml
have_ps=0
command -v planetsplitter >/dev/null 2>&1 && have_ps=1

use_perf=0
perf stat -x, -e task-clock -o "$work/perf" true >/dev/null 2>&1 && use_perf=1

one_run() {  # label, command...: appends "wall-s cpu-s peak-MB" to $work/label
  label=$1
  shift
  if [ $use_perf = 1 ]; then
    perf stat -e task-clock -o "$work/perf" /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" \
      >/dev/null 2>&1 || { echo "$label failed" >&2; return 1; }
    read -r secs user sys kb <"$work/time"
    cpu=$(awk '$3 == "task-clock" { gsub(",", "", $1); printf "%.4f", $1 / 1000 }' "$work/perf")
    secs=$(awk '$2 == "seconds" && $3 == "time" { printf "%.4f", $1 }' "$work/perf")
  else
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "$label failed" >&2; return 1; }
    read -r secs user sys kb <"$work/time"
    cpu=$(awk "BEGIN { printf \"%.4f\", $user + $sys }")
  fi
  echo "$secs $cpu $(awk "BEGIN { printf \"%.1f\", $kb / 1024 }")" >>"$work/$label"
}

# The least figure of column `col` of a file of runs.
least() { sort -g -k"$2" "$1" | head -1 | awk -v c="$2" '{ printf "%.3f", $c }'; }

# "median (first quartile-third quartile)" of column `col` of a file of runs.
stats() {
  sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    n = NR; m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    k = int((n + 3) / 4)
    printf "%.3f (%.3f-%.3f)", m, v[k], v[n + 1 - k] }'
}
median() { stats "$1" "$2" | cut -d' ' -f1; }

# The joined Monacos, written into the work folder.
extracts="$data/osm/monaco.osm.pbf"
if [ -n "$copies" ] && [ -f "$data/osm/monaco.osm.pbf" ]; then
  join=$(dirname "$mapc")/join_copies
  if [ ! -x "$join" ] || [ "$here/bench/mapc/join_copies.cpp" -nt "$join" ]; then
    c++ -O2 -std=c++20 -o "$join" "$here/bench/mapc/join_copies.cpp" -lz -lbz2 -lexpat -pthread ||
      { echo "cannot build join_copies" >&2; exit 1; }
  fi
  for n in $copies; do
    "$join" "$data/osm/monaco.osm.pbf" "$n" "$work/monaco-x$n.osm.pbf"
    extracts="$extracts $work/monaco-x$n.osm.pbf"
  done
fi
extracts="$extracts $data/osm/shatin.osm.bz2 $data/traces/andorra.osm.pbf"
if [ "${GZ:-1}" = 1 ]; then
  if [ -f "$data/osm/shatin.osm.bz2" ]; then
    bzcat "$data/osm/shatin.osm.bz2" | gzip -6 >"$work/shatin.osm.gz"
    extracts="$extracts $work/shatin.osm.gz"
  fi
  if [ -n "${join:-}" ] && [ -x "$join" ]; then
    "$join" "$data/osm/monaco.osm.pbf" 1 "$work/monaco.osm.gz"
    extracts="$extracts $work/monaco.osm.gz"
  fi
fi

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $runs rounds per extract"
largest=
for src in $extracts; do
  [ -f "$src" ] || { echo "skipped $src (missing)"; continue; }
  name=$(basename "$src")
  if [ -n "${ONLY:-}" ]; then case $name in *"$ONLY"*) ;; *) continue ;; esac; fi
  case $name in monaco-x*) largest=$src ;; esac
  rm -f "$work/mapc" "$work/ps"
  rm -rf "$work/set" "$work/routino"
  mkdir -p "$work/routino"
  i=1
  while [ $i -le $runs ]; do
    if [ $have_ps = 1 ] && [ $((i % 2)) = 0 ]; then
      one_run ps planetsplitter --dir="$work/routino" --tagging="$tagging" "$src"
      one_run mapc "$mapc" --osm "$src" --out "$work/set" --quiet
    else
      one_run mapc "$mapc" --osm "$src" --out "$work/set" --quiet
      [ $have_ps = 0 ] || one_run ps planetsplitter --dir="$work/routino" --tagging="$tagging" "$src"
    fi
    i=$((i + 1))
  done
  echo "$name, median (quartiles) of $runs runs: wall s, CPU s, peak MB; least"
  echo "  mapc            wall $(stats "$work/mapc" 1)  CPU $(stats "$work/mapc" 2)  peak $(stats "$work/mapc" 3);" \
    "least wall $(least "$work/mapc" 1) peak $(least "$work/mapc" 3)"
  if [ $have_ps = 1 ]; then
    echo "  planetsplitter  wall $(stats "$work/ps" 1)  CPU $(stats "$work/ps" 2)  peak $(stats "$work/ps" 3);" \
      "least wall $(least "$work/ps" 1) peak $(least "$work/ps" 3)"
    # Each round's pair: wall, CPU and peak ratios, and the round's number.
    paste -d' ' "$work/mapc" "$work/ps" | awk '{ print $1 / $4, $2 / $5, $3 / $6, NR }' >"$work/pairs"
    printf '  mapc/planetsplitter: of the medians wall %.2f CPU %.2f peak %.2f; of the least wall %.2f peak %.2f\n' \
      "$(awk "BEGIN { print $(median "$work/mapc" 1) / $(median "$work/ps" 1) }")" \
      "$(awk "BEGIN { print $(median "$work/mapc" 2) / $(median "$work/ps" 2) }")" \
      "$(awk "BEGIN { print $(median "$work/mapc" 3) / $(median "$work/ps" 3) }")" \
      "$(awk "BEGIN { print $(least "$work/mapc" 1) / $(least "$work/ps" 1) }")" \
      "$(awk "BEGIN { print $(least "$work/mapc" 3) / $(least "$work/ps" 3) }")"
    echo "  median of the pairs: wall $(stats "$work/pairs" 1) CPU $(stats "$work/pairs" 2) peak $(stats "$work/pairs" 3)"
    # The round least favourable to mapc, by wall time and by peak.
    echo "  worst round: wall $(sort -g -k1 "$work/pairs" | tail -1 | awk -v n="$runs" '{ printf "%.2f (round %d of %d)", $1, $4, n }')," \
      "peak $(sort -g -k3 "$work/pairs" | tail -1 | awk -v n="$runs" '{ printf "%.2f (round %d of %d)", $3, $4, n }')"
  fi
done
if [ -n "$largest" ]; then
  rm -rf "$work/set-whole" "$work/set-budget"
  one_run whole "$mapc" --osm "$largest" --out "$work/set-whole" --quiet
  one_run budget "$mapc" --osm "$largest" --out "$work/set-budget" --quiet --memory-budget "$budget"
  if diff -r "$work/set-whole" "$work/set-budget" >/dev/null; then same="the same bytes"; else same="DIFFERENT BYTES"; fi
  echo "$(basename "$largest") under a $budget MB budget: $same as with the default budget;" \
    "peak $(cut -d' ' -f3 "$work/budget") MB against $(cut -d' ' -f3 "$work/whole") MB," \
    "wall $(cut -d' ' -f1 "$work/budget") s against $(cut -d' ' -f1 "$work/whole") s"
  [ "$same" = "the same bytes" ] || exit 1
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
