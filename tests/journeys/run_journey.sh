#!/usr/bin/env bash
# Runs one journey: the built launcher, headless, on a private copy of the device
# tree with a data set, its own runtime folder and output folders, one script
# after the other on the same copy (a later run finds what an earlier one left).
#
#   run_journey.sh --program DIR --data DIR --work DIR [--twice] [--check FILE]
#                  [--service "COMMAND ARGS"]... SCRIPT...
#
# --program: the built device tree (the launcher, the engine libraries and the
# resources); --data: the data set's folder, copied in as NaviData; --work: the
# journey's scratch folder (emptied first, removed after a pass). --twice runs
# the scripts again on a second fresh copy and asks for the same journals (times
# apart) and the same snaps. --check PROGRAM runs PROGRAM with each passed
# run's output folder (journal, snaps, audio) and fails the journey when it
# fails. --service starts COMMAND (words split on blanks) before each run with
# the run's NAVI_RUNTIME_DIR, waits until it prints a line "ready" (10 s at
# most), and stops it after the run; its output goes to OUT/N.service-K.log.
# GL draws with Mesa's software rasteriser (LIBGL_ALWAYS_SOFTWARE), whatever GPU the
# machine has, so that the pictures are the same everywhere.
# Exit: 0 pass, 77 the data set is absent (skip), else the failing run's
# status.
set -u

program= data= work= twice=0 check=
services=()
run_limit=240  # seconds a run may take before the launcher's watchdog ends it
scripts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --twice) twice=1; shift ;;
    --check) check=$2; shift 2 ;;
    --service) services+=("$2"); shift 2 ;;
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

# make_device DEV: the device copy a run starts on.
source "$(dirname "$0")/../../scripts/device_copy.sh"
make_device() { device_copy "$program" "$data" "$1"; }

# Starts the services for one run in runtime folder RT; their pids go to service_pids.
service_pids=()
start_services() {
  local rt=$1 logbase=$2 k=0 svc words pid waited
  service_pids=()
  for svc in ${services[@]+"${services[@]}"}; do
    k=$((k + 1))
    read -r -a words <<<"$svc"
    NAVI_RUNTIME_DIR="$rt" "${words[@]}" >"$logbase.service-$k.log" 2>&1 &
    pid=$!
    service_pids+=("$pid")
    waited=0
    until grep -qx ready "$logbase.service-$k.log" 2>/dev/null; do
      if ! kill -0 "$pid" 2>/dev/null || [ $waited -ge 100 ]; then
        echo "journey: the service '$svc' did not get ready; its output:" >&2
        cat "$logbase.service-$k.log" >&2
        stop_services
        return 1
      fi
      sleep 0.1
      waited=$((waited + 1))
    done
  done
  return 0
}
stop_services() {
  local pid
  for pid in ${service_pids[@]+"${service_pids[@]}"}; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  service_pids=()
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
    start_services "$rt" "$out/$i" || { rm -rf "$rt" "$dev"; return 1; }
    env -u DISPLAY -u WAYLAND_DISPLAY -u NAVI_DISPLAY -u NAVI_DEVICE_ROOT -u NAVI_PROGRAM_DIR -u NAVI_MOUNTS \
      -u NAVI_MOUNTS_FILE -u NAVI_TZ_BIAS_MIN -u NAVI_SERIAL_COM2 -u NAVI_GPS_PORT \
      LIBGL_ALWAYS_SOFTWARE=1 NAVI_RUNTIME_DIR="$rt" NAVI_AUDIO=wav NAVI_AUDIO_WAV_DIR="$out/$i/audio" \
      "$dev/Varnoth" --device "$dev" --script "$s" --out "$out/$i" --timeout "$run_limit" >"$out/$i.log" 2>&1
    rc=$?
    stop_services
    # What the launcher says itself, and the engine's last words.
    grep -v '^\[V5' "$out/$i.log"
    if [ $rc -ne 0 ]; then
      echo "journey: run $i of $s ended with status $rc; the engine's last lines:" >&2
      grep '^\[V5' "$out/$i.log" | tail -n 12 >&2
      echo "journey: journal and snaps kept in $out/$i" >&2
      rm -rf "$rt" "$dev"
      return $rc
    fi
    if [ -n "$check" ] && ! "$check" "$out/$i"; then
      echo "journey: run $i of $s: the check $check failed; outputs kept in $out/$i" >&2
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
