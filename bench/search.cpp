// Search speed and signature: a fixed set of positions, each searched to a fixed depth from an
// empty hash table. The total node count is the search's signature (it changes only when the
// tree does); nodes per second measure the speed.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "board/bitboard.h"
#include "board/board.h"
#include "search/deepening.h"
#include "search/search.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/console.h"
#include "tools/bench.h"

namespace {

void SearchPositions(benchmark::State& state) {
  InitTables();
  InitHashKeys();
  UciMode = 1;
  AllocHashTables();
  Board board;
  uint64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const BenchPosition& position : BenchPositions) {
      state.PauseTiming();
      ResizeHashTables(32);
      HashAge = 0;
      ReadFen(board, position.fen);
      state.ResumeTiming();
      const SearchResult result = SearchFixedDepth(board, position.depth);
      total += result.nodes + result.qnodes;
    }
  }
  state.counters["nodes"] = benchmark::Counter(double(total));
  state.counters["nps"] =
      benchmark::Counter(double(total) * double(state.iterations()), benchmark::Counter::kIsRate);
  printf("Signature: %llu nodes\n", static_cast<unsigned long long>(total));
}

}  // namespace

BENCHMARK(SearchPositions)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
