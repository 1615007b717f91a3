#!/usr/bin/env bash
# A contact sheet of every page: runs the journey that opens each page of the
# page table on the map page, by day and by night (tests/journeys/all_pages.script),
# with the built launcher headless on a private copy of the device, and lays
# its snaps out as one PNG of thumbnails, a row of day pages over a row of the
# same pages at night.
#
#   docs/contact_sheet.sh [--build DIR] [--data DIR] [--out PNG] [--keep DIR]
#   docs/contact_sheet.sh --snaps DIR [--out PNG]
#
# --build: the build folder (default build/opt); --data: the data set (default
# the compiled Sha Tin data of the journeys, BUILD/journeys/data/shatin); --out:
# the sheet (default docs/images/contact_sheet.png); --keep: a folder that keeps
# the run's snaps and journal (default: a scratch folder, removed); --snaps: lay
# out the snaps of an earlier run kept there, without running. Needs
# ImageMagick (convert, montage).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build/opt data= out=$here/docs/images/contact_sheet.png keep= given=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --snaps) given=$2; shift 2 ;;
    *) echo "usage: contact_sheet.sh [--build DIR] [--data DIR] [--out PNG] [--keep DIR]" >&2; exit 2 ;;
  esac
done
data=${data:-$build/journeys/data/shatin}
program=$build/device
script=$here/tests/journeys/all_pages.script
command -v montage >/dev/null || { echo "contact_sheet: ImageMagick's montage is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -n "$given" ]; then
  snaps=$given
else
[ -x "$program/Varnoth" ] || { echo "contact_sheet: no launcher in $program (build the opt preset)" >&2; exit 1; }
[ -f "$data/NAVIMAP.QVD" ] || { echo "contact_sheet: no data set in $data" >&2; exit 1; }

# The device as a new unit has it: program files linked, resources and data copied.
dev=$work/device
mkdir -p "$dev/NaviData" "$work/runtime"
chmod 700 "$work/runtime"
for f in "$program"/*; do
  [ -f "$f" ] && { ln "$f" "$dev/" 2>/dev/null || cp "$f" "$dev/"; }
done
cp -r "$program/NaviResFile" "$dev/"
for f in "$data"/*; do
  case "$f" in *.qvd) continue ;; esac
  [ -f "$f" ] && cp "$f" "$dev/NaviData/"
done
snaps=${keep:-$work/out}
mkdir -p "$snaps"
env -u DISPLAY -u WAYLAND_DISPLAY NAVI_RUNTIME_DIR="$work/runtime" NAVI_AUDIO=wav NAVI_AUDIO_WAV_DIR="$work/audio" \
  "$dev/Varnoth" --device "$dev" --script "$script" --out "$snaps" --timeout 300 >"$work/run.log" 2>&1 || {
  grep -v '^\[V5' "$work/run.log" >&2
  echo "contact_sheet: the run failed; snaps so far in $snaps" >&2
}
fi

# The pages in the script's order; each takes a column, day above night.
pages=$(sed -n 's/^open \([A-Za-z0-9_]*\).*/\1/p' "$script" | awk '!seen[$0]++')
tiles=()
per_row=12
row_day=() row_night=()
flush() {
  tiles+=("${row_day[@]}" "${row_night[@]}")
  row_day=() row_night=()
}
n=0
for p in $pages; do
  for mode in day night; do
    # Thumbnails first: the sheet is then laid out from small images.
    f=$work/thumb_${mode}_$p.png
    if [ -f "$snaps/${mode}_$p.png" ]; then
      convert "$snaps/${mode}_$p.png" -resize 200x120 "$f"
    else
      convert -size 200x120 xc:gray30 "$f"
    fi
    if [ $mode = day ]; then row_day+=("-label" "$p" "$f"); else row_night+=("-label" "$p night" "$f"); fi
  done
  n=$((n + 1))
  if [ $((n % per_row)) -eq 0 ]; then flush; fi
done
[ ${#row_day[@]} -eq 0 ] || {
  while [ $((n % per_row)) -ne 0 ]; do
    row_day+=("-label" "" "null:") row_night+=("-label" "" "null:")
    n=$((n + 1))
  done
  flush
}
mkdir -p "$(dirname "$out")"
# A font of the system for the captions (ImageMagick's default may be missing).
font=$(fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null || true)
montage "${tiles[@]}" -tile ${per_row}x -geometry 200x120+4+4 ${font:+-font "$font"} -pointsize 12 \
  -background '#202020' -fill white -depth 8 "$out"
echo "contact_sheet: $out"
