#!/usr/bin/env bash
# Self-play matches of Tavin under the fastchess tournament manager, one per kind of limit a
# tester uses: a fixed time per move, a fixed depth, a fixed node count and a number of moves per
# period (movestogo). Every game must end with a result and none by a time forfeit, an illegal
# move, a crash or a stalled connection.
# Usage: fastchess_match.sh [--chess960] TAVIN OPENINGS [LIMIT...]   (LIMIT such as st=0.2;
# default: all four, or the words of $TAVIN_FASTCHESS_LIMITS). With --chess960 the games are
# Chess960 ones (fastchess's variant fischerandom) from the start positions of OPENINGS.
# fastchess is taken from $TAVIN_FASTCHESS, else from the tools cache that
# ../shared/tools/build-fastchess.sh fills (~/.cache/tavin-tools); exits 77 (skipped) without it.
set -u
variant=()
if [ "${1:-}" = --chess960 ]; then
  variant=(-variant fischerandom)
  shift
fi
tavin=$(realpath "$1")
openings=$(realpath "$2")
shift 2
limits=("$@")
# shellcheck disable=SC2206
[ ${#limits[@]} -gt 0 ] || limits=(${TAVIN_FASTCHESS_LIMITS:-st=0.2 depth=6 nodes=20000 tc=40/4})

source "$(dirname "${BASH_SOURCE[0]}")/find_fastchess.sh"
[ -x "$tavin" ] || { echo "FAIL: engine not found: $tavin"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
games=2
for limit in "${limits[@]}"; do
  log=$work/${limit//\//_}.log
  # A game pair (each side of a random opening, both games at once); longer games are
  # adjudicated drawn, which keeps the whole stage within a minute. Under moves per period they
  # go on past the first period, so that the clock is seen refilled after a movestogo of 1.
  moves=40
  case $limit in tc=*/*) moves=55 ;; esac
  # Under a clock fastchess allows 200 ms past the limit before it calls a loss on time: the
  # engine keeps its own margin (25 ms of a 200 ms move), and the answer's lateness on a loaded
  # machine is measured by bench/movetime_latency.py, not here; a test run beside other tests
  # and builds has seen answers 100 ms late. An engine that does not stop in time still loses.
  margin=()
  case $limit in st=* | tc=*) margin=(timemargin=200) ;; esac
  (cd "$work" && timeout 600 "$fastchess" \
    -engine cmd="$tavin" name=tavin-a -engine cmd="$tavin" name=tavin-b \
    -each proto=uci "$limit" "${margin[@]}" \
    -openings file="$openings" format=epd order=random "${variant[@]}" \
    -rounds $((games / 2)) -games 2 -concurrency 2 -maxmoves $moves \
    -pgnout file="${log%.log}.pgn") >"$log" 2>&1
  judge_match "$limit" "$log" "$games" $? || failures=$((failures + 1))
done
[ $failures -eq 0 ]
