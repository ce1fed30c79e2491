#!/usr/bin/env bash
# A match of the Windows build under Wine against the Linux build under fastchess, at a clock
# and at a fixed time per move: every game must end with a result, none by a loss on time, an
# illegal move, a crash or a stalled connection.
# Usage: fastchess_wine.sh WINDOWS_ENGINE LINUX_ENGINE OPENINGS   (WINDOWS_ENGINE: a program that
# starts tavin.exe under Wine, such as wine_engine.sh with $TAVIN_WINDOWS_EXE set).
# $TAVIN_WINE_MATCHES overrides the matches ("tc=10+0.1:12 st=0.2:6", LIMIT:GAMES each).
# fastchess is found as tests/clients/fastchess_match.sh finds it; exits 77 (skipped) without it.
set -u
windows=$(realpath "$1")
linux=$(realpath "$2")
openings=$(realpath "$3")

source "$(dirname "${BASH_SOURCE[0]}")/../clients/find_fastchess.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for match in ${TAVIN_WINE_MATCHES:-tc=10+0.1:12 st=0.2:6}; do
  limit=${match%:*}
  games=${match##*:}
  log=$work/${limit//\//_}.log
  # Games past move 8 ($TAVIN_WINE_MAXMOVES) are adjudicated drawn, which keeps the stage short:
  # tavin.exe still answers some 140 times over the 18 games. fastchess allows 200 ms past the
  # clock, as in tests/clients/fastchess_match.sh; Wine's start-up comes before the first "uci"
  # and is given by the start-up timeout.
  (cd "$work" && timeout 900 "$fastchess" \
    -engine cmd="$windows" name=tavin-windows -engine cmd="$linux" name=tavin-linux \
    -each proto=uci "$limit" timemargin=200 \
    -openings file="$openings" format=epd order=random \
    -rounds $((games / 2)) -games 2 -concurrency 2 -maxmoves "${TAVIN_WINE_MAXMOVES:-8}" \
    -pgnout file="${log%.log}.pgn") >"$log" 2>&1
  judge_match "$limit" "$log" "$games" $? || failures=$((failures + 1))
done
[ $failures -eq 0 ]
