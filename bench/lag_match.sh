#!/usr/bin/env bash
# Self-play over a slow link: bench/lag_match.sh [GAMES [LAG]]
#
# Plays Tavin against itself under fastchess at 10+0.1, both sides started through
# bench/lag_wrapper.py, which holds every line the engine prints LAG ms (default 100) before the
# manager reads it, so each move costs that much of the mover's clock on top of its thinking.
# GAMES games (default 40, an even number: each opening of tests/data/openings.epd is played
# with both colours) at concurrency 2, first with the option Move Overhead at 200 ms on both
# engines, then the same games without it (its default, 0). For each run it prints the games
# lost on time (as fastchess reports them, checked against the PGN's "time forfeit"
# terminations), any other fault fastchess reports (stalls, crashes, illegal moves, an engine
# not responding) and the score line. fastchess keeps its own time margin at 0, so a move that
# overruns the clock by a millisecond loses; -recover only restarts an engine that crashed or
# stalled and hides no time loss.
#
# Environment: TAVIN (engine, default build/tavin), TAVIN_FASTCHESS (fastchess binary; default:
# built by ../shared/tools/build-fastchess.sh, else taken from ~/.cache/tavin-tools), TC
# (default 10+0.1), OVERHEAD (the first run's Move Overhead, default 200), CONCURRENCY (default 2),
# LAG_MATCH_DIR (where the logs and PGNs are kept, default a new directory under /tmp).
set -euo pipefail

usage() { sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
games=${1:-40}
lag=${2:-100}
[ $# -le 2 ] || usage
[[ $games =~ ^[0-9]+$ ]] && [ "$games" -ge 2 ] && [ $((games % 2)) -eq 0 ] || usage
[[ $lag =~ ^[0-9]+$ ]] || usage

root=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
tavin=$(realpath "${TAVIN:-$root/build/tavin}")
wrapper=$root/bench/lag_wrapper.py
openings=$root/tests/data/openings.epd
tc=${TC:-10+0.1}
overhead=${OVERHEAD:-200}
concurrency=${CONCURRENCY:-2}
[ -x "$tavin" ] || { echo "no engine at $tavin (make build)" >&2; exit 1; }

# shellcheck source=bench/fastchess.sh
source "$root/bench/fastchess.sh"

out=${LAG_MATCH_DIR:-$(mktemp -d /tmp/lag_match.XXXXXX)}
mkdir -p "$out"
echo "engine $tavin, $games games at $tc, lag $lag ms, concurrency $concurrency; logs in $out"

# run LABEL [OPTION...]: one match, both engines given the options; prints its figures.
run() {
  local label=$1
  shift
  local log=$out/$label.log pgn=$out/$label.pgn
  rm -f "$log" "$pgn"
  local started=$SECONDS status=0
  (cd "$out" && "$fastchess" \
    -engine cmd="$wrapper" args="--lag $lag $tavin" name=tavin-a "$@" \
    -engine cmd="$wrapper" args="--lag $lag $tavin" name=tavin-b "$@" \
    -each proto=uci tc="$tc" \
    -openings file="$openings" format=epd order=sequential \
    -rounds $((games / 2)) -games 2 -concurrency "$concurrency" -recover \
    -pgnout file="$pgn" timeleft=true latency=true \
    -log file="$out/$label.engines.log" level=info engine=true append=false) >"$log" 2>&1 ||
    status=$?
  local finished time_losses forfeits faults
  finished=$(grep -c '^Finished game' "$log" || true)
  time_losses=$(grep '^Finished game' "$log" | grep -c 'loses on time' || true)
  forfeits=$(grep -c '^\[Termination "time forfeit"\]' "$pgn" 2>/dev/null || true)
  echo
  echo "== $label: $finished of $games games in $((SECONDS - started)) s (fastchess exit status $status)"
  echo "games lost on time: $time_losses (PGN time forfeits: ${forfeits:-0})"
  grep '^Finished game' "$log" | grep 'loses on time' | sed 's/^/  /' || true
  faults=$(grep -iE 'stall|disconnect|crash|illegal|not responsive|warning' "$log" |
    grep -vE 'loses on time|Crashed: 0$' | sort | uniq -c || true)
  if [ -n "$faults" ]; then
    echo "other warnings:"
    echo "$faults" | sed 's/^/  /'
  else
    echo "other warnings: none"
  fi
  # The clocks as fastchess kept them (tl= after each move, latency= the time it measured past
  # the engine's own last report).
  if [ -s "$pgn" ]; then
    grep -oE 'tl=-?[0-9.]+s, latency=-?[0-9.]+s' "$pgn" | sed -E 's/[^-0-9. ]//g' |
      awk '{ n++; if (n == 1 || $1 < low) low = $1; sum += $2 }
           END { if (n) printf "lowest clock after a move: %.3f s; mean latency %.1f ms over %d moves\n",
                 low, 1000 * sum / n, n }'
  fi
  grep -E '^(Results of|Elo:|LOS:|Games:|Ptnml)' "$log" | tail -n 5 || true
}

run "overhead-$overhead" option.Move\ Overhead="$overhead"
run "overhead-default"
