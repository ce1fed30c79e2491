#!/usr/bin/env bash
# The rating ladder of UCI_Elo: bench/strength_ladder.sh [GAMES [RUNG...]]
#
# Each RUNG is a rating X, for Tavin at UCI_Elo X against Stockfish 15.1 (/usr/games/stockfish) at
# UCI_Elo X, both with UCI_LimitStrength true; or two ratings A:B, for Tavin at A against Tavin
# at B. GAMES games a rung (default 200, an even number: each opening is played with both
# colours), from random openings of bench/strength_openings.epd, under fastchess. The default
# rungs are 1400 1800 2200 and the top of the range (at the top and above it Tavin plays at full
# strength), then 1400:1800 and the top less 400 against the top. Prints one table row a rung:
# the score, and the Elo difference of the first player and its error, as fastchess reports them
# (a difference near 0 means the rating holds on Stockfish's scale). The PGNs stay in the output
# directory for bench/blunder_rate.py.
#
# Environment: TAVIN (engine, default build/tavin), STOCKFISH (default /usr/games/stockfish),
# TAVIN_FASTCHESS (fastchess binary; default: built by ../shared/tools/build-fastchess.sh, else
# taken from ~/.cache/tavin-tools), TC (default 10+0.1), CONCURRENCY (default 8; the matches run
# under nice), OVERHEAD (Stockfish's Move Overhead, default 100 ms: on a busy machine it loses
# games on time with its default of 10; Tavin keeps its own default), STRENGTH_LADDER_DIR (where
# the logs and PGNs are kept, default a new directory under /tmp).
set -euo pipefail

usage() { sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
games=${1:-200}
[[ $games =~ ^[0-9]+$ ]] && [ "$games" -ge 2 ] && [ $((games % 2)) -eq 0 ] || usage
shift || true

root=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
tavin=$(realpath "${TAVIN:-$root/build/tavin}")
stockfish=${STOCKFISH:-/usr/games/stockfish}
openings=$root/bench/strength_openings.epd
tc=${TC:-10+0.1}
concurrency=${CONCURRENCY:-8}
overhead=${OVERHEAD:-100}
[ -x "$tavin" ] || { echo "no engine at $tavin (make build)" >&2; exit 1; }
[ -x "$stockfish" ] || { echo "no Stockfish at $stockfish" >&2; exit 1; }

# The range of UCI_Elo, as the engine announces it.
range=$(printf 'uci\nquit\n' | "$tavin" | sed -n 's/^option name UCI_Elo type spin default [0-9]* min \([0-9]*\) max \([0-9]*\)$/\1 \2/p')
[ -n "$range" ] || { echo "$tavin has no UCI_Elo option" >&2; exit 1; }
top=${range#* }
rungs=("$@")
[ ${#rungs[@]} -gt 0 ] || rungs=(1400 1800 2200 "$top" 1400:1800 "$((top - 400)):$top")
for rung in "${rungs[@]}"; do
  [[ $rung =~ ^[0-9]+(:[0-9]+)?$ ]] || usage
done

# shellcheck source=bench/fastchess.sh
source "$root/bench/fastchess.sh"

out=${STRENGTH_LADDER_DIR:-$(mktemp -d /tmp/strength_ladder.XXXXXX)}
mkdir -p "$out"
echo "engine $tavin (UCI_Elo $range), $games games a rung at $tc, concurrency $concurrency; logs in $out"

# engine NAME ELO [CMD [OPTION...]]: adds the fastchess words of one limited-strength engine to
# args.
engine() {
  args+=(-engine "cmd=${3:-$tavin}" "name=$1" option.UCI_LimitStrength=true "option.UCI_Elo=$2" "${@:4}")
}

printf '\n%-32s %7s %15s %8s %18s %6s\n' "rung" "games" "W-L-D" "score" "Elo difference" "time"
for rung in "${rungs[@]}"; do
  args=()
  if [[ $rung == *:* ]]; then
    first=tavin-${rung%:*} second=tavin-${rung#*:}
    engine "$first" "${rung%:*}"
    engine "$second" "${rung#*:}"
  else
    first=tavin-$rung second=stockfish-$rung
    engine "$first" "$rung"
    engine "$second" "$rung" "$stockfish" "option.Move Overhead=$overhead"
  fi
  log=$out/$first-vs-$second.log
  pgn=$out/$first-vs-$second.pgn
  rm -f "$log" "$pgn"
  started=$SECONDS
  (cd "$out" && nice "$fastchess" "${args[@]}" -each proto=uci tc="$tc" option.Hash=16 \
    -openings file="$openings" format=epd order=random -rounds $((games / 2)) -games 2 -repeat \
    -concurrency "$concurrency" -recover -pgnout file="$pgn") >"$log" 2>&1 || true
  result=$(grep -E '^Games:' "$log" | tail -n 1)
  elo=$(grep -E '^Elo:' "$log" | tail -n 1 | sed -E 's/^Elo: ([^ ]+) \+\/- ([^,]+),.*/\1 +- \2/')
  wins=$(sed -E 's/.*Wins: ([0-9]+).*/\1/' <<<"$result")
  losses=$(sed -E 's/.*Losses: ([0-9]+).*/\1/' <<<"$result")
  draws=$(sed -E 's/.*Draws: ([0-9]+).*/\1/' <<<"$result")
  played=$(sed -E 's/^Games: ([0-9]+).*/\1/' <<<"$result")
  score=$(sed -E 's/.*\(([0-9.]+) %\).*/\1 %/' <<<"$result")
  printf '%-32s %7s %15s %8s %18s %5ss\n' "$first vs $second" "$played" "$wins-$losses-$draws" "$score" \
    "$elo" "$((SECONDS - started))"
  timeouts=$(grep -c 'loses on time' "$log" || true)
  [ "$timeouts" -eq 0 ] || echo "  ($timeouts games lost on time)"
done
