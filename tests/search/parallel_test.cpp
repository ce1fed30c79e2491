// The parallel search: helpers that find the same answers, node counts over every thread, one
// thread that is still the same search, the Threads option's range, and hash moves from a table
// that other threads write, and searches that allocate nothing once they have started.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "helpers.h"
#include "search/deepening.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/console.h"

// Every allocation of the program through operator new, counted while CountAllocations is set
// (by any thread: the helpers' allocations count too). All kept out of line: inlined, the
// compiler would take the free of memory from new for a mismatch.
std::atomic<bool> CountAllocations{false};
std::atomic<uint64_t> Allocations{0};

[[gnu::noinline]] void* operator new(size_t size) {
  if (CountAllocations.load(std::memory_order_relaxed)) Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace {

class ParallelSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    UciMode = 1;
    ASSERT_TRUE(ResizeHashTables(16));
    HashAge = 0;
    MultiPV = 1;
    StopRequest = StopNone;
  }
  void TearDown() override {
    SetThreadCount(1);
    Limits = SearchLimitSet{};
    MultiPV = 1;
  }

  // A fixed-depth search from an empty table at age 0.
  static SearchResult FreshSearch(const char* fen, int depth) {
    EXPECT_TRUE(ResizeHashTables(16));
    HashAge = 0;
    return SearchFixedDepth(FromFen(fen), depth);
  }
};

const char* const MiddleGame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Four threads find the mates the one thread finds, with the same score, and the node count
// of the run holds the helpers' nodes as well as the main thread's.
TEST_F(ParallelSearchTest, HelpersFindTheSameMatesAndTheirNodesCount) {
  SetThreadCount(4);
  EXPECT_EQ(ThreadCount, 4);
  const struct {
    const char* fen;
    int depth;
    int score;
    const char* move;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", 4, 32766, "d1d8"},
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 5, 32764, "g3g6"},
  };
  for (const auto& c : cases) {
    const SearchResult result = FreshSearch(c.fen, c.depth);
    EXPECT_EQ(result.score, c.score) << c.fen;
    ASSERT_GT(result.line.count, 0) << c.fen;
    EXPECT_EQ(MoveText(result.line.moves[0]), c.move) << c.fen;
  }
  const SearchResult result = FreshSearch(MiddleGame, 6);
  EXPECT_GT(SearchNodes(), result.nodes + result.qnodes);
  EXPECT_EQ(StopRequest, StopNone) << "the helpers' stop is not left behind";
}

// After helpers have searched and gone, one thread walks exactly the tree it walked before.
TEST_F(ParallelSearchTest, OneThreadAgainIsTheSameSearch) {
  const SearchResult before = FreshSearch(MiddleGame, 5);
  EXPECT_EQ(SearchNodes(), before.nodes + before.qnodes);
  SetThreadCount(3);
  FreshSearch(MiddleGame, 5);
  SetThreadCount(1);
  const SearchResult after = FreshSearch(MiddleGame, 5);
  EXPECT_EQ(after.nodes, before.nodes);
  EXPECT_EQ(after.qnodes, before.qnodes);
  EXPECT_EQ(after.score, before.score);
}

// A node budget counts every thread's nodes and stops them all.
TEST_F(ParallelSearchTest, NodeBudgetCountsEveryThread) {
  SetThreadCount(4);
  Limits.nodes = 1000000;
  const SearchResult result = FreshSearch(MiddleGame, MaxPly - 1);
  EXPECT_LT(result.nodes + result.qnodes, 1000000u) << "the helpers' nodes fill the budget too";
  EXPECT_GE(SearchNodes(), 1000000u);
}

TEST_F(ParallelSearchTest, ThreadsOptionIsClampedWithOneLine) {
  const struct {
    int32_t requested;
    int32_t count;
    const char* message;
  } cases[] = {
      {2, 2, ""},
      {0, 1, "info string Threads value 0 out of range: using 1\n"},
      {-7, 1, "info string Threads value -7 out of range: using 1\n"},
      {300, 256, "info string Threads value 300 out of range: using 256\n"},
      {1, 1, ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    SetThreadsOption(c.requested);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.requested;
    EXPECT_EQ(ThreadCount, c.count) << c.requested;
  }
  UciMode = 0;
  testing::internal::CaptureStdout();
  SetThreadsOption(999);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Threads value 999 out of range: using 256\n");
  UciMode = 1;
}

// Another position's move stored under the root's key (as a key collision or a move written by
// another thread would leave it) is never played: only generated, legal moves are tried.
TEST_F(ParallelSearchTest, AHashMoveIsPlayedOnlyWhenLegal) {
  const Board other = FromFen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  const MoveCode foreign = LegalMove(other, "a1a8");
  const Board board = FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  for (int threads : {1, 3}) {
    SetThreadCount(threads);
    ResizeHashTables(16);
    HashAge = 0;
    StoreHash(board, foreign, 60, 999, BoundExact, 0, 0);
    const SearchResult result = SearchFixedDepth(board, 3);
    ASSERT_GT(result.line.count, 0);
    EXPECT_NE(result.line.moves[0], foreign);
    EXPECT_TRUE(IsLegalMove(board, result.line.moves[0])) << MoveText(result.line.moves[0]);
    EXPECT_LT(result.score, 999);
  }
}

// The threads and their state are made when the count is set: searches on them, with a node
// budget stopping them or with every depth completed, allocate nothing.
TEST_F(ParallelSearchTest, SearchesAllocateNothingOnceStarted) {
  SetThreadCount(4);
  FreshSearch(MiddleGame, 4);
  Allocations = 0;
  CountAllocations = true;
  SearchFixedDepth(FromFen(MiddleGame), 6);
  Limits.nodes = 300000;
  SearchFixedDepth(FromFen("2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1"), MaxPly - 1);
  CountAllocations = false;
  EXPECT_EQ(Allocations, 0u);
  EXPECT_GE(SearchNodes(), 300000u) << "the budget search ran";
}

// The sanitizers' shadow memory does not fit under an address space limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(_WIN32)
// A system that gives fewer threads than asked for (a container's process limit, an address
// space too small for their stacks) leaves the engine searching on those it gave, with a line
// that says so, instead of ending it. Run in a child process: the limit stays there.
[[noreturn]] void SearchUnderAnAddressSpaceLimit() {
  // Room for a few more thread stacks than the process has now, and not for 64.
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t room = rlim_t(pages) * 4096 + (rlim_t(48) << 20);
  const rlimit limit{room, room};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  testing::internal::CaptureStdout();
  SetThreadCount(64);
  const std::string said = testing::internal::GetCapturedStdout();
  const bool fewer = ThreadCount > 1 && ThreadCount < 64;
  const SearchResult result = SearchFixedDepth(FromFen(MiddleGame), 5);
  SetThreadCount(1);
  std::fprintf(stderr, "%s", said.c_str());
  std::_Exit(fewer && result.line.count > 0 ? 0 : 1);
}

TEST(ThreadsRefused, TheSearchRunsOnTheThreadsTheSystemGives) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SearchUnderAnAddressSpaceLimit(), testing::ExitedWithCode(0),
              "^info string only [0-9]+ of 64 threads could be started\n$");
}
#endif

}  // namespace
