# Sourced by the test scripts that play under fastchess: sets fastchess to its binary
# ($TAVIN_FASTCHESS, else the one build-fastchess.sh made), or skips the test (exit 77).
fastchess=${TAVIN_FASTCHESS:-}
if [ -z "$fastchess" ]; then
  for candidate in "${HOME:-/tmp}"/.cache/tavin-tools/fastchess-*/fastchess; do
    [ -x "$candidate" ] && fastchess=$candidate
  done
fi
if [ -z "$fastchess" ] || [ ! -x "$fastchess" ]; then
  echo "SKIP: fastchess is not built (run ../shared/tools/build-fastchess.sh, or set TAVIN_FASTCHESS)"
  exit 77
fi

# judge_match LIMIT LOG GAMES STATUS: the verdict on a match that fastchess (exit status STATUS)
# logged in LOG, with its PGN beside it (LOG's name with .pgn): every one of GAMES games finished,
# none by a loss on time, an illegal move, a crash or a stalled connection. Prints "ok: ..." with
# the result and the slowest answer (and the games), or "FAIL: ..." with the log's end, and
# returns 1 then.
judge_match() {
  local limit=$1 log=$2 games=$3 status=$4 finished faults slowest
  finished=$(grep -c '^Finished game' "$log")
  faults=$(grep -E 'loses on time|illegal move|disconnects|stalls|Crashed: [1-9]|Timeouts: [1-9]' "$log")
  if [ "$status" -ne 0 ] || [ "$finished" -ne "$games" ] || [ -n "$faults" ]; then
    echo "FAIL: $limit: exit status $status, $finished of $games games finished"
    [ -n "$faults" ] && echo "$faults"
    tail -20 "$log"
    return 1
  fi
  slowest=$(grep -oE ' [0-9]+\.[0-9]+s\}' "${log%.log}.pgn" | tr -d ' s}' | sort -n | tail -1)
  echo "ok: $limit: $(grep -E '^Games: ' "$log" | tail -1)${slowest:+, slowest answer ${slowest} s}"
  grep '^Finished game' "$log" | sed 's/^/  /'
}
