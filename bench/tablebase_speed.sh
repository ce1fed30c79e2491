#!/usr/bin/env bash
# Search speed with the tablebases loaded against none: bench/tablebase_speed.sh [-n ROUNDS] [PATH]
#
# Runs "tavin -syzygy PATH bench" and "tavin bench" in turn for ROUNDS rounds (default 7; the side
# that starts alternates, so that a drift of the machine's speed falls on both) and prints the
# median nodes per second of each, their ratio (with tables / without; the target is within 2 %)
# and both node counts. PATH defaults to the 3- and 4-piece tables beside the project
# (../shared/data/syzygy); ENGINE names the binary (default build/tavin).
set -euo pipefail
rounds=7
while getopts "n:h" option; do
  case $option in
    n) rounds=$OPTARG ;;
    *) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
path=${1:-$root/../shared/data/syzygy}
engine=${ENGINE:-$root/build/tavin}

with=() without=()
run() { "$engine" "$@" bench 2>&1 | awk '/^Nodes\/second:/ {nps = $2} /^Nodes searched:/ {nodes = $3} END {print nps, nodes}'; }
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then
    read -r a nodesWith < <(run -syzygy "$path"); read -r b nodesWithout < <(run)
  else
    read -r b nodesWithout < <(run); read -r a nodesWith < <(run -syzygy "$path")
  fi
  with+=("$a") without+=("$b")
  echo "round $((i + 1)): with tables $a nps, without $b nps"
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
mw=$(median "${with[@]}") mo=$(median "${without[@]}")
echo "median nps: with tables $mw, without $mo, ratio $(awk -v a="$mw" -v b="$mo" 'BEGIN {printf "%.4f", a / b}')"
echo "nodes searched: with tables $nodesWith, without $nodesWithout"
