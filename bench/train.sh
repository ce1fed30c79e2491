#!/usr/bin/env bash
# The training run of a profile-guided build: bash bench/train.sh BUILD-DIR [LLVM-PROFDATA]. Runs
# the instrumented engine of BUILD-DIR over the work it spends its time on: the bench's
# fixed-depth searches, perft of three positions and an EPD suite at one second a position. The
# bench's node count is kept in BUILD-DIR/training-nodes, for the finished build to be checked
# against. A clang build writes raw counts into BUILD-DIR/profile; they are merged there into
# tavin.profdata with LLVM-PROFDATA (the one of the compiler's own version).
set -euo pipefail
build=$1
profdata=${2:-llvm-profdata}
data=$(cd "$(dirname "$0")/../tests" && pwd)
"$build/tavin" bench | grep '^Nodes searched:' >"$build/training-nodes"
"$build/tavin" >/dev/null <<COMMANDS
perft 5
setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
perft 4
setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1
perft 5
epdtest $data/clients/wac_first5.epd 1 1
quit
COMMANDS
if compgen -G "$build/profile/*.profraw" >/dev/null; then
  "$profdata" merge -o "$build/profile/tavin.profdata" "$build"/profile/*.profraw
fi
