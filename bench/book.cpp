// The cost of a book probe (the key, the binary search on disk and the legality of the position's
// moves) in GNU Chess's Polyglot book, in the start position (20 entries) and in one past the book;
// the opening of the file with its key-order check too. Set TAVIN_BOOK for another book.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "board/bitboard.h"
#include "board/board.h"
#include "book/polyglot.h"

namespace {

std::string BookPath() {
  const char* path = std::getenv("TAVIN_BOOK");
  return path != nullptr ? path : "/usr/share/games/gnuchess/book.bin";
}

void Probe(benchmark::State& state, const char* fen) {
  InitTables();
  InitHashKeys();
  SetBookFile(BookPath());
  if (!BookOpen()) return state.SkipWithError("no book (Debian: gnuchess-book, or set TAVIN_BOOK)");
  Board board;
  ReadFen(board, fen);
  BookMoveList list;
  for (auto _ : state) {
    ProbeBook(board, list);
    benchmark::DoNotOptimize(list.count);
  }
  state.counters["moves"] = double(list.count);
}

void BM_BookProbeStart(benchmark::State& state) { Probe(state, InitialFen); }
void BM_BookProbeOutOfBook(benchmark::State& state) {
  Probe(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
}
void BM_BookOpen(benchmark::State& state) {
  for (auto _ : state) SetBookFile(BookPath());
}

BENCHMARK(BM_BookProbeStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BookProbeOutOfBook)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BookOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
