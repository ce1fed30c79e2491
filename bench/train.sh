#!/usr/bin/env bash
# The training run of a profile-guided build: bench/train.sh BUILD-DIR. Runs the instrumented
# programs of BUILD-DIR over the work the engine spends its time on: the search benchmark's
# fixed-depth searches, perft of two positions, evaluations, and an EPD suite through the engine.
set -euo pipefail
build=$1
data=$(cd "$(dirname "$0")/../tests" && pwd)
if [ -x "$build/bench/bench_search" ]; then
  "$build/bench/bench_search" >/dev/null
  "$build/bench/bench_eval" >/dev/null
fi
# Perft, and an EPD suite at one second a position, through the engine's own command loop.
"$build/tavin" >/dev/null <<COMMANDS
perft 5
setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
perft 4
setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1
perft 5
epdtest $data/clients/wac_first5.epd 1 1
quit
COMMANDS
