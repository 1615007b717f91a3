# Sourced by the journey scripts that take a journey's three folders:
# journey_args NAME ARGS... sets program, data and work from --program DIR,
# --data DIR and --work DIR, or prints NAME's usage and exits 2.
journey_args() {
  local name=$1
  shift
  program= data= work=
  while [ $# -gt 0 ]; do
    case "$1" in
      --program) program=$2; shift 2 ;;
      --data) data=$2; shift 2 ;;
      --work) work=$2; shift 2 ;;
      *) program=; break ;;
    esac
  done
  if [ -z "$program" ] || [ -z "$data" ] || [ -z "$work" ]; then
    echo "usage: $name --program DIR --data DIR --work DIR" >&2
    exit 2
  fi
}
