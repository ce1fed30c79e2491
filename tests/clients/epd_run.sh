#!/usr/bin/env bash
# Runs an EPD suite through the engine over a pipe and checks the run's score lines.
# Usage: epd_run.sh TAVIN EPDFILE [SECONDS] [CONFIRMATIONS] [TIMEOUT_SECONDS]
# Standard input stays open for the whole run, because the engine ends at once when its input
# closes during a search; "quit" goes only after the last position's score line.
set -u
tavin=$1
epd=$2
seconds=${3:-1}
confirmations=${4:-3}
limit=${5:-60}

[ -x "$tavin" ] || { echo "engine not found: $tavin"; exit 1; }
[ -r "$epd" ] || { echo "EPD file not found: $epd"; exit 1; }

# The run ends at the first line too short to be a position.
positions=$(awk 'length($0) < 5 { exit } { n++ } END { print n + 0 }' "$epd")

work=$(mktemp -d)
engine_pid=
cleanup() {
  [ -n "$engine_pid" ] && kill "$engine_pid" 2>/dev/null
  exec 3>&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/in"
(cd "$work" && exec "$tavin" <"$work/in" >"$work/out" 2>&1) &
engine_pid=$!
exec 3>"$work/in"
echo "epdtest $epd $seconds $confirmations" >&3

deadline=$((SECONDS + limit))
while :; do
  scores=$(grep -c '^Score: ' "$work/out")
  [ "$scores" -ge "$positions" ] && break
  if ! kill -0 "$engine_pid" 2>/dev/null; then
    echo "FAIL: the engine ended after $scores of $positions positions"
    cat "$work/out"
    exit 1
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "FAIL: no end of the run after $limit s ($scores of $positions positions)"
    cat "$work/out"
    exit 1
  fi
  sleep 0.2
done
echo quit >&3
exec 3>&-
wait "$engine_pid"
status=$?
engine_pid=
cat "$work/out"

fail() { echo "FAIL: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit code $status"
grep -Eq "^Score: [0-9]+ / $positions\$" "$work/out" || fail "no final 'Score: X / $positions' line"
[ "$(grep -c '^<Sq. time> = [0-9]*\.[0-9]\{6\}$' "$work/out")" -eq "$positions" ] ||
  fail "not one '<Sq. time> = ...' line per position"
# Each position's score line counts one more tested position.
tested=$(sed -n 's/^Score: [0-9]* \/ \([0-9]*\)$/\1/p' "$work/out" | tr '\n' ' ')
[ "$tested" = "$(seq -s ' ' 1 "$positions") " ] || fail "tested counts run '$tested'"
echo "PASS: $(grep '^Score: ' "$work/out" | tail -1), $(grep '^<Sq. time>' "$work/out" | tail -1)"
