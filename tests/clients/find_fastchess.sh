# Sourced by the test scripts that play under fastchess: sets fastchess to its binary
# ($TAVIN_FASTCHESS, else the one build-fastchess.sh made), or skips the test (exit 77).
fastchess=${TAVIN_FASTCHESS:-}
if [ -z "$fastchess" ]; then
  for candidate in "${HOME:-/tmp}"/.cache/tavin-tools/fastchess-*/fastchess; do
    [ -x "$candidate" ] && fastchess=$candidate
  done
fi
if [ -z "$fastchess" ] || [ ! -x "$fastchess" ]; then
  echo "SKIP: fastchess is not built (run ../shared/tools/build-fastchess.sh, or set TAVIN_FASTCHESS)"
  exit 77
fi
