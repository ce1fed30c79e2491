# Sourced by the match scripts: sets fastchess to the tournament manager's binary, from
# $TAVIN_FASTCHESS, else as ../shared/tools/build-fastchess.sh builds it (when that script is
# beside the project), else from the tools cache it fills; exits when there is none.
# Needs root, the project's folder.
fastchess=${TAVIN_FASTCHESS:-}
if [ -z "$fastchess" ] && [ -x "$root/../shared/tools/build-fastchess.sh" ]; then
  fastchess=$("$root/../shared/tools/build-fastchess.sh")
fi
if [ -z "$fastchess" ]; then
  for candidate in "${HOME:-/tmp}"/.cache/tavin-tools/fastchess-*/fastchess; do
    [ -x "$candidate" ] && fastchess=$candidate
  done
fi
[ -n "$fastchess" ] && [ -x "$fastchess" ] || { echo "fastchess is not built (../shared/tools/build-fastchess.sh)" >&2; exit 1; }
