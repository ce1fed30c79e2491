#!/usr/bin/env bash
# Self-play from an opening book: bench/book_match.sh [GAMES [BOOK]]
#
# Plays Tavin against itself under fastchess, GAMES games (default 20) at 10+0.1 from the start
# position (no opening file), both engines with OwnBook on and the Polyglot book BOOK (default
# GNU Chess's, /usr/share/games/gnuchess/book.bin of the Debian package gnuchess-book). It prints
# the games finished, any fault fastchess reports (time losses, illegal moves, crashes, stalls,
# disconnections), how many of the games differ (their whole move lists compared) and how many
# distinct book lines they opened with, and the book moves per game: the moves played without a
# search (fastchess writes them with depth 0 and no score), their mean, least and most, checked
# against the engines' "info string book move" lines in fastchess's engine log. fastchess warns
# once per book move that it has no info line to read a score from; those warnings are counted
# apart.
#
# Environment: TAVIN (engine, default build/tavin), TAVIN_FASTCHESS (fastchess binary; default:
# built by ../shared/tools/build-fastchess.sh, else taken from ~/.cache/tavin-tools), TC (default
# 10+0.1), CONCURRENCY (default 3), BOOK_MATCH_DIR (where the log and PGN are kept, default a new
# directory under /tmp).
set -euo pipefail

usage() { sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
games=${1:-20}
book=${2:-/usr/share/games/gnuchess/book.bin}
[ $# -le 2 ] || usage
[[ $games =~ ^[0-9]+$ ]] && [ "$games" -ge 2 ] && [ $((games % 2)) -eq 0 ] || usage
[ -r "$book" ] || { echo "no book at $book (Debian: gnuchess-book)" >&2; exit 1; }
book=$(realpath "$book")

root=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
tavin=$(realpath "${TAVIN:-$root/build/tavin}")
tc=${TC:-10+0.1}
concurrency=${CONCURRENCY:-3}
[ -x "$tavin" ] || { echo "no engine at $tavin (make build)" >&2; exit 1; }

# shellcheck source=bench/fastchess.sh
source "$root/bench/fastchess.sh"

out=${BOOK_MATCH_DIR:-$(mktemp -d /tmp/book_match.XXXXXX)}
mkdir -p "$out"
log=$out/match.log pgn=$out/games.pgn engines=$out/engines.log
rm -f "$log" "$pgn" "$engines"
echo "engine $tavin, book $book, $games games at $tc, concurrency $concurrency; logs in $out"

started=$SECONDS
status=0
(cd "$out" && nice "$fastchess" \
  -engine cmd="$tavin" name=tavin-a -engine cmd="$tavin" name=tavin-b \
  -each proto=uci tc="$tc" option.OwnBook=true "option.Book File=$book" \
  -rounds $((games / 2)) -games 2 -concurrency "$concurrency" \
  -pgnout file="$pgn" \
  -log file="$engines" level=info engine=true append=false) >"$log" 2>&1 || status=$?

finished=$(grep -c '^Finished game' "$log" || true)
echo
echo "$finished of $games games in $((SECONDS - started)) s (fastchess exit status $status)"
faults=$(grep -iE 'loses on time|illegal|disconnect|stall|crash|not responsive' "$log" |
  grep -vE 'Crashed: 0$' | sort | uniq -c || true)
echo "faults: ${faults:-none}"
echo "warnings without an info line to score: $(grep -c 'No info line available' "$log" || true)"
echo "book moves the engines announced: $(grep -c 'info string book move' "$engines" || true)"
grep -E '^(Results of|Elo:|Games:|Ptnml)' "$log" | tail -n 4 || true

python3 - "$pgn" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
games = [g for g in re.split(r'\n(?=\[Event )', text) if g.strip()]
lines, openings, counts = [], [], []
for game in games:
    body = '\n'.join(l for l in game.splitlines() if not l.startswith('['))
    moves = re.findall(r'([^\s{}]+)\s*\{([^}]*)\}', re.sub(r'\d+\.\s*', '', body))
    sans = [m for m, _ in moves]
    book = [c.startswith('/0 ') for _, c in moves]
    lead = next((i for i, b in enumerate(book) if not b), len(book))
    lines.append(' '.join(sans))
    openings.append(' '.join(sans[:lead]))
    counts.append(sum(book))
n = len(games)
print(f"games in the PGN: {n}; distinct games: {len(set(lines))}; distinct book openings: {len(set(openings))}")
if n:
    print(f"book moves per game (both sides): mean {sum(counts) / n:.1f}, least {min(counts)}, most {max(counts)}; "
          f"in all {sum(counts)}")
EOF
