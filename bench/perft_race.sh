#!/usr/bin/env bash
# Perft against Stockfish's "go perft": bench/perft_race.sh [-n ROUNDS] ENGINE...
#
# Every count (the initial position to depth 6, Kiwipete to depth 5) runs as a process of its own:
# the engine is started and given the position, and once it has answered "isready" the count is
# timed from the perft command to the line with the total, after which the engine is told to quit
# (so Stockfish's loading of its network is not counted). The engines take turns within each round, the
# order turned round from round to round, so that a drift of the machine's speed falls on all.
# Prints the median time of each count and of their sum per engine, its million nodes per second
# and its speed against Stockfish (above 1: faster). Every count must give the known total.
#
# Environment: STOCKFISH (default /usr/games/stockfish).
set -euo pipefail

rounds=5
while getopts "n:h" option; do
  case $option in
    n) rounds=$OPTARG ;;
    *) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

stockfish=${STOCKFISH:-/usr/games/stockfish}
kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
names=(initial-6 kiwipete-5)
fens=("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" "$kiwipete")
depths=(6 5)
totals=(119060324 193690690)
engines=("$stockfish" "$@")
results=$(mktemp)
trap 'rm -f "$results"' EXIT

# count ENGINE INDEX: prints the milliseconds from the perft command to the engine's total.
count() {
  local engine=$1 i=$2 go=perft pattern=" Nodes: " line start end
  if [ "$engine" = "$stockfish" ]; then go="go perft"; pattern="Nodes searched: "; fi
  coproc ENGINE { exec "$engine" 2>&1; }
  printf 'position fen %s\nisready\n' "${fens[$i]}" >&"${ENGINE[1]}"
  while IFS= read -r line <&"${ENGINE[0]}"; do
    if [[ $line == readyok ]]; then break; fi
  done
  start=$(date +%s%N)
  printf '%s %d\n' "$go" "${depths[$i]}" >&"${ENGINE[1]}"
  while IFS= read -r line <&"${ENGINE[0]}"; do
    if [[ $line == *"$pattern"* ]]; then break; fi
  done
  end=$(date +%s%N)
  local nodes=${line##*"$pattern"}
  echo quit >&"${ENGINE[1]}"
  wait "$ENGINE_PID" || true
  if [ "${nodes// /}" != "${totals[$i]}" ]; then
    echo "$engine: ${names[$i]} counted '${nodes}', not ${totals[$i]}" >&2
    exit 1
  fi
  echo $(((end - start) / 1000000))
}

for ((round = 1; round <= rounds; ++round)); do
  echo "round $round of $rounds" >&2
  order=("${!engines[@]}")
  if ((round % 2 == 0)); then order=($(printf '%s\n' "${order[@]}" | sort -rn)); fi
  for e in "${order[@]}"; do
    sum=0
    for i in "${!names[@]}"; do
      ms=$(count "${engines[$e]}" "$i")
      echo "$e ${names[$i]} $ms" >>"$results"
      sum=$((sum + ms))
    done
    echo "$e sum $sum" >>"$results"
  done
done

median() {  # engine figure
  awk -v e="$1" -v f="$2" '$1 == e && $2 == f { print $3 }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '\n%-40s %12s %12s %12s %8s %9s\n' "median of $rounds runs (ms)" initial-6 kiwipete-5 sum Mnps "x stockfish"
base=$(median 0 sum)
for e in "${!engines[@]}"; do
  sum=$(median "$e" sum)
  awk -v name="${engines[$e]}" -v a="$(median "$e" initial-6)" -v b="$(median "$e" kiwipete-5)" \
    -v s="$sum" -v base="$base" -v nodes=$((totals[0] + totals[1])) 'BEGIN {
    if (length(name) > 40) name = "..." substr(name, length(name) - 36)
    printf "%-40s %12d %12d %12d %8.1f %9.3f\n", name, a, b, s, nodes / s / 1000, base / s }'
done
