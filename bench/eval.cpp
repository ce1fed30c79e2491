// Speed of the static evaluation: full evaluations per second over fixed middlegame positions,
// with the pawn table warm (every probe hits) and cold (every probe recomputes the entry).
#include <benchmark/benchmark.h>

#include "board/bitboard.h"
#include "board/board.h"
#include "eval/eval.h"
#include "eval/pawns.h"

namespace {

const char* const MiddlegameFens[] = {
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 14",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 25",
    "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - - 0 20",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 17",
    "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R w KQkq - 0 7",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PNBPN2/PB3PPP/R2Q1RK1 w - - 0 10",
    "3r1rk1/p1q2ppp/1pn1p3/2b5/2P1P3/P1N1BP2/1P1Q2PP/2R2RK1 b - - 0 18",
};
constexpr int PositionCount = sizeof MiddlegameFens / sizeof MiddlegameFens[0];

Board Positions[PositionCount];

void Setup() {
  InitTables();
  InitHashKeys();
  AllocPawnTable(9986);
  for (int i = 0; i < PositionCount; ++i) ReadFen(Positions[i], MiddlegameFens[i]);
}

void EvaluateWarm(benchmark::State& state) {
  Setup();
  for (const Board& board : Positions) benchmark::DoNotOptimize(Evaluate(board, -50000, 50000));
  for (auto _ : state) {
    for (const Board& board : Positions) benchmark::DoNotOptimize(Evaluate(board, -50000, 50000));
  }
  state.SetItemsProcessed(state.iterations() * PositionCount);
}

void EvaluateCold(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    for (const Board& board : Positions) {
      // spoil the slot of this pawn structure so that the probe has to recompute it
      const uint32_t key = uint32_t(board.hashKey >> 32);
      PawnTable[key % uint32_t(PawnEntryCount)].key = ~key;
      benchmark::DoNotOptimize(Evaluate(board, -50000, 50000));
    }
  }
  state.SetItemsProcessed(state.iterations() * PositionCount);
}

}  // namespace

BENCHMARK(EvaluateWarm);
BENCHMARK(EvaluateCold);
BENCHMARK_MAIN();
