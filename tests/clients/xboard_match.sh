#!/usr/bin/env bash
# Plays a two-game match under a real xboard (on a virtual X server) between Tavin and Fairy-Max,
# both pondering, and checks that both games end with a result, without illegal moves, time
# forfeits, engine crashes or commands the engine does not know beyond the ones it is documented
# not to know.
# Usage: xboard_match.sh xboard|polyglot TAVIN
#   xboard:   Tavin speaks xboard to xboard itself.
#   polyglot: xboard drives polyglot, which drives Tavin over UCI.
# Exits 77 (skipped) when xboard, Xvfb, fairymax or (for polyglot) polyglot is missing.
set -u
mode=$1
tavin=$2
limit=${MATCH_TIME_LIMIT:-200}  # seconds for the whole match, below the ctest timeout

# shellcheck source=tests/clients/xserver.sh
. "$(dirname "$0")/xserver.sh"
case $mode in
  xboard|polyglot) ;;
  *) echo "usage: $0 xboard|polyglot TAVIN"; exit 2 ;;
esac
xboard=$(find_tool xboard) || exit 77
xvfb=$(find_tool Xvfb) || exit 77
fairymax=$(find_tool fairymax) || exit 77
if [ "$mode" = polyglot ]; then polyglot=$(find_tool polyglot) || exit 77; fi
[ -x "$tavin" ] || { echo "FAIL: engine not found: $tavin"; exit 1; }

# Commands the engine may answer as unknown: none, on either side (an xboard-mode engine says
# "Error (unknown command): ...", which the check of the engine's words below also catches).
allowed_unknown=""

start_xvfb "$xvfb" 800x600x24

mkdir -p "$work/home" "$work/engine"
pgn=$work/games.pgn
debug=$work/xboard.debug
engine_log=$work/polyglot.log
if [ "$mode" = xboard ]; then
  first=$tavin
else
  first="$polyglot -noini -ec $tavin -ed $work/engine -log true -lf $engine_log"
fi
# Fairy-Max answers commands it does not know, such as "computer", with a crash now and then,
# so it is not told that its opponent is a program. A background job of a script starts with
# SIGINT ignored; xboard gets it back at its default, as when a user starts it, because xboard
# interrupts its engines with SIGINT and they inherit what xboard has.
default_sigint=(env --default-signal=INT)
"${default_sigint[@]}" true 2>/dev/null || default_sigint=()
HOME=$work/home DISPLAY=:$display setsid "${default_sigint[@]}" "$xboard" \
  -fcp "$first" -fd "$work/engine" -scp "$fairymax" -sd "$work/engine" -secondComputerString "" \
  -mg 2 -tc 0:05 -inc 0.1 -autoCallFlag true -adjudicateDrawMoves 100 -ponderNextMove true \
  -sgf "$pgn" -debug -nameOfDebugFile "$debug" \
  -noGUI -popupExitMessage false -saveSettingsOnExit false \
  >"$work/xboard.out" 2>&1 </dev/null &
xboard_pid=$!

# Engine processes that have ended but not been reaped, below xboard: "pid comm exitcode".
ended_engines() {
  ps -e -o pid=,ppid=,stat=,comm= | awk -v root="$xboard_pid" '
    { parent[$1] = $2; state[$1] = $3; name[$1] = $4 }
    END {
      for (p in parent) {
        q = p
        while (q in parent && q != root && q > 1) q = parent[q]
        if (q == root && state[p] ~ /^Z/ && name[p] ~ /^(tavin|polyglot)/) print p, name[p]
      }
    }' | while read -r pid name; do
    # Field 52 of /proc/PID/stat is the wait status of an unreaped process.
    status=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{ print $50 }')
    echo "$pid $name ${status:-?}"
  done
}

describe_status() {
  local status=$1
  case $status in
    ''|*[!0-9]*) echo "an unknown status" ;;
    *) if [ $((status & 127)) -ne 0 ]; then
         echo "signal $((status & 127)) ($(kill -l $((status & 127)) 2>/dev/null))"
       else
         echo "exit code $((status >> 8))"
       fi ;;
  esac
}

start=$SECONDS
while kill -0 "$xboard_pid" 2>/dev/null; do
  if [ $((SECONDS - start)) -ge "$limit" ]; then
    fail "the match did not end within $limit s"
    break
  fi
  # An engine that cannot be started leaves xboard waiting with no game.
  if grep -q 'Failed to start' "$work/xboard.out" 2>/dev/null; then
    fail "$(grep -m1 'Failed to start' "$work/xboard.out")"
    break
  fi
  # xboard sends "quit" to the engines at the end; an engine gone before that has crashed.
  if ! grep -q '>first : quit' "$debug" 2>/dev/null; then
    # Only a death counts: an engine that exits with code 0 has obeyed a "quit" whose line the
    # debug file has not shown yet, and one already reaped has no status left to judge.
    ended=$(ended_engines | awk '$3 ~ /^[0-9]+$/ && $3 != 0')
    if [ -n "$ended" ]; then
      while read -r pid name status; do
        fail "$name (pid $pid) ended during the match by $(describe_status "$status")"
      done <<<"$ended"
      echo "--- the last lines xboard exchanged with the first engine:"
      grep -E '^[0-9]+ [<>]first' "$debug" | tail -12
      grep -n 'Interrupting first' "$debug" | head -3 |
        sed 's/^/    xboard debug line /; s/$/ (xboard sends SIGINT to the engine here)/'
      exit 1
    fi
  fi
  sleep 0.5
done
kill -0 "$xboard_pid" 2>/dev/null || { wait "$xboard_pid"; echo "xboard ended with code $?"; }
echo "match took $((SECONDS - start)) s"

# The games: two records, each finished with a result and ended by the board, not by an error.
[ -s "$pgn" ] || { fail "no PGN file was written"; pgn=/dev/null; }
games=$(grep -c '^\[Result ' "$pgn")
[ "$games" -eq 2 ] || fail "$games game records instead of 2"
grep -E '^\[(White|Black|Result) ' "$pgn"
while read -r result; do
  case $result in
    1-0|0-1|1/2-1/2) ;;
    *) fail "a game ended without a result: [Result \"$result\"]" ;;
  esac
done < <(sed -n 's/^\[Result "\(.*\)"\]/\1/p' "$pgn")
[ "$(grep -c '^\[White "Tavin' "$pgn")" -eq 1 ] && [ "$(grep -c '^\[Black "Tavin' "$pgn")" -eq 1 ] ||
  fail "Tavin did not play one game with each colour"
# The comment before each result says how the game ended.
endings=$(grep -o -E '\{[^}]*\} *(1-0|0-1|1/2-1/2|\*) *$' "$pgn")
echo "endings:"; echo "$endings" | sed 's/^/  /'
echo "$endings" | grep -i -E 'illegal|time|forfeit|error|exit|crash|unexpected|disconnect|false' &&
  fail "a game ended by an illegal move, a time forfeit or an engine failure"

# The engine's own words: no move refused, and no unknown command beyond the allowed ones.
if [ "$mode" = xboard ]; then
  from_engine=$(sed -n 's/^[0-9]* <first : //p' "$debug")
  grep -q -E '^[0-9]+ >first : xboard' "$debug" || fail "xboard never spoke to the engine"
else
  from_engine=$(sed -n 's/^[0-9.]* Engine->Adapter: //p' "$engine_log")
  grep -q 'Adapter->Engine: uci$' "$engine_log" || fail "polyglot never spoke UCI to the engine"
  [ "$(grep -c 'Engine->Adapter: bestmove ' "$engine_log")" -gt 10 ] ||
    fail "fewer than 10 bestmove lines from the engine"
fi
echo "$from_engine" | grep -E '^(Incorrect move|Illegal move|Error)' && fail "the engine refused a move or reported an error"
unknown=$(echo "$from_engine" | sed -n 's/^Unknown command: //p')
if [ -n "$unknown" ]; then
  echo "unknown commands answered by the engine (count, first word):"
  echo "$unknown" | awk '{ print $1 }' | sort | uniq -c | sed 's/^/  /'
fi
while read -r line; do
  [ -n "$line" ] || continue
  word=${line%% *}
  case " $allowed_unknown " in
    *" $word "*) ;;
    *) fail "the engine did not know a command the front end sent: '$line'" ;;
  esac
done <<<"$unknown"
grep -i 'illegal move' "$debug" && fail "xboard saw an illegal move"

# The engines ponder ("hard"): in xboard mode an opponent's move that Tavin expected is answered
# by the pondering search, with no position shown for a fresh think between the move and the
# answer. Some of the moves must be such hits.
if [ "$mode" = xboard ]; then
  grep -q -E '^[0-9]+ >first : hard$' "$debug" || fail "xboard did not turn pondering on"
  read -r hits misses < <(awk '
    / >first : [a-h][1-8][a-h][1-8][qrbn]?$/ { waiting = 1; fresh = 0; next }
    waiting && / <first : [pnbrqkPNBRQK1-8]+(\/[pnbrqkPNBRQK1-8]+)+ [wb] / { fresh = 1 }
    waiting && / <first : move / { if (fresh) misses++; else hits++; waiting = 0 }
    END { print hits + 0, misses + 0 }' "$debug")
  echo "pondering: $hits moves answered from the pondering, $misses thought about anew"
  [ "$hits" -gt 0 ] || fail "no move was answered from the pondering"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS: two games under $mode, $(echo "$endings" | tr '\n' ';')"
