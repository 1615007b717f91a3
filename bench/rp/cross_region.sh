#!/bin/sh
# A cross-region route on the largest extract we compile that routes across:
# four Monacos joined by bridges (bench/mapc/join_copies.cpp --bridged), the
# planner beside Routino on pairs from the westmost to the eastmost tenth of
# the road points; then the same across Monaco alone.
#
#   bench/rp/cross_region.sh [BUILD] [DATA]
#
# BUILD defaults to the release build (build/release), DATA to ../shared/data
# beside the source tree; PAIRS (default 200) sets the pairs drawn.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/release}
data=${2:-$here/../shared/data}
pairs=${PAIRS:-200}
bench=$build/device/rp_routino_bench
[ -x "$bench" ] || { echo "no rp_routino_bench at $bench" >&2; exit 1; }
[ -f "$data/osm/monaco.osm.pbf" ] || { echo "no Monaco extract in $data" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++20 -o "$work/join_copies" "$here/bench/mapc/join_copies.cpp" -lz -lbz2 -lexpat -pthread
"$work/join_copies" "$data/osm/monaco.osm.pbf" 4 "$work/monaco-x4-bridged.osm.pbf" --bridged
"$bench" --extract "$work/monaco-x4-bridged.osm.pbf" --cross --pairs "$pairs"
"$bench" --extract "$data/osm/monaco.osm.pbf" --cross --pairs "$pairs"
