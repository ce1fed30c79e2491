// Searches: mates and draws, the quiescence rules, the root records, the think driver's answer
// when there is no move, and golden fixed-depth results.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "helpers.h"
#include "search/deepening.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/state.h"
#include "search/think.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/report.h"

namespace {

// Every search starts from an empty table and the same age, so results do not depend on the
// order the tests run in.
class SearchTest : public testing::Test {
 protected:
  void SetUp() override {
    UciMode = 1;
    ASSERT_TRUE(ResizeHashTables(16));
    HashAge = 0;
    MultiPV = 1;
    SearchMode = ModeFixedDepth;
    StopRequest = StopNone;
    NodeCount = 0;
    QNodeCount = 0;
    ClearHistory();
  }
  void TearDown() override {
    MultiPV = 1;
    Limits = SearchLimitSet{};
  }

  // One main-search node at ply 1 on the given board.
  static int NodeScore(const Board& board, int depth, int afterNull = 0) {
    SearchBoard = board;
    return AlphaBeta(-InfScore, InfScore, depth, 1, afterNull);
  }
};

struct ResultCase {
  const char* name;
  const char* fen;
  int depth;
  int score;
  const char* firstMove;  // "none" for an empty main line
};

const ResultCase MateCases[] = {
    {"white mates in one", "6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", 4, 32766, "d1d8"},
    {"black mates in one", "3r2k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 4, 32766, "d8d1"},
    {"mate in two", "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 5, 32764, nullptr},
    {"mated in one", "8/8/8/8/8/1qk5/7P/K7 w - - 0 1", 4, -32765, nullptr},
    {"stalemated root", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 3, 0, "none"},
    {"checkmated root", "R6k/8/6K1/8/8/8/8/8 b - - 0 1", 3, -32767, "none"},
};

// The same with several lines, whose root searches its own windows.
TEST_F(SearchTest, MatesAndEmptyRoots) {
  for (int lines : {1, 3}) {
    for (const ResultCase& c : MateCases) {
      SCOPED_TRACE("lines " + std::to_string(lines));
      SetUp();
      MultiPV = lines;
      const SearchResult result = SearchFixedDepth(FromFen(c.fen), c.depth);
      EXPECT_EQ(result.score, c.score) << c.name;
      if (c.firstMove) {
        EXPECT_EQ(MoveText(result.line.count ? result.line.moves[0] : 0), c.firstMove) << c.name;
      }
    }
  }
}

TEST_F(SearchTest, RepetitionIsADrawUnlessANullMoveIntervenes) {
  Board board = FromFen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  const int plain = NodeScore(board, 3);
  EXPECT_GT(plain, 500);

  Board repeated = board;
  PlayMoves(repeated, {"d1d2", "e8e7", "d2d1", "e7e8"});
  EXPECT_EQ(NodeScore(repeated, 3), 0);
  EXPECT_GT(NodeScore(repeated, 3, 1), 500);  // right after a null move no test is made

  Board acrossNull = board;
  PlayMoves(acrossNull, {"d1d2"});
  MakeNullMove(acrossNull);
  PlayMoves(acrossNull, {"d2d1"});
  MakeNullMove(acrossNull);
  ASSERT_EQ(acrossNull.hashKey, board.hashKey);
  EXPECT_GT(NodeScore(acrossNull, 3), 500);

  // A pawn move in between ends the walk before the earlier occurrence.
  Board afterPawn = FromFen("4k3/8/8/8/8/8/P7/3QK3 w - - 0 1");
  PlayMoves(afterPawn, {"d1d2", "e8e7", "a2a3", "e7e8", "d2d1", "e8e7", "d1d2", "e7e8"});
  EXPECT_EQ(NodeScore(afterPawn, 3), 0);
  Board beforePawn = FromFen("4k3/8/8/8/8/8/P7/3QK3 w - - 0 1");
  PlayMoves(beforePawn, {"d1d2", "e8e7", "d2d1", "e7e8", "a2a3", "e8e7", "d1d2", "e7e8"});
  EXPECT_GT(NodeScore(beforePawn, 3), 500);
}

TEST_F(SearchTest, FiftyMoveRuleAndMaterialDraws) {
  EXPECT_EQ(NodeScore(FromFen("4k3/8/8/8/8/8/8/3QK3 w - - 100 80"), 2), 0);
  SetUp();  // the draw was stored under the same key, which holds no fifty-move count
  EXPECT_GT(NodeScore(FromFen("4k3/8/8/8/8/8/8/3QK3 w - - 98 80"), 2), 500);
  // A mate on the board comes before the fifty-move draw.
  EXPECT_EQ(NodeScore(FromFen("R6k/8/6K1/8/8/8/8/8 b - - 100 80"), 2), 1 - MateScore);

  NodeCount = 0;
  for (const char* fen : {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/3NK3 b - - 0 1",
                          "4kb2/8/8/8/8/8/8/4K3 w - - 0 1"}) {
    EXPECT_EQ(NodeScore(FromFen(fen), 4), 0) << fen;
    EXPECT_EQ(NodeCount, 1u) << "nothing is searched below " << fen;
    NodeCount = 0;
  }
  EXPECT_NE(NodeScore(FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 4), 0);
}

TEST_F(SearchTest, QuiescenceRules) {
  // Checkmated: the mate score of the ply whatever the window.
  SearchBoard = FromFen("R6k/8/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(Quiescence(-100, 100, 5, 0), 5 - MateScore);
  EXPECT_EQ(Quiescence(40000, 40001, 5, 3), 5 - MateScore);
  EXPECT_EQ(Quiescence(-100, 100, MaxPly, 0), 0);

  // A queen taking a pawn defended by a pawn is tried only at the first quiescence ply.
  SearchBoard = FromFen("6nk/6pp/2p5/3p4/8/8/3Q4/K7 w - - 0 1");
  QNodeCount = 0;
  Quiescence(-InfScore, InfScore, 1, 1);
  EXPECT_EQ(QNodeCount, 1u);
  QNodeCount = 0;
  Quiescence(-InfScore, InfScore, 1, 0);
  EXPECT_GE(QNodeCount, 3u);

  // A quiet position returns its evaluation clipped to the window.
  SearchBoard = FromFen("6nk/6pp/8/8/8/8/8/K7 w - - 0 1");
  const int standPat = Quiescence(-InfScore, InfScore, 1, 0);
  EXPECT_EQ(Quiescence(standPat + 10, standPat + 20, 1, 0), standPat + 10);
  EXPECT_EQ(Quiescence(standPat - 20, standPat - 10, 1, 0), standPat - 10);
}

TEST_F(SearchTest, MultiPvRecordsEveryRootMove) {
  MultiPV = 3;
  const Board board = FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  MoveList list;
  GenerateAll(list, board);
  SearchFixedDepth(board, 3);
  std::set<MoveCode> roots;
  for (int i = 0; i < list.count; i++) {
    EXPECT_GT(MultiPvTable[i].score, -InfScore);
    ASSERT_GT(MultiPvTable[i].line.count, 0);
    roots.insert(MultiPvTable[i].line.moves[0]);
  }
  EXPECT_EQ(int(roots.size()), list.count);
  EXPECT_EQ(MultiPvTable[list.count].line.count, 0);
  EXPECT_EQ(MultiPvTable[list.count].score, -InfScore);
}

// With several lines each of the first ones holds its own score: near what a search of that move
// alone finds (a line below a mate of the main line is no bound of the mate's window), with a
// line of legal moves from the root. The lines are distinct moves, best first; the first is the
// main line that the think plays; every other root move scores no higher than the last line.
// There are as many lines as asked for, or as the root has moves (all of its legal moves, the
// moves of a "searchmoves" list, or as many as the table holds).
TEST_F(SearchTest, SeveralLinesHaveTheirOwnScores) {
  const struct {
    const char* name;
    const char* fen;
    int depth;
    int lines;
    std::vector<const char*> rootMoves;  // empty: every move
    int expected;                        // the number of lines
  } cases[] = {
      {"mate in one beside quiet moves", "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 8, 3,
       {}, 3},
      {"opening", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 4, {}, 4},
      {"middle game", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 3, {}, 3},
      {"rook ending", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 8, 5, {}, 5},
      {"fewer moves than lines", "k7/8/8/8/8/P7/r7/7K w - - 0 1", 6, 4, {}, 2},
      {"searchmoves", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 3, {"a2a3", "g1f3"}, 2},
      {"more moves than the table holds", "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 2,
       MultiPvCapacity, {}, MultiPvCapacity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Board root = FromFen(c.fen);
    Limits.rootMoveCount = int(c.rootMoves.size());
    for (size_t i = 0; i < c.rootMoves.size(); i++) Limits.rootMoves[i] = LegalMove(root, c.rootMoves[i]);
    MultiPV = c.lines;
    const SearchResult result = SearchFixedDepth(root, c.depth);
    MultiPvEntry lines[MultiPvCapacity];
    std::copy(std::begin(MultiPvTable), std::end(MultiPvTable), lines);
    // A record for each root move, as far as the table holds them.
    const int rootCount = c.rootMoves.empty() ? CountLegalMoves(root) : int(c.rootMoves.size());
    int count = 0;
    while (count < MultiPvCapacity && lines[count].line.count > 0) count++;
    ASSERT_EQ(count, std::min(rootCount, int(MultiPvCapacity)));
    ASSERT_GE(count, c.expected);

    ASSERT_GT(result.line.count, 0);
    EXPECT_EQ(lines[0].line.moves[0], result.line.moves[0]);
    EXPECT_EQ(lines[0].score, result.score);
    std::set<MoveCode> moves;
    for (int k = 0; k < count; k++) {
      const MultiPvEntry& entry = lines[k];
      EXPECT_TRUE(moves.insert(entry.line.moves[0]).second) << MoveText(entry.line.moves[0]) << " twice";
      if (k >= c.expected) {
        EXPECT_LE(entry.score, lines[c.expected - 1].score) << MoveText(entry.line.moves[0]);
        continue;
      }
      if (k > 0) {
        EXPECT_LE(entry.score, lines[k - 1].score) << "line " << k + 1;
      }
      Board board = root;
      for (int i = 0; i < entry.line.count; i++) {
        ASSERT_TRUE(IsLegalMove(board, entry.line.moves[i])) << "line " << k + 1 << ", move " << i + 1;
        MakeMove(board, entry.line.moves[i]);
      }
    }

    // Each line against a search of its move alone (the first line too).
    for (int k = 0; k < c.expected; k++) {
      SetUp();
      MultiPV = 1;
      Limits.rootMoveCount = 1;
      Limits.rootMoves[0] = lines[k].line.moves[0];
      const SearchResult alone = SearchFixedDepth(root, c.depth);
      EXPECT_NEAR(lines[k].score, alone.score, 100) << "line " << k + 1;
    }
  }
}

// No move exists: a UCI front end gets the null move, an xboard one nothing, and nothing is
// played. (These searches stay far below the poll interval, so no input is read.)
TEST_F(SearchTest, ThinkWithoutALegalMove) {
  for (int uci : {1, 0}) {
    UciMode = uci;
    Board game = FromFen("R6k/8/6K1/8/8/8/8/8 b - - 0 1");
    testing::internal::CaptureStdout();
    Think(game);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(game.undoCount, 0);
    EXPECT_EQ(text.find("\nmove "), std::string::npos) << text;
    EXPECT_EQ(text.find("\nbestmove 0000\n") != std::string::npos, uci == 1) << text;
  }
  UciMode = 1;
}

TEST_F(SearchTest, ThinkWithNoTimeStillPlaysAMove) {
  Limits.softMs = 0;
  Limits.hardMs = 0;
  Board game = FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  testing::internal::CaptureStdout();
  Think(game);
  const std::string text = testing::internal::GetCapturedStdout();
  ASSERT_EQ(game.undoCount, 1);
  const std::string played = MoveText(game.undo[0].move);
  EXPECT_NE(text.find("\nbestmove " + played + "\n"), std::string::npos) << text;
  EXPECT_LT(NodeCount + QNodeCount, 1024u);
}

// Standard input is swapped for a pipe here through POSIX calls (QuietInput); the Windows build
// of these tests leaves them out (the binary-driven tests cover its input).
#ifndef _WIN32
// A node budget stops the think at the count, give or take the few nodes on the way back up:
// not at the poll's cadence of 1024.
TEST_F(SearchTest, ThinkStopsAtTheNodeBudget) {
  QuietInput input;
  ASSERT_TRUE(input.Ready());
  const Board start = FromFen("r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9");
  uint64_t worst = 0;
  for (uint64_t budget : {1u, 700u, 1025u, 5000u, 33333u, 250000u}) {
    SetUp();
    // Only the count may end the think, also in a slow build.
    Limits.softMs = Limits.hardMs = 600000;
    Board game = start;
    Limits.nodes = budget;
    testing::internal::CaptureStdout();
    Think(game);
    testing::internal::GetCapturedStdout();
    const uint64_t nodes = NodeCount + QNodeCount;
    EXPECT_GE(nodes, budget);
    worst = std::max(worst, nodes - budget);
    EXPECT_EQ(game.undoCount, 1) << "a move is played";
    EXPECT_EQ(Limits.nodes, UINT64_MAX) << "the budget holds for one think only";
  }
  EXPECT_LE(worst, 64u);
}

// With several lines, a think that its node budget stops plays the first line of its last
// completed iteration, and a report after it shows nothing of the iteration it left unfinished:
// those lines are not yet the best ones.
TEST_F(SearchTest, AStoppedIterationShowsNoLines) {
  QuietInput input;
  ASSERT_TRUE(input.Ready());
  MultiPV = 3;
  Limits.softMs = Limits.hardMs = 600000;
  Limits.nodes = 40000;
  const Board start = FromFen("r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9");
  Board game = start;
  testing::internal::CaptureStdout();
  Think(game);
  const std::string text = testing::internal::GetCapturedStdout();
  ASSERT_EQ(game.undoCount, 1);
  const size_t last = text.rfind("info multipv 1 depth ");
  ASSERT_NE(last, std::string::npos) << text;
  const size_t pv = text.find(" pv ", last);
  EXPECT_EQ(text.substr(pv + 4, text.find(' ', pv + 4) - pv - 4), MoveText(game.undo[0].move)) << text;
  EXPECT_NE(text.find("info multipv 3 depth "), std::string::npos) << text;

  testing::internal::CaptureStdout();
  PrintReport(start, 99, 0, "");
  const std::string report = testing::internal::GetCapturedStdout();
  EXPECT_EQ(report.find("info multipv"), std::string::npos) << report;
}
#endif

// Fixed-depth results from an empty table. A change here is a change of the search tree and
// must be made knowingly.
const struct GoldenCase {
  const char* fen;
  int depth;
  uint64_t nodes;
  int score;
  const char* firstMove;
} GoldenCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 28381, 10, "e2e4"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 140880, 19, "e2a6"},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 8, 80014, 63, "b4f4"},
    {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 5, 17733, 32764, "g3g6"},
    {"8/8/1p6/1P6/8/k7/8/K7 w - - 0 1", 12, 4171, -185, "a1b1"},
};

TEST_F(SearchTest, GoldenFixedDepthResults) {
  for (const GoldenCase& c : GoldenCases) {
    SetUp();
    const SearchResult result = SearchFixedDepth(FromFen(c.fen), c.depth);
    EXPECT_EQ(result.nodes + result.qnodes, c.nodes) << c.fen;
    EXPECT_EQ(result.score, c.score) << c.fen;
    EXPECT_EQ(MoveText(result.line.count ? result.line.moves[0] : 0), c.firstMove) << c.fen;
  }
}

// The same search twice from an empty table gives the same tree.
TEST_F(SearchTest, FixedDepthIsRepeatable) {
  const Board board = FromFen(GoldenCases[1].fen);
  const SearchResult first = SearchFixedDepth(board, 4);
  SetUp();
  const SearchResult second = SearchFixedDepth(board, 4);
  EXPECT_EQ(first.nodes, second.nodes);
  EXPECT_EQ(first.qnodes, second.qnodes);
  EXPECT_EQ(first.score, second.score);
}

}  // namespace
