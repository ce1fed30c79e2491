// The parallel search: helpers that find the same answers, the vote for the best thread's line,
// the move, the line and the ponder move of a threaded think, node counts over every thread, one
// thread that is still the same search, the Threads option's range, hash moves from a table that
// other threads write, and searches that allocate nothing once they have started.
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
#include <vector>

#include "helpers.h"
#include "search/deepening.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/state.h"
#include "search/think.h"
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

// The vote between the threads' lines: the main thread's (the first) unless another adds
// something, a mate wherever it was found, the shortest mate, and more votes for a move.
TEST(BestThreadVote, WeighsDepthScoreAndMates) {
  constexpr int32_t Mate = MateScore;
  struct Line {
    int32_t depth;
    int32_t score;
    int move;  // 0 or 1: which of two moves the line starts with
  };
  const struct {
    const char* what;
    std::vector<Line> lines;
    int32_t chosen;
  } cases[] = {
      {"helpers that agree leave the main thread's line", {{10, 20, 0}, {10, 25, 0}, {9, 40, 0}}, 0},
      {"the same move searched deeper", {{10, 20, 0}, {11, 15, 0}}, 1},
      {"another move with more votes, its deepest line", {{10, 20, 0}, {10, 60, 1}, {11, 55, 1}}, 2},
      {"a deeper main line keeps its move against an equal score", {{12, 30, 0}, {11, 30, 1}}, 0},
      {"a mate found by a helper at a lower depth", {{10, 300, 0}, {9, Mate - 5, 1}}, 1},
      {"the shortest mate", {{10, Mate - 7, 0}, {10, Mate - 3, 1}, {11, Mate - 5, 0}}, 1},
      {"the main thread's mate against more votes", {{8, Mate - 9, 0}, {12, 500, 1}, {12, 500, 1}}, 0},
      {"the main thread completed nothing", {{0, 0, 0}, {5, 10, 1}}, 1},
      {"no thread completed anything", {{0, 0, 0}, {0, 0, 1}}, -1},
  };
  const Board board = FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const MoveCode moves[2] = {LegalMove(board, "e2e4"), LegalMove(board, "e1d2")};
  for (const auto& c : cases) {
    std::vector<PvLine> pvs(c.lines.size());
    std::vector<ThreadLine> lines;
    for (size_t i = 0; i < c.lines.size(); i++) {
      pvs[i].moves[0] = moves[c.lines[i].move];
      pvs[i].count = c.lines[i].depth > 0 ? 1 : 0;
      lines.push_back({c.lines[i].depth, c.lines[i].score, &pvs[i]});
    }
    EXPECT_EQ(VoteBestLine(lines.data(), int32_t(lines.size())), c.chosen) << c.what;
  }
}

#ifndef _WIN32
// A threaded think of a mate position plays the mate whichever thread found it; its last report
// shows the mate at the depth asked for (a helper that gets there first ends the search) with a
// main line that starts with the move played, and the ponder move is a legal reply to it.
TEST_F(ParallelSearchTest, ThreadedThinkPlaysTheMateWithItsLineAndPonderMove) {
  QuietInput input;
  ASSERT_TRUE(input.Ready());
  const struct {
    const char* fen;
    const char* move;
    const char* score;
  } cases[] = {
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "g3g6", "score mate 2"},
      {"r2rb1k1/pp1q1p1p/2n1p1p1/2bp4/5P2/PP1BPR1Q/1BPN2PP/R5K1 w - - 0 1", "h3h7", "score mate 4"},
      {"3q1rk1/p4pp1/2pb3p/3p4/6Pr/1PNQ4/P1PB1PP1/4RRK1 b - - 0 1", "d6h2", "score mate 5"},
  };
  const int savedPonder = PonderOption;
  PonderOption = 1;
  for (int threads : {2, 4, 8}) {
    SetThreadCount(threads);
    for (const auto& c : cases) {
      ASSERT_TRUE(ResizeHashTables(16));
      Board game = FromFen(c.fen);
      Limits.depth = 8;
      testing::internal::CaptureStdout();
      Think(game);
      const std::string text = testing::internal::GetCapturedStdout();
      ASSERT_EQ(game.undoCount, 1) << text;
      EXPECT_EQ(MoveText(game.undo[0].move), c.move) << threads << " threads\n" << text;
      const size_t last = text.rfind("info depth ");
      ASSERT_NE(last, std::string::npos) << text;
      const std::string report = text.substr(last, text.find('\n', last) - last);
      EXPECT_EQ(report.rfind("info depth 8 ", 0), 0u) << "the depth asked for: " << report;
      EXPECT_NE(report.find(c.score), std::string::npos) << report;
      EXPECT_NE(report.find(std::string(" pv ") + c.move), std::string::npos) << report;
      const std::string answer = std::string("bestmove ") + c.move + " ponder ";
      const size_t ponder = text.find(answer);
      ASSERT_NE(ponder, std::string::npos) << text;
      const size_t from = ponder + answer.size();
      const std::string reply = text.substr(from, text.find('\n', from) - from);
      EXPECT_NE(ExpectedReplyMove, 0u);
      EXPECT_EQ(MoveText(ExpectedReplyMove), reply);
      EXPECT_TRUE(IsLegalMove(game, ExpectedReplyMove)) << reply;
    }
  }
  PonderOption = savedPonder;
}
#endif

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
