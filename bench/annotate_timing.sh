#!/usr/bin/env bash
# Annotation at a fixed time a position, measured: the wall time of the whole run against the sum
# of the times asked, the games read back unchanged (pgn-extract's moves of the input and of the
# output alike) and pgn-extract's verdict on the output.
# Usage: bench/annotate_timing.sh TAVIN [GAMES.pgn] [SECONDS]
# Without GAMES.pgn, 20 games of Tavin against itself at 10+0.1 from tests/data/openings.epd
# are played first under fastchess (from $TAVIN_FASTCHESS or the tools cache, three at a time).
# SECONDS a position: 0.5 by default. The run is niced; keep the machine otherwise quiet.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tavin=$(realpath "$1")
games=${2:-}
seconds=${3:-0.5}
pgn_extract=${PGN_EXTRACT:-/usr/games/pgn-extract}
[ -x "$pgn_extract" ] || { echo "pgn-extract is needed (Debian: pgn-extract)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$games" ]; then
  root=$here
  # shellcheck source=bench/fastchess.sh
  source "$here/bench/fastchess.sh"
  games=$work/games.pgn
  echo "playing 20 games at 10+0.1 ..."
  (cd "$work" && nice "$fastchess" -engine cmd="$tavin" name=tavin-a -engine cmd="$tavin" name=tavin-b \
    -each proto=uci tc=10+0.1 -openings file="$here/tests/data/openings.epd" format=epd order=random \
    -rounds 10 -games 2 -concurrency 3 -pgnout file="$games" >"$work/match.log" 2>&1)
fi

count=$(grep -c '^\[Event ' "$games" || true)
start=$(date +%s.%N)
set +e
nice "$tavin" annotate "$games" --time "$seconds" --out "$work/annotated.pgn" 2>"$work/annotate.err"
status=$?
set -e
end=$(date +%s.%N)
positions=$(grep -o '\[%eval ' "$work/annotated.pgn" | wc -l)
marked=$(grep -oE '\$(2|4|6) ' "$work/annotated.pgn" | wc -l)
variations=$(grep -oE '\([0-9]+\.' "$work/annotated.pgn" | wc -l)
# The variations' own [%eval] comments (one after each better line's first move) are not positions.
positions=$((positions - variations))

moves() { "$pgn_extract" -s -C -N -V --notags -Wlalg -w 100000 "$1" 2>/dev/null; }
if cmp -s <(moves "$games") <(moves "$work/annotated.pgn"); then same=yes; else same=NO; fi
verdict=$("$pgn_extract" -s -r "$work/annotated.pgn" 2>&1 | head -5)

awk -v games="$count" -v positions="$positions" -v seconds="$seconds" -v start="$start" -v end="$end" \
    -v status="$status" -v same="$same" -v marked="$marked" -v verdict="${verdict:-no complaint}" 'BEGIN {
  asked = positions * seconds; wall = end - start
  printf "games %d, positions annotated %d at %s s, exit code %d\n", games, positions, seconds, status
  printf "time asked %.1f s, wall time %.1f s, off by %+.2f %%\n", asked, wall, 100 * (wall - asked) / asked
  printf "moves marked ?!, ? or ?? with a better line: %d\n", marked
  printf "moves of every game the same after annotation (pgn-extract): %s\n", same
  printf "pgn-extract on the output: %s\n", verdict
}'
