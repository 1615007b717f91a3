#!/usr/bin/env bash
# The GL memory budget of the GL configuration (surface_mb, whole megabytes):
# for each budget the launcher, headless, with gl_level 2, opens the map and
# ends with status 0. A budget under 4 MB is refused by the GL renderer's
# set-up: GL is let go before its wrapper library is unloaded, the log names
# the refusal and the map is drawn in software, never composed from GL. A
# budget of 4 MB, the least taken, draws the map through GL.
#
#   gl_memory_budget.sh --program DIR --data DIR --work DIR
#
# Exit: 0 pass, 77 the data set is absent (skip), 1 a budget not handled so.
set -u

source "$(dirname "$0")/journey_args.sh"
journey_args gl_memory_budget.sh "$@"
if [ ! -f "$data/NAVIMAP.QVD" ] || [ ! -f "$data/Navi3DCfg.dll" ]; then
  echo "GL memory budget skipped: the data set $data is absent"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cat >"$work/open_map.script" <<'SCRIPT'
config gl_level 2
tap @btnAccept
expect page D2 5000
tap 216 183
expect page A1 2000
wait 3000
snap a1
quit
SCRIPT

source "$(dirname "$0")/../../scripts/device_copy.sh"
failed=0
# BUDGET OUTCOME: refused (software map) or gl (the map drawn through GL).
for row in "3 refused" "4 gl"; do
  set -- $row
  mb=$1 outcome=$2 name=surface_mb_$1
  dev=$work/$name/device out=$work/$name/out log=$work/$name.log
  device_copy "$program" "$data" "$dev"
  # Byte 54 of the GL configuration: the GL memory budget in megabytes.
  printf "\\x$(printf %02x "$mb")" | dd of="$dev/NaviData/Navi3DCfg.dll" bs=1 seek=54 conv=notrunc status=none
  rt=$(mktemp -d "$work/run-XXXXXX")
  chmod 700 "$rt"
  env -u DISPLAY -u WAYLAND_DISPLAY -u NAVI_DISPLAY -u NAVI_DEVICE_ROOT -u NAVI_PROGRAM_DIR -u NAVI_MOUNTS \
    -u NAVI_MOUNTS_FILE LIBGL_ALWAYS_SOFTWARE=1 NAVI_RUNTIME_DIR="$rt" NAVI_AUDIO=wav NAVI_AUDIO_WAV_DIR="$out/audio" \
    "$dev/Varnoth" --device "$dev" --script "$work/open_map.script" --out "$out" --timeout 120 >"$log" 2>&1
  rc=$?
  rm -rf "$rt"
  journal=$out/journal.jsonl
  why=
  if [ $rc -ne 0 ]; then
    why="the run ended with status $rc"
  elif [ "$outcome" = refused ]; then
    grep -q "GL: the renderer refused its set-up (-3)" "$log" || why="the log does not name the refusal"
    grep -q '"kind":"map_renderer","renderer":"gl"' "$journal" && why="the map was drawn through GL"
    grep -q '"frame":"composed"' "$journal" && why="the software map was composed from GL"
  else
    grep -q '"kind":"map_renderer","renderer":"gl"' "$journal" || why="the map was not drawn through GL"
  fi
  if [ -n "$why" ]; then
    echo "GL memory budget: $mb MB: $why; log in $log, journal in $out" >&2
    failed=1
  else
    echo "GL memory budget: $mb MB: $outcome"
    rm -rf "$work/$name" "$log"
  fi
done
[ $failed -eq 0 ] || exit 1
rm -rf "$work"
echo "GL memory budget: passed"
exit 0
