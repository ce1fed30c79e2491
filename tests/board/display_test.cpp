// Mirroring, and the board and attack displays.
#include <gtest/gtest.h>

#include <string>

#include "board/makemove.h"
#include "board/move.h"
#include "board/perft.h"

namespace {

// Shared by both tests, so each sets up its own position first.
Board TestBoard;

// The action must not capture stdout itself, since gtest allows one capture at a time.
template <typename Action>
std::string Output(Action action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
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
  // A FEN does not carry the castled marks of the high four bits, so this one is set by hand;
  // mirroring must turn it into Black's.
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
  // Square 25 is b5 (3 * 8 + 1, counted from a8); flipped it is b4, from where the bishop checks
  // the king on e1.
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
  // Skips the leading newline and seven ranks of 17 characters each; with no moves played, only a
  // blank line follows the last rank.
  EXPECT_EQ(Output([] { ShowBoard(TestBoard); }).substr(1 + 17 * 7), " R N B Q K B N R\n\n");

  const std::string attacks = Output([] { ShowAttacks(TestBoard); });
  // White hits c3 with the b2 and d2 pawns and the b1 knight, hence 3, but a3 only with b2 and b1,
  // hence 2; Black's counts on rank 6 match.
  EXPECT_NE(attacks.find("\n 2 2 3 2 2 3 2 2\t - - - - - - - -\n"), std::string::npos);
  EXPECT_NE(attacks.find("\n - - - - - - - -\t 2 2 3 2 2 3 2 2\n"), std::string::npos);
  EXPECT_EQ(attacks.front(), '\n');
  EXPECT_EQ(attacks.substr(attacks.size() - 2), "\n\n");
}

}  // namespace
