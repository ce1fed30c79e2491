// Position keys, clearing, attack sets and reading and writing FEN.
#include <gtest/gtest.h>

#include "board/board.h"

namespace {

constexpr int Sq(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

// Boards are large; tests keep theirs off the stack.
Board TestBoard, OtherBoard;

TEST(Keys, SeededGeneratorAndInitialKey) {
  const uint32_t saved = RandState;
  RandState = 42;
  EXPECT_EQ(Rand64(), 0xCF248BA230D54445u);
  RandState = saved;
  EXPECT_EQ(PieceKey[0][0], 0x30D54445u);
  for (int s = 0; s < 64; ++s) {
    EXPECT_EQ(PieceKey[s][WhiteKnight] >> 32, 0u);
    EXPECT_EQ(PieceKey[s][BlackKing] >> 32, 0u);
  }
  EXPECT_EQ(SideKey >> 32, 0u);
  SetInitialPosition(TestBoard);
  EXPECT_EQ(TestBoard.hashKey, 0x932427D80AA9E058u);
  EXPECT_EQ(TestBoard.hashKey >> 32, 0x932427D8u);
}

struct FenCase {
  const char* text;
  int side, castling, epSquare, fifty, ply;
};

// How each field is read, including the fallbacks of malformed fields.
TEST(ReadFen, FieldsAndFallbacks) {
  const FenCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", White, 15, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3", White, 0, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", Black, 0, NoSquare, 0, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R W KQkq e3 12 30", White, 0, NoSquare, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 7 20", Black, 9, 44, 7, 39},
      {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", White, 0, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - e33 0 1", White, 0, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - -5 0", White, 0, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 b - - x 0", Black, 0, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3   b   -   d6   3   2", Black, 0, 19, 3, 3},
      // clock fields too large for the counters are held at a billion, never wrapped
      {"4k3/8/8/8/8/8/8/4K3 w - - 4294967295 9999999999", White, 0, NoSquare, 1000000000, 1999999998},
      // rights whose king or rook is away from home are dropped
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", White, 9, NoSquare, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", White, 12, NoSquare, 0, 0},
      // an occupied square cannot have been passed over by a double step
      {"4k3/8/3n4/3p4/8/8/8/4K3 w - d6 0 1", White, 0, NoSquare, 0, 0},
  };
  for (const FenCase& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(ReadFen(TestBoard, c.text), 1);
    EXPECT_EQ(TestBoard.side, c.side);
    EXPECT_EQ(TestBoard.castling, c.castling);
    EXPECT_EQ(TestBoard.epSquare, c.epSquare);
    EXPECT_EQ(TestBoard.fifty, c.fifty);
    EXPECT_EQ(TestBoard.ply, c.ply);
    EXPECT_TRUE(BoardIsConsistent(TestBoard));
  }
}

TEST(ReadFen, PlacementQuirks) {
  ASSERT_EQ(ReadFen(TestBoard, "8/8/8/8/8/8/8/8 w - - 0 1"), 1);
  EXPECT_EQ(Occupancy(TestBoard), 0u);
  EXPECT_EQ(TestBoard.hashKey, 0u);
  EXPECT_EQ(TestBoard.kingSquare[White], 0);
  EXPECT_EQ(TestBoard.kingSquare[Black], 0);
  EXPECT_EQ(TestBoard.checkers, 0u);

  // A short row is padded by "/", a stray "/" after a full row does nothing, "0" and "9" are
  // ignored, and reading stops at h1.
  ASSERT_EQ(ReadFen(TestBoard, "k/8//9pp0/8/8/8/8/7K1r w - - 0 1"), 1);
  EXPECT_EQ(TestBoard.mailbox[Sq("a8")], BlackKing);
  EXPECT_EQ(TestBoard.mailbox[Sq("a6")], BlackPawn);
  EXPECT_EQ(TestBoard.mailbox[Sq("b6")], BlackPawn);
  EXPECT_EQ(TestBoard.mailbox[Sq("h1")], WhiteKing);
  EXPECT_EQ(TestBoard.pieceCount[BlackRook], 0);
  EXPECT_EQ(TestBoard.material[Black], 200);

  // Black to move: the same placement with the side key.
  ReadFen(TestBoard, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  ReadFen(OtherBoard, "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(OtherBoard.hashKey, TestBoard.hashKey ^ SideKey);

  // The side to move in check has its checkers.
  ReadFen(TestBoard, "4k3/8/8/b7/8/8/8/4K2r w - - 0 1");
  EXPECT_EQ(TestBoard.checkers, SquareBit(Sq("a5")) | SquareBit(Sq("h1")));
}

TEST(ReadFen, TooShortTextLeavesTheBoard) {
  SetInitialPosition(TestBoard);
  const uint64_t key = TestBoard.hashKey;
  EXPECT_EQ(ReadFen(TestBoard, "8/8/"), 0);
  EXPECT_EQ(ReadFen(TestBoard, ""), 0);
  EXPECT_EQ(TestBoard.hashKey, key);
  EXPECT_EQ(WriteFen(TestBoard), InitialFen);
}

TEST(WriteFen, RoundTripsAndMarks) {
  const char* fens[] = {
      InitialFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 13 57",
      "4k3/8/8/8/8/8/8/8 w - - 0 1",
  };
  for (const char* fen : fens) {
    ReadFen(TestBoard, fen);
    EXPECT_EQ(WriteFen(TestBoard), fen);
  }
  ReadFen(TestBoard, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  TestBoard.castling = CastledWhiteShort | CastledBlackLong;
  EXPECT_EQ(WriteFen(TestBoard), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(SquareName(0), "a8");
  EXPECT_EQ(SquareName(63), "h1");
}

TEST(AttackersOf, PiecesOutsideTheOccupancyOpenLines) {
  ReadFen(TestBoard, "4k3/8/8/4r3/8/4R3/3P4/4Q1N1 w - - 0 1");
  const int e3 = Sq("e3"), e5 = Sq("e5");
  const Bitboard occupancy = Occupancy(TestBoard);
  EXPECT_EQ(AttackersOf(TestBoard, e3, White, occupancy),
            SquareBit(Sq("d2")) | SquareBit(Sq("e1")));
  EXPECT_EQ(AttackersOf(TestBoard, e5, White, occupancy), SquareBit(e3));
  // With the e3 rook taken out, the queen behind it joins.
  EXPECT_EQ(AttackersOf(TestBoard, e5, White, occupancy ^ SquareBit(e3)),
            SquareBit(e3) | SquareBit(Sq("e1")));
  EXPECT_EQ(AttackersOf(TestBoard, e3, Black, occupancy), SquareBit(e5));
}

}  // namespace
