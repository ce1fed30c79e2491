#!/usr/bin/env bash
# Tavin under a real xboard on a virtual X server, in the modes a user reaches from its menus:
#   analysis: xboard analyses a game file, sending its moves while the analysis runs, then the
#             user switches to Machine Black; the engine must follow the game and answer with a
#             legal move.
#   st:       a game against Fairy-Max at a fixed time per move (-st); every move of Tavin's
#             comes within the time.
#   sd:       a game against Fairy-Max at a fixed depth (-depth, sent as "sd"); no report goes deeper, and the
#             moves come quickly although the clock is long.
#   fischerandom: a Chess960 game of Tavin against itself (-variant fischerandom; Debian's
#             Fairy-Max does not play it) from a fixed start position with the kings off the
#             e-file, at a fixed depth: xboard must tell both the variant, and every move of both
#             sides must be legal, castlings (sent as O-O and O-O-O) among them.
# Usage: xboard_modes.sh analysis|st|sd|fischerandom TAVIN
# Exits 77 (skipped) when xboard, Xvfb, fairymax (for st and sd) or xdotool (for analysis) is missing.
set -u
mode=$1
tavin=$2

# shellcheck source=tests/clients/xserver.sh
. "$(dirname "$0")/xserver.sh"
case $mode in
  analysis|st|sd|fischerandom) ;;
  *) echo "usage: $0 analysis|st|sd|fischerandom TAVIN"; exit 2 ;;
esac
xboard=$(find_tool xboard) || exit 77
xvfb=$(find_tool Xvfb) || exit 77
case $mode in
  analysis) xdotool=$(find_tool xdotool) || exit 77 ;;
  st|sd) fairymax=$(find_tool fairymax) || exit 77 ;;
esac
[ -x "$tavin" ] || { echo "FAIL: engine not found: $tavin"; exit 1; }

start_xvfb "$xvfb" 1024x768x24
export DISPLAY=:$display

mkdir -p "$work/home" "$work/engine"
debug=$work/xboard.debug
common=(-fcp "$tavin" -fd "$work/engine" -debug -nameOfDebugFile "$debug"
  -popupExitMessage false -saveSettingsOnExit false)
default_sigint=(env --default-signal=INT)
"${default_sigint[@]}" true 2>/dev/null || default_sigint=()
start_xboard() {
  HOME=$work/home setsid "${default_sigint[@]}" "$xboard" "${common[@]}" "$@" >"$work/xboard.out" 2>&1 </dev/null &
  xboard_pid=$!
}

# Waits up to $2 seconds for a line of the debug file that matches the pattern.
wait_for() {
  local pattern=$1 seconds=$2
  for _ in $(seq $((seconds * 5))); do
    grep -q -E "$pattern" "$debug" 2>/dev/null && return 0
    kill -0 "$xboard_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# "time sent received" of every move of the engine: from the last line xboard sent it before the
# move to the move itself, in milliseconds.
move_times() {
  awk '/^[0-9]+ >first : / { sent = $1 } /^[0-9]+ <first : move / { print $1 - sent, $5 }' "$debug"
}

case $mode in
  analysis)
    printf '[Event "t"]\n[Site "t"]\n[Date "2026.01.01"]\n[Round "1"]\n[White "a"]\n[Black "b"]\n[Result "*"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 *\n' \
      >"$work/game.pgn"
    start_xboard -lgf "$work/game.pgn" -initialMode AnalyzeFile -td 0.4 -tc 0:20 -inc 0
    wait_for '^[0-9]+ >first : exit' 30 || fail "xboard did not finish analysing the game"
    # Each move sent during the analysis restarts it on the new position, which it echoes.
    for fen in 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2' \
      'r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3'; do
      grep -q -F "<first : $fen" "$debug" || fail "the analysis did not reach $fen"
    done
    window=$(xdotool search --name '^xboard: ' | head -1)
    [ -n "$window" ] || fail "no xboard window"
    # Mode, Machine Black.
    [ -n "$window" ] && xdotool key --window "$window" ctrl+b
    wait_for '^[0-9]+ <first : move ' 30 || fail "no move from the engine as Black"
    ;;
  st)
    start_xboard -noGUI -scp "$fairymax" -sd "$work/engine" -secondComputerString "" -mg 1 -st 0:01 \
      -adjudicateDrawMoves 10 -autoCallFlag true
    wait_for '>first : quit' 120 || fail "the game did not end"
    slowest=$(move_times | sort -n | tail -1)
    echo "moves: $(move_times | wc -l), slowest (ms, move): $slowest"
    [ "$(move_times | wc -l)" -ge 5 ] || fail "fewer than 5 moves from the engine"
    [ "${slowest%% *}" -le 1300 ] || fail "a move took more than its second: $slowest"
    ;;
  sd)
    start_xboard -noGUI -scp "$fairymax" -sd "$work/engine" -secondComputerString "" -mg 1 -depth 4 \
      -tc 60 -inc 0 -adjudicateDrawMoves 16 -autoCallFlag true
    wait_for '>first : quit' 120 || fail "the game did not end"
    grep -q -E '^[0-9]+ >first : sd 4$' "$debug" || fail "xboard did not send sd 4"
    deepest=$(sed -n 's/^[0-9]* <first : *\([0-9][0-9]*\) .*/\1/p' "$debug" | sort -n | tail -1)
    slowest=$(move_times | sort -n | tail -1)
    echo "moves: $(move_times | wc -l), deepest report: $deepest, slowest (ms, move): $slowest"
    [ "$(move_times | wc -l)" -ge 5 ] || fail "fewer than 5 moves from the engine"
    [ "${deepest:-99}" -le 4 ] || fail "a search went deeper than 4: $deepest"
    [ "${slowest%% *}" -le 5000 ] || fail "a move at depth 4 took over 5 s: $slowest"
    ;;
  fischerandom)
    mkdir -p "$work/second"
    start_xboard -noGUI -scp "$tavin" -sd "$work/second" -mg 1 \
      -variant fischerandom -defaultFrcPosition "${FRC_POSITION:-100}" -depth 5 -tc 60 -inc 0 \
      -adjudicateDrawMoves 40 -autoCallFlag true -sgf "$work/game.pgn"
    wait_for '>first : quit' 120 || fail "the game did not end"
    for side in first second; do
      grep -q -E "^[0-9]+ >$side ?: variant fischerandom\$" "$debug" || fail "xboard did not send variant fischerandom to the $side engine"
    done
    touch "$work/game.pgn"
    castlings=$(grep -o -E '<(first |second): move O-O(-O)?' "$debug" | sort | uniq -c | tr '\n' ';')
    echo "moves: $(move_times | wc -l), castlings (count, side, move): ${castlings:-none}"
    sed -n 's/^\[\(FEN\|Result\) "\(.*\)"\]$/  \1 \2/p' "$work/game.pgn"
    grep -o -E '\{[^}]*\} *(1-0|0-1|1/2-1/2|\*) *$' "$work/game.pgn" | sed 's/^/  ending: /'
    [ "$(move_times | wc -l)" -ge 5 ] || fail "fewer than 5 moves from the engine"
    grep -q -E '^\[Result "(1-0|0-1|1/2-1/2)"\]' "$work/game.pgn" || fail "the game has no result"
    # Both sides castle in this game as the engine plays it now; should its play change, another
    # FRC_POSITION with a castling of the kings off the e-file keeps the test's point.
    [ -n "$castlings" ] || fail "no castling was played (try another FRC_POSITION)"
    grep -i -E '\{[^}]*(illegal|forfeit|error|crash|disconnect)[^}]*\} *(1-0|0-1|1/2-1/2|\*) *$' "$work/game.pgn" &&
      fail "the game ended by an illegal move or an engine failure"
    ;;
esac

# The engine's own words: no move refused, no error, and xboard saw no illegal move.
from_engine=$(sed -n 's/^[0-9]* <first : //p' "$debug")
[ "$mode" = fischerandom ] && from_engine=$(sed -n 's/^[0-9]* <\(first \|second\): //p' "$debug")
echo "$from_engine" | grep -E '^(Incorrect move|Illegal move|Error|Unknown command|tellusererror)' &&
  fail "the engine refused a move or a command"
grep -i 'illegal move' "$debug" && fail "xboard saw an illegal move"

if [ "$failures" -gt 0 ]; then
  echo "--- the last lines xboard exchanged with the engine:"
  grep -E '^[0-9]+ [<>]first' "$debug" | tail -20
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS: xboard $mode"
