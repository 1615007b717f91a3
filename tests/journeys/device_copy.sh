# Sourced by the journey scripts; $program is the built device tree, $data the
# data set's folder.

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
