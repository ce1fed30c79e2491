#!/usr/bin/env bash
# The tests of the Windows build (make test-windows), under Wine:
#  1. the unit and transcript test programs built for Windows (ctest in the Windows build);
#  2. the tests that drive the engine binary (UCI and xboard sessions through pipes, lines typed
#     during a search, the file commands, books, tablebases, annotation), built for Linux, with
#     tavin.exe in the place of the engine (TAVIN_ENGINE);
#  3. tavin.exe against the Linux build under fastchess: 20 games at 10+0.1 and 10 at 0.2 s a
#     move, with no loss on time, illegal move or disconnection.
# Usage: run.sh LINUX_BUILD WINDOWS_BUILD JOBS
# Wine is /usr/lib/wine/wine64 or $TAVIN_WINE; its prefix is made once, in WINDOWS_BUILD/wine.
# Without Wine the stage is skipped with one line.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
linux=$(realpath "$1")
windows=$(realpath "$2")
jobs=${3:-2}
wine=${TAVIN_WINE:-/usr/lib/wine/wine64}
exe=$windows/tavin.exe
if [ ! -x "$wine" ]; then
  echo "SKIP: Wine is not installed ($wine; Debian: wine64): the Windows tests are not run"
  exit 0
fi
[ -f "$exe" ] || { echo "FAIL: no $exe"; exit 1; }

export WINEDEBUG=-all WINEPREFIX=$windows/wine TAVIN_WINE=$wine
# No test may wait for input of the terminal or pipe this was started from.
exec </dev/null
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
fi
# One Wine server and one set of Wine's own services for the whole run, started once the prefix
# is complete: otherwise a server still finishing the prefix, or ending after the last program,
# can fail the start of the next tavin.exe. Started here, with no output to hold open, they
# keep no test's output pipe from closing.
wineserver=${TAVIN_WINESERVER:-$(dirname "$wine")/wineserver}
if [ -x "$wineserver" ]; then
  "$wineserver" -w
  "$wineserver" -p >/dev/null 2>&1
  "$wine" wineboot >/dev/null 2>&1
  trap '"$wineserver" -k >/dev/null 2>&1' EXIT
fi

failures=0
stage() {
  local name=$1
  shift
  local start=$SECONDS
  if "$@"; then
    echo "ok: $name ($((SECONDS - start)) s)"
  else
    echo "FAIL: $name ($((SECONDS - start)) s)"
    failures=$((failures + 1))
  fi
}

unit_tests() { (cd "$windows" && ctest --output-on-failure -j "$jobs"); }

# Each program runs in as many shards as there are jobs; the console transcripts and the Unix
# signal and file-mode tests skip themselves for an engine other than the build's own.
binary_tests() {
  local program status=0
  export TAVIN_ENGINE=$here/wine_engine.sh TAVIN_WINDOWS_EXE=$exe
  for program in shell_tests tools_tests; do
    local pids=() shard
    for ((shard = 0; shard < jobs; shard++)); do
      GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$linux/tests/$program" --gtest_brief=1 \
        --gtest_filter="${TAVIN_WINDOWS_FILTER:-*}" >"$windows/$program.$shard.log" 2>&1 &
      pids+=($!)
    done
    for ((shard = 0; shard < jobs; shard++)); do
      if ! wait "${pids[$shard]}"; then
        status=1
        cat "$windows/$program.$shard.log"
      fi
    done
  done
  unset TAVIN_ENGINE
  return $status
}

# Without fastchess the match says so and counts as passed.
match() {
  bash "$here/fastchess_wine.sh" "$here/wine_engine.sh" "$linux/tavin" "$source_dir/tests/data/openings.epd"
  local status=$?
  [ $status -eq 77 ] || return $status
}

stage "Windows unit and transcript tests under Wine" unit_tests
stage "engine sessions with tavin.exe under Wine" binary_tests
TAVIN_WINDOWS_EXE=$exe stage "fastchess: tavin.exe under Wine against the Linux build" match
[ $failures -eq 0 ]
