#!/usr/bin/env bash
# Chess960 against Glaurung: bench/chess960_match.sh [--normal] [GAMES]
#
# Plays GAMES games (default 200, an even number) of Tavin against Glaurung 2.2 (Debian's
# glaurung, which plays Chess960 over UCI through its UCI_Chess960 option) under fastchess's
# variant fischerandom at 10+0.1, concurrency 4. The start positions are drawn at random from
# the 960 of tests/data/chess960_starts.epd (Shredder-FEN castling fields), each played with
# both colours. Both engines get one thread and 16 MB of hash; Glaurung's own book is off.
# Prints the games finished, every fault fastchess reports (time losses, illegal moves,
# disconnects, stalls, crashes; the PGN's terminations checked as well), the castlings played
# by each side, and the score with its Elo difference. With --normal the same match is played in
# normal chess from the openings of tests/data/openings.epd, as the measure to compare with.
#
# Environment: TAVIN (engine, default build/tavin), GLAURUNG (default /usr/games/glaurung),
# TAVIN_FASTCHESS (fastchess binary; default: built by ../shared/tools/build-fastchess.sh, else
# taken from ~/.cache/tavin-tools), TC (default 10+0.1), CONCURRENCY (default 4), SEED (the
# random draw of the start positions, default 960), OPENINGS (an EPD file of start positions in
# place of the mode's own), CHESS960_MATCH_DIR (where the log and the PGN are kept, default a new
# directory under /tmp).
set -euo pipefail

usage() { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
starts=tests/data/chess960_starts.epd
variant=(-variant fischerandom)
kind=Chess960
if [ "${1:-}" = --normal ]; then
  starts=tests/data/openings.epd
  variant=()
  kind=normal-chess
  shift
fi
games=${1:-200}
[ $# -le 1 ] || usage
[[ $games =~ ^[0-9]+$ ]] && [ "$games" -ge 2 ] && [ $((games % 2)) -eq 0 ] || usage

root=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
tavin=$(realpath "${TAVIN:-$root/build/tavin}")
glaurung=${GLAURUNG:-/usr/games/glaurung}
starts=$(realpath "${OPENINGS:-$root/$starts}")
tc=${TC:-10+0.1}
concurrency=${CONCURRENCY:-4}
seed=${SEED:-960}
[ -x "$tavin" ] || { echo "no engine at $tavin (make build)" >&2; exit 1; }
[ -x "$glaurung" ] || { echo "no Glaurung at $glaurung (apt-get install glaurung)" >&2; exit 1; }

# shellcheck source=bench/fastchess.sh
source "$root/bench/fastchess.sh"

out=${CHESS960_MATCH_DIR:-$(mktemp -d /tmp/chess960_match.XXXXXX)}
mkdir -p "$out"
log=$out/match.log
pgn=$out/games.pgn
rm -f "$log" "$pgn"
echo "engine $tavin against $glaurung: $games $kind games at $tc from $starts, concurrency" \
  "$concurrency, seed $seed; log and PGN in $out"

started=$SECONDS
status=0
# -recover restarts an engine that crashed or stalled, so that one fault does not end the match;
# every such game is still lost by the faulty side and counted below.
(cd "$out" && "$fastchess" \
  -engine cmd="$tavin" name=tavin \
  -engine cmd="$glaurung" name=glaurung option.OwnBook=false option.Ponder=false \
  -each proto=uci tc="$tc" option.Threads=1 option.Hash=16 \
  "${variant[@]}" \
  -openings file="$starts" format=epd order=random -srand "$seed" \
  -rounds $((games / 2)) -repeat -concurrency "$concurrency" -recover \
  -pgnout file="$pgn" \
  -log file="$out/engines.log" level=warn engine=true append=false) >"$log" 2>&1 || status=$?

finished=$(grep -c '^Finished game' "$log" || true)
echo
echo "$finished of $games games finished in $((SECONDS - started)) s (fastchess exit status $status)"
faults=$(grep '^Finished game' "$log" |
  grep -iE 'on time|illegal|disconnect|stall|crash|not responsive|invalid' || true)
others=$(grep -iE 'warning|error|stall|crash|disconnect|not responsive' "$log" |
  grep -v '^Finished game' | grep -vE 'Crashed: 0$|Timeouts: 0$' | sort | uniq -c || true)
terminations=$(grep -oE '^\[Termination "[^"]*"\]' "$pgn" 2>/dev/null | sort | uniq -c || true)
echo "faulty games: $(if [ -n "$faults" ]; then echo "$faults" | wc -l; else echo 0; fi)"
[ -n "$faults" ] && echo "$faults" | sed 's/^/  /'
# fastchess also warns of a reported line that goes on past a draw by the fifty-move rule, which
# judges no move and is shown here as any other warning.
if [ -n "$others" ]; then
  echo "other warnings:"
  echo "$others" | sed 's/^/  /'
else
  echo "other warnings: none"
fi
echo "PGN terminations:"
echo "${terminations:-  none}" | sed 's/^ */  /'
# Castlings as the PGN writes them (SAN O-O and O-O-O), by the side that played them.
if [ -s "$pgn" ]; then
  python3 - "$pgn" <<'PARSE'
import re, sys
from collections import Counter
count = Counter()
for game in re.split(r'\n(?=\[Event )', open(sys.argv[1]).read()):
    names = dict(re.findall(r'^\[(White|Black) "([^"]*)"\]', game, re.M))
    moves = re.sub(r'\{[^}]*\}|^\[.*$', ' ', game, flags=re.M)
    black = re.search(r'^\[FEN "[^"]* b ', game, re.M) is not None
    for word in moves.split():
        if re.fullmatch(r'\d+\.(\.\.)?', word) or re.fullmatch(r'1-0|0-1|1/2-1/2|\*', word):
            continue
        if word.startswith('O-O'):
            count[names.get('Black' if black else 'White', '?')] += 1
        black = not black
for name, n in sorted(count.items()):
    print(f"castlings by {name}: {n}")
PARSE
fi
# the final figures: the last report of the log
awk '/^Results of/ { block = "" } { block = block $0 "\n" } END { printf "%s", block }' "$log" |
  grep -E '^(Results of|Elo:|LOS:|Games:|Ptnml)' || true
[ "$status" -eq 0 ] && [ "$finished" -eq "$games" ] && [ -z "$faults" ]
