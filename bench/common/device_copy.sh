# Sourced by the benchmark scripts.
# device_copy PROGRAM DATA DEST: a device tree in DEST as a new unit has it:
# the program folder's files and resources of PROGRAM (a built device/), and
# the data set DATA in NaviData without the user files (".qvd") a run left.
device_copy() {
  local program=$1 data=$2 dev=$3 f
  mkdir -p "$dev/NaviData"
  for f in "$program"/*; do [ -f "$f" ] && cp "$f" "$dev/"; done
  cp -r "$program/NaviResFile" "$dev/"
  for f in "$data"/*; do
    [ -f "$f" ] || continue
    case "$f" in *.qvd) continue ;; esac
    cp "$f" "$dev/NaviData/"
  done
}
