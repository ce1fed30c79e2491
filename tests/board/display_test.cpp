// The perft command's output, mirroring, and the board and attack displays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "board/makemove.h"
#include "board/move.h"
#include "board/perft.h"
#include "shell/input.h"

namespace {

Board TestBoard;

template <typename Action>
std::string Output(Action action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// Standard input becomes a pipe that stays open, so the count sees only the lines a test writes
// (an input at its end would count as waiting and close the reader for good).
class PerftCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    savedInput_ = dup(STDIN_FILENO);
    dup2(fds_[0], STDIN_FILENO);
  }
  void TearDown() override {
    dup2(savedInput_, STDIN_FILENO);
    close(savedInput_);
    close(fds_[0]);
    close(fds_[1]);
  }
  void Type(const char* line) { ASSERT_EQ(write(fds_[1], line, strlen(line)), ssize_t(strlen(line))); }

 private:
  int fds_[2] = {-1, -1};
  int savedInput_ = -1;
};

TEST_F(PerftCommandTest, ListsEveryRootMoveThenTheSummary) {
  SetInitialPosition(TestBoard);
  const std::string out = Output([] { PerftCommand(TestBoard, 1); });
  const std::string moves =
      "\n h2h3 - 1\n h2h4 - 1\n g2g3 - 1\n g2g4 - 1\n f2f3 - 1\n f2f4 - 1\n e2e3 - 1\n"
      " e2e4 - 1\n d2d3 - 1\n d2d4 - 1\n c2c3 - 1\n c2c4 - 1\n b2b3 - 1\n b2b4 - 1\n"
      " a2a3 - 1\n a2a4 - 1\n g1h3 - 1\n g1f3 - 1\n b1c3 - 1\n b1a3 - 1\n\n Nodes: 20\n Time:  ";
  EXPECT_EQ(out.substr(0, moves.size()), moves);
  EXPECT_NE(out.find("\n Knps:  "), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n");

  EXPECT_NE(Output([] { PerftCommand(TestBoard, 3); }).find(" Nodes: 8902\n"), std::string::npos);
  EXPECT_EQ(WriteFen(TestBoard), InitialFen);
}

// A waiting "exit" or "stop" line stops the count with no summary, within a root move too;
// other lines wait for the command loop.
TEST_F(PerftCommandTest, StopsOnExitAndKeepsOtherLines) {
  Type("hello\nex\n");
  SetInitialPosition(TestBoard);
  EXPECT_EQ(Output([] { PerftCommand(TestBoard, 2); }), "\n h2h3 - 20\n");
  std::string line;
  ASSERT_TRUE(HasPendingLines());
  EXPECT_EQ(NextCommandLine(line), InputLine);
  EXPECT_EQ(line, "hello");
  EXPECT_FALSE(HasPendingLines());

  Type("stop\n");
  EXPECT_EQ(Output([] { PerftCommand(TestBoard, 7); }), "\n") << "stopped inside the first root move";
}

TEST_F(PerftCommandTest, MateAndTooDeep) {
  ReadFen(TestBoard, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  const std::string mate = Output([] { PerftCommand(TestBoard, 1); });
  EXPECT_EQ(mate.substr(0, 12), "\n\n Nodes: 0\n");
  // Deeper than the lists reach: refused with one line, nothing counted.
  const std::string deep = Output([] { PerftCommand(TestBoard, 64); });
  EXPECT_EQ(deep, "Perft depth 64 is too deep: at most 63.\n");
}

TEST(MirrorBoard, ExchangesColoursAndFlipsTheBoard) {
  SetInitialPosition(TestBoard);
  MakeMove(TestBoard, ParseMove(TestBoard, "g1f3"));
  UnmakeMove(TestBoard);
  MirrorBoard(TestBoard);
  EXPECT_EQ(WriteFen(TestBoard), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(TestBoard.ply, 0);
  EXPECT_TRUE(BoardIsConsistent(TestBoard));

  const char* fen = "r3k2r/p1pp1pb1/bn2Qnp1/2qPN3/1p2P3/2N5/PPPBBPPP/R3K2R b KQkq e3 3 20";
  ReadFen(TestBoard, fen);
  TestBoard.castling |= CastledWhiteShort;
  MirrorBoard(TestBoard);
  EXPECT_EQ(WriteFen(TestBoard),
            "r3k2r/pppbbppp/2n5/1P2p3/2Qpn3/BN2qNP1/P1PP1PB1/R3K2R w KQkq e6 3 20");
  EXPECT_EQ(TestBoard.castling & 0xF0, CastledBlackShort);
  EXPECT_TRUE(BoardIsConsistent(TestBoard));
  MirrorBoard(TestBoard);
  TestBoard.castling &= 0x0F;
  EXPECT_EQ(WriteFen(TestBoard), fen);

  // the side to move stays in check, by the mirrored pieces
  ReadFen(TestBoard, "4k3/8/8/1B6/8/8/8/4K3 b - - 0 1");
  MirrorBoard(TestBoard);
  EXPECT_EQ(TestBoard.checkers, SquareBit(FlipSquare(25)));
  EXPECT_TRUE(BoardIsConsistent(TestBoard));
}

TEST(Displays, BoardWithItsMovesAndAttackCounts) {
  SetInitialPosition(TestBoard);
  MakeMove(TestBoard, ParseMove(TestBoard, "e2e4"));
  MakeMove(TestBoard, ParseMove(TestBoard, "e7e5"));
  const std::string board = Output([] { ShowBoard(TestBoard); });
  EXPECT_EQ(board.substr(0, 18), "\n r n b q k b n r\n");
  EXPECT_NE(board.find("\n - - - - P - - -\n"), std::string::npos);
  const std::string tail = " R N B Q K B N R\n\n e2e4 e7e5 \n \n";
  EXPECT_EQ(board.substr(board.size() - tail.size()), tail);
  SetInitialPosition(TestBoard);
  EXPECT_EQ(Output([] { ShowBoard(TestBoard); }).substr(1 + 17 * 7), " R N B Q K B N R\n\n");

  const std::string attacks = Output([] { ShowAttacks(TestBoard); });
  EXPECT_NE(attacks.find("\n 2 2 3 2 2 3 2 2\t - - - - - - - -\n"), std::string::npos);
  EXPECT_NE(attacks.find("\n - - - - - - - -\t 2 2 3 2 2 3 2 2\n"), std::string::npos);
  EXPECT_EQ(attacks.front(), '\n');
  EXPECT_EQ(attacks.substr(attacks.size() - 2), "\n\n");
}

}  // namespace
