// Perft speed in million nodes per second: the initial position to depth 6, Kiwipete to depth 5.
#include <benchmark/benchmark.h>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/perft.h"

namespace {

// Both benchmarks share this board, and RunPerft loads its position before timing starts.
Board BenchBoard;

void RunPerft(benchmark::State& state, const char* fen, int depth) {
  // Both calls come before ReadFen, which looks up the checkers in the attack tables and hashes
  // the position with the keys.
  InitTables();
  InitHashKeys();
  ReadFen(BenchBoard, fen);
  uint64_t nodes = 0;
  for (auto _ : state) {
    nodes = Perft(BenchBoard, depth);
    benchmark::DoNotOptimize(nodes);
  }
  state.counters["nodes"] = double(nodes);
  // kIsRate divides by the elapsed time, so the value is the nodes of every iteration in millions:
  // 5,000,000 nodes over 3 iterations in 1.5 s give 10.
  state.counters["Mnps"] = benchmark::Counter(double(nodes) * 1e-6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_PerftInitialDepth6(benchmark::State& state) { RunPerft(state, InitialFen, 6); }
void BM_PerftKiwipeteDepth5(benchmark::State& state) {
  RunPerft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5);
}

BENCHMARK(BM_PerftInitialDepth6)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PerftKiwipeteDepth5)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
