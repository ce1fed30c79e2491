// The parallel search at 1, 2, 4 and 8 threads over the bench positions: nodes per second of
// every thread together, each position searched for a fixed time, and the time to complete each
// position's bench depth from an empty table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "board/bitboard.h"
#include "board/board.h"
#include "search/deepening.h"
#include "search/search.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/console.h"
#include "tools/bench.h"

namespace {

constexpr int TimedPositions = 10;
constexpr int TimedSearchMs = 1000;

bool TablesReady = false;

void Setup(int threads) {
  if (!TablesReady) {
    InitTables();
    InitHashKeys();
    UciMode = 1;
    AllocHashTables();
    // No progress lines from the searches.
    UciMode = 0;
    TablesReady = true;
  }
  SetThreadCount(threads);
}

// Nodes per second: each of the first positions searched for a fixed time, the stop coming from
// a timer thread as a "stop" from the front end would.
void NodesPerSecond(benchmark::State& state) {
  Setup(int(state.range(0)));
  uint64_t nodes = 0;
  for (auto _ : state) {
    for (int i = 0; i < TimedPositions; i++) {
      Board board;
      ReadFen(board, BenchPositions[i].fen);
      ClearHashTables();
      std::thread timer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(TimedSearchMs));
        StopRequest = StopMoveNow;
      });
      SearchFixedDepth(board, MaxPly - 1);
      timer.join();
      nodes += SearchNodes();
    }
  }
  state.counters["nps"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
  SetThreadCount(1);
}

// Time to depth: every bench position one ply deeper than its bench depth, so that each search
// lasts long enough for the helpers to matter; the time per position is the mean.
void TimeToDepth(benchmark::State& state) {
  Setup(int(state.range(0)));
  uint64_t nodes = 0;
  double elapsedMs = 0;
  for (auto _ : state) {
    for (const BenchPosition& position : BenchPositions) {
      Board board;
      ReadFen(board, position.fen);
      ClearHashTables();
      const auto start = std::chrono::steady_clock::now();
      SearchFixedDepth(board, position.depth + 1);
      elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      nodes += SearchNodes();
    }
  }
  state.counters["msPerPosition"] = elapsedMs / double(state.iterations() * BenchPositionCount);
  state.counters["nps"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
  SetThreadCount(1);
}

}  // namespace

BENCHMARK(NodesPerSecond)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TimeToDepth)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
