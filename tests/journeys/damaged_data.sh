#!/usr/bin/env bash
# A unit whose map data set is damaged refuses to start: for each damage the
# launcher, headless, with a script that only waits, ends with status 5 (the
# start-up was refused), and the journal holds the map file's message box.
#
#   damaged_data.sh --program DIR --data DIR --work DIR
#
# Damages: NAVIMAP.QVD empty, 100 bytes, cut to half, random bytes of its size;
# MAPROAD.QVD missing, cut to half. Exit: 0 pass, 77 the data set is absent
# (skip), 1 a damage that was not refused as it should be.
set -u

source "$(dirname "$0")/journey_args.sh"
journey_args damaged_data.sh "$@"
if [ ! -f "$data/NAVIMAP.QVD" ] || [ ! -f "$data/MAPROAD.QVD" ]; then
  echo "damaged data skipped: the data set $data is absent"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
printf '# the start-up alone\nwait 100\n' >"$work/idle.script"
message='地图文件不匹配,系统不能正常运行！'

# damage NAME FOLDER: spoils the data set copied into FOLDER.
damage() {
  local map=$2/NAVIMAP.QVD road=$2/MAPROAD.QVD size
  size=$(stat -c %s "$map")
  case "$1" in
    map_empty) : >"$map" ;;
    map_100_bytes) head -c 100 "$data/NAVIMAP.QVD" >"$map" ;;
    map_half) head -c $((size / 2)) "$data/NAVIMAP.QVD" >"$map" ;;
    map_random) head -c "$size" /dev/urandom >"$map" ;;
    road_missing) rm -f "$road" ;;
    road_half) head -c $(($(stat -c %s "$data/MAPROAD.QVD") / 2)) "$data/MAPROAD.QVD" >"$road" ;;
  esac
}

source "$(dirname "$0")/../../scripts/device_copy.sh"
make_device() { device_copy "$program" "$data" "$1"; }
failed=0
for name in map_empty map_100_bytes map_half map_random road_missing road_half; do
  dev=$work/$name/device out=$work/$name/out
  make_device "$dev"
  damage "$name" "$dev/NaviData"
  rt=$(mktemp -d "$work/run-XXXXXX")
  chmod 700 "$rt"
  env -u DISPLAY -u WAYLAND_DISPLAY -u NAVI_DISPLAY -u NAVI_DEVICE_ROOT -u NAVI_PROGRAM_DIR -u NAVI_MOUNTS \
    -u NAVI_MOUNTS_FILE NAVI_RUNTIME_DIR="$rt" NAVI_AUDIO=wav NAVI_AUDIO_WAV_DIR="$out/audio" \
    "$dev/Varnoth" --device "$dev" --script "$work/idle.script" --out "$out" --timeout 120 >"$work/$name.log" 2>&1
  rc=$?
  rm -rf "$rt"
  if [ $rc -ne 5 ]; then
    echo "damaged data: $name: the run ended with status $rc, not 5 (refused); log in $work/$name.log" >&2
    failed=1
  elif ! grep -q "\"kind\":\"msgbox\",\"text\":\"$message\"" "$out/journal.jsonl"; then
    echo "damaged data: $name: refused without the map file's message; journal in $out" >&2
    failed=1
  else
    echo "damaged data: $name refused with the map file's message"
    rm -rf "$work/$name"
  fi
done
[ $failed -eq 0 ] || exit 1
rm -rf "$work"
echo "damaged data: passed"
exit 0
