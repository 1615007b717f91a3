# Sourced by the journey and benchmark scripts.
# device_copy PROGRAM DATA DEST: a device tree in DEST as a new unit has it:
# the program's files of PROGRAM (a built device/) linked (the engine never
# writes them), its resources copied, and the data set DATA copied into
# NaviData without the user files (".qvd") a run may have left there, so a run
# writes only in DEST; the extra POI index "extrapoi.qvd" is the set's own.
device_copy() {
  local program=$1 data=$2 dev=$3 f
  mkdir -p "$dev/NaviData"
  for f in "$program"/*; do
    [ -f "$f" ] || continue
    ln "$f" "$dev/" 2>/dev/null || cp "$f" "$dev/"
  done
  cp -r "$program/NaviResFile" "$dev/"
  for f in "$data"/*; do
    [ -f "$f" ] || continue
    case "$f" in */extrapoi.qvd) ;; *.qvd) continue ;; esac
    cp "$f" "$dev/NaviData/"
  done
  # The set's thematic data is read from the program folder; the program's own
  # copy there is a link into the build tree, so it is unlinked, not written.
  if [ -f "$data/NAVISUB.QVD" ]; then
    rm -f "$dev/NAVISUB.QVD" "$dev/NaviData/NAVISUB.QVD"
    cp "$data/NAVISUB.QVD" "$dev/"
  fi
  # The set's update tables.
  if [ -d "$data/patches" ]; then cp -r "$data/patches" "$dev/NaviData/"; fi
  # Its update folders ("nvdd_NN").
  for f in "$data"/nvdd_*; do
    if [ -d "$f" ]; then cp -rL "$f" "$dev/NaviData/"; fi
  done
}
