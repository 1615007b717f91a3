#!/usr/bin/env bash
# Runs one journey: the built launcher, headless, on a private copy of the device
# tree with a data set, its own runtime folder and output folders, one script
# after the other on the same copy (a later run finds what an earlier one left).
#
#   run_journey.sh --program DIR --data DIR --work DIR [--twice] [--check FILE] SCRIPT...
#
# --program: the built device tree (the launcher, the engine libraries and the
# resources); --data: the data set's folder, copied in as NaviData; --work: the
# journey's scratch folder (emptied first, removed after a pass). --twice runs
# the scripts again on a second fresh copy and asks for the same journals (times
# apart) and the same snaps. --check names a program that is run on each run's
# journal (its one argument) and fails the journey when it exits non-zero. Exit: 0 pass, 77 the data set is absent (skip),
# else the failing run's status.
set -u

program= data= work= twice=0 check=
run_limit=240  # seconds a run may take before the launcher's watchdog ends it
scripts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --twice) twice=1; shift ;;
    --check) check=$2; shift 2 ;;
    *) scripts+=("$1"); shift ;;
  esac
done
if [ -z "$program" ] || [ -z "$data" ] || [ -z "$work" ] || [ ${#scripts[@]} -eq 0 ]; then
  echo "usage: run_journey.sh --program DIR --data DIR --work DIR [--twice] SCRIPT..." >&2
  exit 2
fi
if [ ! -f "$data/NAVIMAP.QVD" ]; then
  echo "journey skipped: the data set $data is absent"
  exit 77
fi
if [ ! -x "$program/Varnoth" ]; then
  echo "journey: no launcher in $program" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"

# A copy of the device as a new unit has it: the program's files linked (the
# engine never writes them), the resources and the data set copied, so the run
# writes only here.
make_device() {
  local dev=$1
  mkdir -p "$dev"
  local f
  for f in "$program"/*; do
    [ -f "$f" ] || continue
    ln "$f" "$dev/" 2>/dev/null || cp "$f" "$dev/"
  done
  cp -r "$program/NaviResFile" "$dev/"
  # The data set's files, none of the user files (".qvd") a run may have left there.
  mkdir -p "$dev/NaviData"
  for f in "$data"/*; do
    [ -f "$f" ] || continue
    case "$f" in *.qvd) continue ;; esac
    cp "$f" "$dev/NaviData/"
  done
}

# Runs every script on one device copy; the outputs go to OUT/1, OUT/2, ...
run_all() {
  local dev=$1 out=$2
  local rt
  rt=$(mktemp -d "$work/run-XXXXXX")
  chmod 700 "$rt"
  local i=0 s rc
  for s in "${scripts[@]}"; do
    i=$((i + 1))
    echo "journey: run $i: $s"
    env -u DISPLAY -u WAYLAND_DISPLAY -u NAVI_DISPLAY -u NAVI_DEVICE_ROOT -u NAVI_PROGRAM_DIR -u NAVI_MOUNTS \
      -u NAVI_MOUNTS_FILE -u NAVI_TZ_BIAS_MIN -u NAVI_SERIAL_COM2 -u NAVI_GPS_PORT \
      NAVI_RUNTIME_DIR="$rt" NAVI_AUDIO=wav NAVI_AUDIO_WAV_DIR="$out/$i/audio" \
      "$dev/Varnoth" --device "$dev" --script "$s" --out "$out/$i" --timeout "$run_limit" >"$out/$i.log" 2>&1
    rc=$?
    # What the launcher says itself, and the engine's last words.
    grep -v '^\[V5' "$out/$i.log"
    if [ $rc -ne 0 ]; then
      echo "journey: run $i of $s ended with status $rc; the engine's last lines:" >&2
      grep '^\[V5' "$out/$i.log" | tail -n 12 >&2
      echo "journey: journal and snaps kept in $out/$i" >&2
      rm -rf "$rt" "$dev"
      return $rc
    fi
    if [ -n "$check" ] && ! "$check" "$out/$i/journal.jsonl"; then
      echo "journey: the check $check failed on run $i of $s; journal and snaps kept in $out/$i" >&2
      rm -rf "$rt" "$dev"
      return 1
    fi
  done
  rm -rf "$rt"
  return 0
}

mkdir -p "$work/out"
make_device "$work/device"
run_all "$work/device" "$work/out" || exit $?
rm -rf "$work/device"

if [ $twice -eq 1 ]; then
  mkdir -p "$work/again"
  make_device "$work/device2"
  run_all "$work/device2" "$work/again" || exit $?
  rm -rf "$work/device2"
  differ=0
  for j in "$work"/out/*/journal.jsonl; do
    run=$(basename "$(dirname "$j")")
    if ! diff <(sed -E 's/^\{"t":[0-9]+,/{/' "$j") <(sed -E 's/^\{"t":[0-9]+,/{/' "$work/again/$run/journal.jsonl") >&2; then
      echo "journey: run $run: the second journal differs from the first (times apart)" >&2
      differ=1
    fi
    for p in "$work/out/$run"/*.png; do
      [ -e "$p" ] || continue
      if ! cmp -s "$p" "$work/again/$run/$(basename "$p")"; then
        echo "journey: run $run: snap $(basename "$p") differs between two runs" >&2
        differ=1
      fi
    done
  done
  if [ $differ -ne 0 ]; then
    echo "journey: outputs kept in $work/out and $work/again" >&2
    exit 1
  fi
fi

# NAVI_JOURNEY_KEEP=1 keeps the journal and the snaps of a run that passed.
[ -n "${NAVI_JOURNEY_KEEP:-}" ] || rm -rf "$work"
echo "journey: passed"
exit 0
