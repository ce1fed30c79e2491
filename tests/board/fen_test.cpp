// Position keys, clearing, attack sets and reading and writing FEN.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// The text reads with the reader, to the fields of the case, on a consistent board.
void ExpectFields(const FenCase& c, int (*read)(Board&, const char*, std::string*, bool)) {
  SCOPED_TRACE(c.text);
  ASSERT_EQ(read(TestBoard, c.text, nullptr, false), 1);
  EXPECT_EQ(TestBoard.side, c.side);
  EXPECT_EQ(TestBoard.castling, c.castling);
  EXPECT_EQ(TestBoard.epSquare, c.epSquare);
  EXPECT_EQ(TestBoard.fifty, c.fifty);
  EXPECT_EQ(TestBoard.ply, c.ply);
  EXPECT_TRUE(BoardIsConsistent(TestBoard));
}

// How each field is read, and the defaults of the fields left off the end.
TEST(ReadFen, FieldsAndDefaults) {
  const FenCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", White, 15, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3", White, 0, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 b", Black, 0, NoSquare, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b qK", Black, 9, NoSquare, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq e3", Black, 9, 44, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 7", Black, 9, 44, 7, 0},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", Black, 0, NoSquare, 0, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 7 20", Black, 9, 44, 7, 39},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", White, 0, NoSquare, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3   b   -   d6   3   2", Black, 0, 19, 3, 3},
      // tabs and line ends part fields as blanks do; counts of empty squares may follow each other
      {"4k3/8/8/8/8/8/8/13K3\tb\t-\t-\t3\t2\r\n", Black, 0, NoSquare, 3, 3},
      // clock fields too large for the counters are held at a billion, never wrapped
      {"4k3/8/8/8/8/8/8/4K3 w - - 4294967295 9999999999", White, 0, NoSquare, 1000000000, 1999999998},
      // rights whose king or rook is away from home are dropped
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", White, 9, NoSquare, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", White, 12, NoSquare, 0, 0},
      // an occupied square cannot have been passed over by a double step
      {"4k3/8/3n4/3p4/8/8/8/4K3 w - d6 0 1", White, 0, NoSquare, 0, 0},
  };
  for (const FenCase& c : cases) ExpectFields(c, ReadFen);
}

TEST(ReadFen, PlacementKeyAndCheckers) {
  ASSERT_EQ(ReadFen(TestBoard, "8/8/8/8/8/8/8/8 w - - 0 1"), 1);
  EXPECT_EQ(Occupancy(TestBoard), 0u);
  EXPECT_EQ(TestBoard.hashKey, 0u);
  EXPECT_EQ(TestBoard.kingSquare[White], 0);
  EXPECT_EQ(TestBoard.kingSquare[Black], 0);
  EXPECT_EQ(TestBoard.checkers, 0u);

  ASSERT_EQ(ReadFen(TestBoard, "k7/8/pp6/8/8/8/8/7K w - - 0 1"), 1);
  EXPECT_EQ(TestBoard.mailbox[Sq("a8")], BlackKing);
  EXPECT_EQ(TestBoard.mailbox[Sq("a6")], BlackPawn);
  EXPECT_EQ(TestBoard.mailbox[Sq("b6")], BlackPawn);
  EXPECT_EQ(TestBoard.mailbox[Sq("h1")], WhiteKing);
  EXPECT_EQ(TestBoard.kingSquare[Black], Sq("a8"));
  EXPECT_EQ(TestBoard.kingSquare[White], Sq("h1"));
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

struct BrokenFen {
  const char* text;
  const char* fault;
};

// The reader refuses the text with the expected fault and leaves the board as it was.
void ExpectRefused(int (*read)(Board&, const char*, std::string*, bool), const BrokenFen& c, bool chess960 = false) {
  SetInitialPosition(TestBoard);
  const uint64_t key = TestBoard.hashKey;
  std::string fault;
  EXPECT_EQ(read(TestBoard, c.text, &fault, chess960), 0);
  EXPECT_EQ(fault, c.fault);
  EXPECT_EQ(TestBoard.hashKey, key);
  EXPECT_EQ(WriteFen(TestBoard), InitialFen);
}

// A broken FEN is refused with the field that is wrong.
TEST(ReadFen, BrokenFieldsAreRefusedByName) {
  const BrokenFen cases[] = {
      {"", "no position given"},
      {" \t\r\n", "no position given"},
      {"hello world", "the placement has 1 rank, not 8"},
      {"8/8/8/8/8/8/8 w - - 0 1", "the placement has 7 ranks, not 8"},
      {"k/8//9pp0/8/8/8/8/7K1r w - - 0 1", "the placement has 9 ranks, not 8"},
      {"rnbqkbnr/pppppppp/ppppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rank 6 has 9 squares"},
      {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", "rank 1 has 7 squares"},
      {"4k3/8/8/8/8/8/8/4K2R1 w - - 0 1", "rank 1 has 9 squares"},
      {"4k3/8/8//8/8/8/4K3 w - - 0 1", "rank 5 has 0 squares"},
      {"4k3/8/8/8/8/8/p/4K3 w - - 0 1", "rank 2 has 1 square"},
      {"4k3/8/8/8/8/8/8/3xK3 w - - 0 1", "rank 1 has an unknown letter 'x'"},
      {"4k3/9/8/8/8/8/8/4K3 w - - 0 1", "rank 7 has an unknown letter '9'"},
      {"4k3/8/8/8/8/8/8/4K03 w - - 0 1", "rank 1 has an unknown letter '0'"},
      {"4k3/8/8/8/8/8/8/4K\xe2\x99\x94" "2 w - - 0 1", "rank 1 has an unknown letter '?'"},
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "side to move 'x' is not w or b"},
      {"r3k2r/8/8/8/8/8/8/R3K2R W KQkq - 0 1", "side to move 'W' is not w or b"},
      {"4k3/8/8/8/8/8/8/4K3 white", "side to move 'white' is not w or b"},
      {"4k3/8/8/8/8/8/8/4K3 wwwwwwwwwwwwwwwwwwww", "side to move 'wwwwwwwwwwwwwwww...' is not w or b"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkx - 0 1", "castling 'KQkx' is not - or some of KQkq"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KKq - 0 1", "castling 'KKq' is not - or some of KQkq"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w K- - 0 1", "castling 'K-' is not - or some of KQkq"},
      {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", "en passant 'e9' is not - or a square on rank 3 or 6"},
      {"4k3/8/8/8/8/8/8/4K3 w - e4 0 1", "en passant 'e4' is not - or a square on rank 3 or 6"},
      {"4k3/8/8/8/8/8/8/4K3 w - e33 0 1", "en passant 'e33' is not - or a square on rank 3 or 6"},
      {"4k3/8/8/8/8/8/8/4K3 w - i6 0 1", "en passant 'i6' is not - or a square on rank 3 or 6"},
      {"4k3/8/8/8/8/8/8/4K3 b - - abc 1", "halfmove clock 'abc' is not a number"},
      {"4k3/8/8/8/8/8/8/4K3 w - - -5 0", "halfmove clock '-5' is negative"},
      {"4k3/8/8/8/8/8/8/4K3 w - - +5 1", "halfmove clock '+5' is not a number"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", "move number 'x' is not a number"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 -1", "move number '-1' is negative"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2", "text after the move number: 'moves'"},
      // an EPD line is no FEN: its operations stand where the counters go
      {"4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"x\";", "halfmove clock 'bm' is not a number"},
  };
  for (const BrokenFen& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectRefused(ReadFen, c);
  }
}

using EpdCase = FenCase;

// An EPD line is read by its four fields; numbers after them are a FEN's counters, and the
// operations are not read.
TEST(ReadEpd, FourFieldsThenOperations) {
  const EpdCase cases[] = {
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";", White, 0, NoSquare, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 bm O-O; id \"x\";", Black, 9, 44, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 7 20 ;D1 26 ;D2 568", Black, 9, 44, 7, 39},
      {"4k3/8/8/8/8/8/8/4K3 b - - 12 bm Kd7;", Black, 0, NoSquare, 12, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - -5 0 abc", White, 0, NoSquare, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", White, 15, NoSquare, 0, 0},
  };
  for (const EpdCase& c : cases) ExpectFields(c, ReadEpd);
  // The four fields are held to the FEN's rules.
  const BrokenFen broken[] = {
      {"4k3/8/8/8/8/8/8/4K2 w - - bm Kd2;", "rank 1 has 7 squares"},
      {"4k3/8/8/8/8/8/8/4K3 x - - bm Kd2;", "side to move 'x' is not w or b"},
      {"4k3/8/8/8/8/8/8/4K3 w bm Kd2;", "castling 'bm' is not - or some of KQkq"},
      {"4k3/8/8/8/8/8/8/4K3 w - e9 bm Kd2;", "en passant 'e9' is not - or a square on rank 3 or 6"},
  };
  for (const BrokenFen& c : broken) {
    SCOPED_TRACE(c.text);
    ExpectRefused(ReadEpd, c);
  }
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

struct CastlingCase {
  const char* text;
  int castling;
  uint8_t rooks[4];     // the rook square of each right held, as castleRook holds it
  const char* written;  // the castling field WriteFen gives back
  const char* note;     // what the reader says of the rights it dropped
};

// Chess960 castling fields: K and Q the outermost rook on that side of the king, a file letter
// (Shredder-FEN and X-FEN) the rook on that file; written back in X-FEN.
TEST(ReadFen, Chess960CastlingNamesItsRooks) {
  constexpr uint8_t a1 = 56, b1 = 57, c1 = 58, f1 = 61, g1 = 62, h1 = 63, a8 = 0, b8 = 1, f8 = 5, h8 = 7;
  const CastlingCase cases[] = {
      // the start position of normal chess reads alike by letters and by files
      {InitialFen, 15, {h1, a1, h8, a8}, "KQkq", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 15, {h1, a1, h8, a8}, "KQkq", ""},
      // start position 0, king on g beside the h rook
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 15, {h1, f1, h8, f8}, "KQkq", ""},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15, {h1, f1, h8, f8}, "KQkq", ""},
      // king on b with the a rook beside it
      {"rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", 15, {h1, a1, h8, a8}, "KQkq", ""},
      // an inner rook needs its file letter; K would name the outer one
      {"1r2k3/8/8/8/8/8/8/RR2K1RR w GBb - 0 1", 1 | 2 | 8, {g1, b1, h8, b8}, "GBq", ""},
      {"1r2k3/8/8/8/8/8/8/RR2K1RR w KQq - 0 1", 1 | 2 | 8, {h1, a1, h8, b8}, "KQq", ""},
      {"4k3/8/8/8/8/8/8/2R1K3 w Q - 0 1", 2, {h1, c1, h8, a8}, "Q", ""},
      // rights without a rook on that side, or on that file, are dropped and named
      {"4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", 1, {h1, a1, h8, a8}, "K", "castling 'Qkq' names no rook on the first rank, dropped"},
      {"4k3/8/8/8/8/8/8/R3K2R w GA - 0 1", 2, {h1, a1, h8, a8}, "Q", "castling 'G' names no rook on the first rank, dropped"},
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", 0, {h1, a1, h8, a8}, "-", "castling 'KQ' names no rook on the first rank, dropped"},
  };
  for (const CastlingCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string note = "stale";
    ASSERT_EQ(ReadFen(TestBoard, c.text, &note, true), 1);
    EXPECT_EQ(TestBoard.castling, c.castling);
    EXPECT_EQ(TestBoard.chess960, 1);
    for (int index = 0; index < 4; ++index) {
      if (c.castling & (1 << index)) {
        EXPECT_EQ(TestBoard.castleRook[index], c.rooks[index]) << index;
      }
    }
    EXPECT_EQ(note, c.note);
    EXPECT_TRUE(BoardIsConsistent(TestBoard));
    const std::string fen = WriteFen(TestBoard);
    EXPECT_EQ(fen.substr(fen.find(' ', fen.find(' ') + 1) + 1).substr(0, std::strlen(c.written)), c.written);
    // what is written reads back to the same rights
    ASSERT_EQ(ReadFen(OtherBoard, fen.c_str(), nullptr, true), 1);
    EXPECT_EQ(OtherBoard.castling, TestBoard.castling);
    EXPECT_EQ(std::memcmp(OtherBoard.castleRook, TestBoard.castleRook, 4), 0);
    EXPECT_EQ(std::memcmp(OtherBoard.castleMask, TestBoard.castleMask, 64), 0);
  }
}

// Two Chess960 positions that differ only in which of two rooks on one side of the king holds the
// right castle differently, so their keys differ; a right of a rook on its corner adds nothing to
// the key, so normal-chess positions keep theirs however they are read.
TEST(Keys, Chess960RightsOfAnInnerAndAnOuterRookDiffer) {
  struct KeyCase {
    const char* outer;  // the right held by the outer rook
    const char* inner;  // the same placement, the right held by the inner rook
  };
  const KeyCase cases[] = {
      {"4k3/8/8/8/8/8/8/R1R1K3 w A - 0 1", "4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1"},
      {"4k3/8/8/8/8/8/8/4KR1R w H - 0 1", "4k3/8/8/8/8/8/8/4KR1R w F - 0 1"},
      {"1rr1k3/8/8/8/8/8/8/4K3 b b - 0 1", "1rr1k3/8/8/8/8/8/8/4K3 b c - 0 1"},
      {"rr2k1rr/8/8/8/8/8/8/RR2K1RR w HAha - 0 1", "rr2k1rr/8/8/8/8/8/8/RR2K1RR w GBgb - 0 1"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.inner);
    ASSERT_EQ(ReadFen(TestBoard, c.outer, nullptr, true), 1);
    ASSERT_EQ(ReadFen(OtherBoard, c.inner, nullptr, true), 1);
    EXPECT_EQ(TestBoard.castling, OtherBoard.castling);
    EXPECT_NE(PositionKey(TestBoard.hashKey, TestBoard.castling, TestBoard.epSquare),
              PositionKey(OtherBoard.hashKey, OtherBoard.castling, OtherBoard.epSquare));
    EXPECT_EQ(TestBoard.hashKey >> 32, OtherBoard.hashKey >> 32) << "the pawns' key";
    EXPECT_TRUE(BoardIsConsistent(OtherBoard));
    Board& mirrored = OtherBoard;
    MirrorBoard(mirrored);
    EXPECT_TRUE(BoardIsConsistent(mirrored));
  }
  // Rooks on their corners: the same key in both readings.
  for (const char* fen : {InitialFen, "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", "4k3/8/8/8/8/8/8/R1R1K3 w Q - 0 1"}) {
    SCOPED_TRACE(fen);
    ASSERT_EQ(ReadFen(TestBoard, fen), 1);
    ASSERT_EQ(ReadFen(OtherBoard, fen, nullptr, true), 1);
    EXPECT_EQ(OtherBoard.hashKey, TestBoard.hashKey);
  }
}

// A normal-chess reading refuses a right whose rook stands where only Chess960 castles, and file
// letters; a Chess960 reading refuses letters that are no file and two rights for one side.
TEST(ReadFen, CastlingFieldsRefusedByMode) {
  const BrokenFen normal[] = {
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
       "castling 'KQkq' names the rook on f1, which castles only in Chess960"},
      {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", "castling 'K' names the rook on g1, which castles only in Chess960"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "castling 'HAha' is not - or some of KQkq"},
  };
  for (const BrokenFen& c : normal) {
    SCOPED_TRACE(c.text);
    ExpectRefused(ReadFen, c);
  }
  const BrokenFen chess960[] = {
      {"rk5r/8/8/8/8/8/8/RK5R w KQkx - 0 1", "castling 'KQkx' is not - or some of KQkq and the files A-H, a-h"},
      {"rk5r/8/8/8/8/8/8/RK5R w KH - 0 1", "castling 'KH' is not - or some of KQkq and the files A-H, a-h"},
      {"rk5r/8/8/8/8/8/8/RK5R w AQ - 0 1", "castling 'AQ' is not - or some of KQkq and the files A-H, a-h"},
      {"rk5r/8/8/8/8/8/8/RK5R w - - 0 1 x", "text after the move number: 'x'"},
  };
  for (const BrokenFen& c : chess960) {
    SCOPED_TRACE(c.text);
    ExpectRefused(ReadFen, c, true);
  }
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
