// Perft of the shared EPD suite, and make/unmake checked against a full recomputation.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "tests/build_paths.h"

namespace {

struct EpdPosition {
  std::string fen;
  std::vector<uint64_t> counts;  // counts[d - 1] is the leaf count at depth d
};

std::vector<EpdPosition> ReadPerftSuite(const char* path) {
  std::vector<EpdPosition> positions;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const size_t semicolon = line.find(';');
    if (semicolon == std::string::npos) continue;
    EpdPosition position{line.substr(0, semicolon), {}};
    std::istringstream fields(line.substr(semicolon));
    std::string depthField;
    uint64_t count;
    while (fields >> depthField >> count) position.counts.push_back(count);
    positions.push_back(position);
  }
  return positions;
}

const std::vector<EpdPosition>& Suite() {
  static const std::vector<EpdPosition> suite = ReadPerftSuite((std::string(TAVIN_TEST_DATA) + "/perftsuite.epd").c_str());
  return suite;
}

// Chess960 positions with Stockfish's counts: start positions by their numbers (518 is normal
// chess), the same with the first ranks emptied but for king, rooks and queen, random games some
// plies into both, and the castling cases (king on b or g beside its rook, a rook on the king's
// landing square, king or rook not moving, castling through an attacked square or out of check,
// the castling rook shielding the king's landing square, an inner rook's right, castling with check).
const std::vector<EpdPosition>& Chess960Suite() {
  static const std::vector<EpdPosition> suite = ReadPerftSuite((std::string(TAVIN_TEST_DATA) + "/chess960.epd").c_str());
  return suite;
}

#ifdef NDEBUG
constexpr uint64_t NodeBudget = 5000000;
#else
constexpr uint64_t NodeBudget = 200000;
#endif

Board SuiteBoard;

TEST(PerftSuite, ReadsEveryPosition) { EXPECT_EQ(Suite().size(), 128u); }

class PerftSuiteTest : public testing::TestWithParam<int> {};

// The deepest depth within the node budget, for every position of the suite.
TEST_P(PerftSuiteTest, MatchesTheKnownCounts) {
  const EpdPosition& position = Suite().at(GetParam());
  ASSERT_EQ(ReadFen(SuiteBoard, position.fen.c_str()), 1) << position.fen;
  for (size_t depth = 1; depth <= position.counts.size(); ++depth) {
    if (depth > 1 && position.counts[depth - 1] > NodeBudget) break;
    EXPECT_EQ(Perft(SuiteBoard, int(depth)), position.counts[depth - 1])
        << position.fen << " depth " << depth;
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftSuiteTest, testing::Range(0, 128));

TEST(Chess960Suite, ReadsEveryPosition) { EXPECT_EQ(Chess960Suite().size(), 88u); }

class Chess960SuiteTest : public testing::TestWithParam<int> {};

TEST_P(Chess960SuiteTest, MatchesTheKnownCounts) {
  const EpdPosition& position = Chess960Suite().at(GetParam());
  ASSERT_EQ(ReadFen(SuiteBoard, position.fen.c_str(), nullptr, true), 1) << position.fen;
  for (size_t depth = 1; depth <= position.counts.size(); ++depth) {
    if (depth > 1 && position.counts[depth - 1] > NodeBudget) break;
    EXPECT_EQ(Perft(SuiteBoard, int(depth)), position.counts[depth - 1])
        << position.fen << " depth " << depth;
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, Chess960SuiteTest, testing::Range(0, 88));

// Every field that a make and unmake must restore (the undo entries above the count are free).
void ExpectSameBoard(const Board& a, const Board& b) {
  EXPECT_EQ(std::memcmp(a.pieces, b.pieces, sizeof a.pieces), 0);
  EXPECT_EQ(std::memcmp(a.occupied, b.occupied, sizeof a.occupied), 0);
  EXPECT_EQ(std::memcmp(a.mailbox, b.mailbox, sizeof a.mailbox), 0);
  EXPECT_EQ(std::memcmp(a.pieceCount, b.pieceCount, sizeof a.pieceCount), 0);
  EXPECT_EQ(a.castling, b.castling);
  EXPECT_EQ(a.checkers, b.checkers);
  EXPECT_EQ(a.epSquare, b.epSquare);
  EXPECT_EQ(a.fifty, b.fifty);
  EXPECT_EQ(a.hashKey, b.hashKey);
  EXPECT_EQ(a.kingSquare[0], b.kingSquare[0]);
  EXPECT_EQ(a.kingSquare[1], b.kingSquare[1]);
  EXPECT_EQ(a.material[0], b.material[0]);
  EXPECT_EQ(a.material[1], b.material[1]);
  EXPECT_EQ(a.ply, b.ply);
  EXPECT_EQ(a.side, b.side);
  EXPECT_EQ(a.undoCount, b.undoCount);
}

Board Snapshots[8];

// Walks the tree, checking after every make that the incremental fields (checkers included)
// agree with a recomputation, and after every unmake that the board is exactly as before.
uint64_t CheckedPerft(Board& board, int depth, bool& ok) {
  if (depth == 0) return 1;
  MoveList list;
  GenerateAll(list, board);
  uint64_t nodes = 0;
  for (int i = 0; i < list.count && ok; ++i) {
    Snapshots[depth] = board;
    MakeMove(board, list.entries[i].move);
    if (!BoardIsConsistent(board)) {
      ADD_FAILURE() << "inconsistent after " << list.entries[i].move << " in "
                    << WriteFen(Snapshots[depth]);
      ok = false;
    }
    nodes += CheckedPerft(board, depth - 1, ok);
    UnmakeMove(board);
    if (!board.checkers) {
      MakeNullMove(board);
      ok &= BoardIsConsistent(board);
      UnmakeNullMove(board);
    }
    ExpectSameBoard(board, Snapshots[depth]);
    if (testing::Test::HasFailure()) ok = false;
  }
  return nodes;
}

void CheckEveryMoveOf(const std::vector<EpdPosition>& suite, bool chess960) {
  for (const EpdPosition& position : suite) {
    ReadFen(SuiteBoard, position.fen.c_str(), nullptr, chess960);
    bool ok = true;
    const int depth = position.counts.size() >= 3 && position.counts[2] < 100000 ? 3 : 2;
    EXPECT_EQ(CheckedPerft(SuiteBoard, depth, ok), position.counts[depth - 1]) << position.fen;
    ASSERT_TRUE(ok) << position.fen;
  }
}

TEST(MakeUnmake, EveryMoveOfTheSuiteRestoresEveryField) { CheckEveryMoveOf(Suite(), false); }
TEST(MakeUnmake, EveryMoveOfTheChess960SuiteRestoresEveryField) { CheckEveryMoveOf(Chess960Suite(), true); }

}  // namespace

// The counting form of the generator against the list's count.
void ExpectCountEqualsList(const Board& board) {
  MoveList list;
  GenerateAll(list, board);
  ASSERT_EQ(CountLegalMoves(board), list.count) << WriteFen(board);
}

void CompareCountsBelow(Board& board, int depth) {
  ExpectCountEqualsList(board);
  if (depth == 0 || testing::Test::HasFatalFailure()) return;
  MoveList list;
  GenerateAll(list, board);
  for (int i = 0; i < list.count; ++i) {
    MakeMove(board, list.entries[i].move);
    CompareCountsBelow(board, depth - 1);
    UnmakeMove(board);
  }
}

TEST(CountLegalMoves, EqualsTheListCountAtEveryNodeOfTheSuite) {
  for (const bool chess960 : {false, true}) {
    for (const EpdPosition& position : chess960 ? Chess960Suite() : Suite()) {
      ReadFen(SuiteBoard, position.fen.c_str(), nullptr, chess960);
      CompareCountsBelow(SuiteBoard, position.counts.size() >= 3 && position.counts[2] < 100000 ? 2 : 1);
      ASSERT_FALSE(HasFatalFailure());
    }
  }
}

// Random games from every suite position: checks, pins, en passant and promotions come up in
// many more shapes than the suite's trees hold.
TEST(CountLegalMoves, EqualsTheListCountAlongRandomGames) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  int positions = 0;
  for (const EpdPosition& position : Suite()) {
    for (int game = 0; game < 8; ++game) {
      ReadFen(SuiteBoard, position.fen.c_str());
      for (int ply = 0; ply < 200; ++ply) {
        ExpectCountEqualsList(SuiteBoard);
        ASSERT_FALSE(HasFatalFailure());
        ++positions;
        MoveList list;
        GenerateAll(list, SuiteBoard);
        if (list.count == 0 || SuiteBoard.undoCount >= UndoCapacity - SearchHeadroom) break;
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        MakeMove(SuiteBoard, list.entries[(state >> 33) % uint64_t(list.count)].move);
      }
    }
  }
  EXPECT_GT(positions, 100000);
}

// Set-up positions that no game reaches: pawns on their last rank, more moves than a list holds,
// an en-passant square without a pawn behind it, a missing king.
TEST(CountLegalMoves, EqualsTheListCountInSetUpPositions) {
  const char* const fens[] = {
      "P3k3/8/8/8/8/8/8/4K2p w - - 0 1",
      "p3k3/8/8/8/8/8/8/4K2P b - - 0 1",
      "QQQQQQQk/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/8/K7 w - - 0 1",
      "k7/8/8/8/3QQQ2/2QQ1QQ1/2QQ1QQ1/K1QQ1QQ1 w - - 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 1",
      "4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1",
      "8/8/8/2k5/3Pp3/8/8/7K b - d3 0 1",
      "8/8/8/8/k2Pp2Q/8/8/7K b - d3 0 1",
      "8/2p5/8/KP5r/8/8/8/7k b - - 0 1",
      "8/8/8/8/8/8/PPPPPPPP/8 w - - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
  };
  for (const char* fen : fens) {
    ReadFen(SuiteBoard, fen);
    CompareCountsBelow(SuiteBoard, 2);
    ASSERT_FALSE(HasFatalFailure());
  }
}
