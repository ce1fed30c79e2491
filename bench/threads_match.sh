#!/usr/bin/env bash
# What threads are worth in games: bench/threads_match.sh [GAMES [MATCH...]]
#
# Each MATCH is A:B, Tavin at Threads A against Tavin at Threads B, or phalanx:N, Tavin at
# Threads N against Phalanx (/usr/games/phalanx -b- -l-: no book, no log), which speaks xboard
# only and plays here through bench/xboard_adapter.py, a UCI front for it. GAMES games a match
# (default 200, an even number: each opening is played with both colours) from random openings
# of ../shared/data/openings.epd (else bench/strength_openings.epd) under fastchess, Hash 64 for
# Tavin. The default matches are 4:1, 8:4, phalanx:1, phalanx:4 and phalanx:8. Prints one row a
# match: the games, W-L-D, the score and the Elo difference of the first player with its error,
# as fastchess reports them. Games between two Tavins end early by the usual adjudication (both
# sides' scores beyond 4 pawns for 3 moves; within 0.1 pawn for 8 moves from move 40); games
# against Phalanx, which reports no scores through the adapter, are played out. Run it under
# taskset on cores of its own: a match of a 4-thread engine at concurrency 1 wants five.
# With TC1 the first player plays at that clock instead (TC1=30+0.3 and match 1:1 or phalanx:1:
# what three times the time is worth to one thread, the most that a team of threads that reaches
# a depth three times sooner could give). With TAVIN2 the second player of a match between two
# Tavins is that build (TAVIN2=old/tavin and match 4:4: what a change of the parallel search is
# worth at four threads, the two builds side by side).
#
# Environment: TAVIN (engine, default build/tavin), PHALANX (default /usr/games/phalanx),
# TAVIN_FASTCHESS (fastchess binary; default: built by ../shared/tools/build-fastchess.sh, else
# taken from ~/.cache/tavin-tools), TC (default 10+0.1), CONCURRENCY (default 1),
# THREADS_MATCH_DIR (where the logs and PGNs are kept, default a new directory under /tmp).
set -euo pipefail

usage() { sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
games=${1:-200}
[[ $games =~ ^[0-9]+$ ]] && [ "$games" -ge 2 ] && [ $((games % 2)) -eq 0 ] || usage
shift || true

root=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
tavin=$(realpath "${TAVIN:-$root/build/tavin}")
phalanx=${PHALANX:-/usr/games/phalanx}
openings=$root/../shared/data/openings.epd
[ -f "$openings" ] || openings=$root/bench/strength_openings.epd
tc=${TC:-10+0.1}
tc1=${TC1:-$tc}
tavin2=$(realpath "${TAVIN2:-$tavin}")
concurrency=${CONCURRENCY:-1}
[ -x "$tavin" ] || { echo "no engine at $tavin (make build)" >&2; exit 1; }
[ -x "$tavin2" ] || { echo "no engine at $tavin2" >&2; exit 1; }
matches=("$@")
[ ${#matches[@]} -gt 0 ] || matches=(4:1 8:4 phalanx:1 phalanx:4 phalanx:8)
for match in "${matches[@]}"; do
  [[ $match =~ ^([0-9]+|phalanx):[0-9]+$ ]] || usage
done

# shellcheck source=bench/fastchess.sh
source "$root/bench/fastchess.sh"

out=${THREADS_MATCH_DIR:-$(mktemp -d /tmp/threads_match.XXXXXX)}
mkdir -p "$out"
echo "engine $tavin${TAVIN2:+ (second player $tavin2)}, $games games a match at $tc${TC1:+ (first player $tc1)}, concurrency $concurrency; logs in $out"

printf '\n%-22s %7s %15s %8s %18s %6s\n' "match" "games" "W-L-D" "score" "Elo difference" "time"
for match in "${matches[@]}"; do
  first=${match%:*} second=${match#*:}
  suffix=
  [ "$tc1" = "$tc" ] || suffix=-$tc1
  if [ "$first" = phalanx ]; then
    name1=tavin-t$second$suffix name2=phalanx
    args=(-engine "cmd=$tavin" "name=$name1" "option.Threads=$second" option.Hash=64 "tc=$tc1"
          -engine "cmd=$root/bench/xboard_adapter.py" "args=$phalanx -b- -l-" "name=$name2" "tc=$tc")
    adjudication=()
  else
    name1=tavin-t$first$suffix name2=tavin-t$second
    [ "$tavin2" = "$tavin" ] || name2=$name2-2
    args=(-engine "cmd=$tavin" "name=$name1" "option.Threads=$first" option.Hash=64 "tc=$tc1"
          -engine "cmd=$tavin2" "name=$name2" "option.Threads=$second" option.Hash=64 "tc=$tc")
    adjudication=(-resign movecount=3 score=400 twosided=true -draw movenumber=40 movecount=8 score=10)
  fi
  log=$out/$name1-vs-$name2.log
  pgn=$out/$name1-vs-$name2.pgn
  rm -f "$log" "$pgn"
  started=$SECONDS
  (cd "$out" && "$fastchess" "${args[@]}" -each proto=uci \
    -openings file="$openings" format=epd order=random -rounds $((games / 2)) -games 2 -repeat \
    -concurrency "$concurrency" "${adjudication[@]}" -recover -pgnout file="$pgn") >"$log" 2>&1 || true
  result=$(grep -E '^Games:' "$log" | tail -n 1)
  elo=$(grep -E '^Elo:' "$log" | tail -n 1 | sed -E 's/^Elo: ([^ ]+) \+\/- ([^,]+),.*/\1 +- \2/')
  played=$(sed -E 's/^Games: ([0-9]+).*/\1/' <<<"$result")
  wld=$(sed -E 's/.*Wins: ([0-9]+), Losses: ([0-9]+), Draws: ([0-9]+).*/\1-\2-\3/' <<<"$result")
  score=$(sed -E 's/.*\(([0-9.]+) %\).*/\1 %/' <<<"$result")
  printf '%-22s %7s %15s %8s %18s %5ss\n' "$name1 vs $name2" "${played:-0}" "${wld:--}" "${score:--}" \
    "${elo:--}" "$((SECONDS - started))"
done
