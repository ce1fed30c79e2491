// The bit scan, the geometric tables and the magic slider look-ups.
#include <gtest/gtest.h>

#include <bit>

#include "board/bitboard.h"

namespace {

// Squares by name, for readable cases.
constexpr int Sq(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

Bitboard Set(std::initializer_list<const char*> names) {
  Bitboard set = 0;
  for (const char* name : names) set |= SquareBit(Sq(name));
  return set;
}

TEST(BitScan, FindsTheHighestNumberedSquareFirst) {
  EXPECT_EQ(LsbSquare(SquareBit(63)), 63);
  EXPECT_EQ(LsbSquare(SquareBit(0)), 0);
  for (int s = 0; s < 64; ++s) EXPECT_EQ(LsbSquare(SquareBit(s) | SquareBit(0)), s);
  Bitboard set = SquareBit(0) | SquareBit(63);
  EXPECT_EQ(PopLsb(set), 63);
  EXPECT_EQ(PopLsb(set), 0);
  EXPECT_EQ(set, 0u);
  EXPECT_EQ(PopCount(0), 0);
  EXPECT_EQ(PopCount(AllSquares), 64);
}

// Both ways of counting bits, whichever the processor allows, give the library's count.
TEST(BitScan, PopCountAgreesWithEitherMethod) {
  const bool hardware = HasPopcntInstruction;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 1000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    HasPopcntInstruction = false;
    ASSERT_EQ(PopCount(x), std::popcount(x));
    HasPopcntInstruction = hardware;
    ASSERT_EQ(PopCount(x), std::popcount(x));
    ASSERT_EQ(PopCountParallel(x), std::popcount(x));
  }
}

// The written scan and the processor's trailing-zero count find the same square for every lowest
// bit under any bits above it, and so walk every set in the same order.
TEST(BitScan, FoldedAndInstructionScansAgree) {
  uint64_t x = 0xD1B54A32D192ED03ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const int b = i % 64;
    const Bitboard set = (x << b) | (Bitboard(1) << b);
    ASSERT_EQ(LsbSquareFolded(set), 63 - b);
    ASSERT_EQ(LsbSquareScan(set), 63 - b);
  }
  for (Bitboard set = x | 1; set; set &= set - 1) ASSERT_EQ(LsbSquareFolded(set), LsbSquareScan(set));
}

TEST(BitScan, TableBeginsAsDocumented) {
  const uint8_t first[8] = {0, 33, 60, 31, 4, 49, 52, 30};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(LsbTable[i], first[i]);
}

struct LineCase {
  const char* from;
  const char* to;
  Bitboard between;
  int direction;
};

TEST(Geometry, BetweenAndDirection) {
  const LineCase cases[] = {
      {"a1", "a8", Set({"a2", "a3", "a4", "a5", "a6", "a7"}), DirNorth},
      {"a1", "b2", 0, DirNorthEast},
      {"a1", "b3", 0, NoDirection},
      {"e4", "e8", Set({"e5", "e6", "e7"}), DirNorth},
      {"e8", "e4", Set({"e5", "e6", "e7"}), DirSouth},
      {"e4", "e4", 0, NoDirection},
      {"h8", "a1", Set({"g7", "f6", "e5", "d4", "c3", "b2"}), DirSouthWest},
      {"h1", "a1", Set({"b1", "c1", "d1", "e1", "f1", "g1"}), DirWest},
      {"a2", "h7", 0, NoDirection},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + c.to);
    EXPECT_EQ(Between[Sq(c.from)][Sq(c.to)], c.between);
    EXPECT_EQ(Direction[Sq(c.from)][Sq(c.to)], c.direction);
  }
  EXPECT_EQ(Ray[Sq("h4")][DirEast], 0u);
  EXPECT_EQ(Ray[Sq("a1")][DirNorthEast], Set({"b2", "c3", "d4", "e5", "f6", "g7", "h8"}));
  EXPECT_EQ(Distance[Sq("a1")][Sq("h8")], 7);
  EXPECT_EQ(Distance[Sq("e4")][Sq("f6")], 2);
  EXPECT_EQ(NextSquare[8][Sq("e4")], Sq("g5"));
  EXPECT_EQ(NextSquare[13][Sq("e4")], Sq("d2"));
  EXPECT_EQ(NextSquare[DirEast][Sq("h4")], NoSquare);
}

TEST(Geometry, LeaperAndPawnTables) {
  EXPECT_EQ(PawnAttacks[Sq("a2")][White], Set({"b3"}));
  EXPECT_EQ(PawnAttacks[Sq("h7")][Black], Set({"g6"}));
  EXPECT_EQ(PawnAttacks[Sq("e8")][White], 0u);
  EXPECT_EQ(PawnAttacks[Sq("e4")][Black], Set({"d3", "f3"}));
  EXPECT_EQ(KnightAttacks[Sq("a1")], Set({"b3", "c2"}));
  EXPECT_EQ(KingAttacks[Sq("h8")], Set({"g8", "g7", "h7"}));
  EXPECT_EQ(NorthFile[Sq("e6")], Set({"e7", "e8"}));
  EXPECT_EQ(SouthFile[Sq("b3")], Set({"b2", "b1"}));
  EXPECT_EQ(WhitePawnSquare[Sq("c8")], Set({"c8"}));
  Bitboard filesAToG = 0;
  for (int s = 8; s < 64; ++s)
    if (File(s) != 7) filesAToG |= SquareBit(s);
  EXPECT_EQ(BlackPawnSquare[Sq("a7")], filesAToG);
  EXPECT_EQ(WhitePawnSquare[Sq("e7")], Set({"d7", "e7", "f7", "d8", "e8", "f8"}));
}

TEST(Magics, MasksOfTheCorners) {
  EXPECT_EQ(BishopMask[0], 0x0040201008040200u);
  EXPECT_EQ(RookMask[0], 0x7E80808080808000u);
  EXPECT_EQ(BishopMask[63], 0x0040201008040200u);
  EXPECT_EQ(RookMask[63], 0x000101010101017Eu);
  EXPECT_EQ(BishopMagic[0], 0x20860C0021004200u);
  EXPECT_EQ(RookMagic[0], 0x1122208100C4240Au);
}

TEST(Magics, RookOnA1StopsAtTheFirstPieceOfEachLine) {
  EXPECT_EQ(RookAttacks(Sq("a1"), Set({"a4", "c1"})), Set({"a2", "a3", "a4", "b1", "c1"}));
  EXPECT_EQ(BishopAttacks(Sq("a1"), Set({"c3"})), Set({"b2", "c3"}));
}

// Walks the lines square by square, independently of the tables under test.
Bitboard WalkAttacks(int square, Bitboard occupancy, bool rook) {
  static constexpr int Steps[2][4][2] = {{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}},
                                         {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
  Bitboard attacks = 0;
  for (const auto& step : Steps[rook]) {
    for (int f = File(square) + step[0], r = Row(square) + step[1];
         f >= 0 && f < 8 && r >= 0 && r < 8; f += step[0], r += step[1]) {
      attacks |= SquareBit(r * 8 + f);
      if (occupancy & SquareBit(r * 8 + f)) break;
    }
  }
  return attacks;
}

// Both slot forms: the written magic index, and the processor's bit extract where it has it.
// Each test refills the tables for the form it checks and leaves the start-up choice behind.
class SliderIndexTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !HasFastExtract()) GTEST_SKIP() << "no fast bit extract on this processor";
    SelectSliderIndex(GetParam());
    ASSERT_EQ(SliderIndexByExtract, GetParam());
  }
  void TearDown() override { SelectSliderIndex(HasFastExtract()); }
};

void ExpectLookUpsMatchTheWalk(int s, Bitboard occupancy) {
  const Bitboard file = 0x8080808080808080ull >> File(s);
  const Bitboard rook = WalkAttacks(s, occupancy, true);
  const Bitboard bishop = WalkAttacks(s, occupancy, false);
  ASSERT_EQ(RookAttacks(s, occupancy), rook) << "square " << s << " occupancy " << occupancy;
  ASSERT_EQ(BishopAttacks(s, occupancy), bishop) << "square " << s << " occupancy " << occupancy;
  ASSERT_EQ(QueenAttacks(s, occupancy), rook | bishop);
  // The mobility counts kept beside the sets: a rook's own file counts twice.
  ASSERT_EQ(RookReachSize(s, occupancy), std::popcount(rook) + std::popcount(rook & file));
  ASSERT_EQ(BishopAttackSize(s, occupancy), std::popcount(bishop));
}

// Every subset of every mask (and pieces off the mask) must find its own attack set, which
// proves each multiplier free of harmful collisions under the fixed shifts, and the extract's
// slots filled for every occupancy.
TEST_P(SliderIndexTest, EveryOccupancyOfEverySquareLooksUpItsAttackSet) {
  const Bitboard noise = 0x8100000000000081u;
  for (int s = 0; s < 64; ++s) {
    for (int rook = 0; rook < 2; ++rook) {
      const Bitboard mask = rook ? RookMask[s] : BishopMask[s];
      Bitboard subset = 0;
      do {
        ExpectLookUpsMatchTheWalk(s, subset | (noise & ~SquareBit(s)));
        if (HasFatalFailure()) return;
        subset = (subset - mask) & mask;
      } while (subset);
    }
  }
}

// Random boards of every density, the slider's own square occupied or not.
TEST_P(SliderIndexTest, RandomOccupanciesLookUpTheirAttackSets) {
  uint64_t x = 0x2545F4914F6CDD1Dull;
  auto next = [&x] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
  for (int i = 0; i < 200000; ++i) {
    Bitboard occupancy = next();
    for (int thin = i % 4; thin > 0; --thin) occupancy &= next();
    ExpectLookUpsMatchTheWalk(i % 64, occupancy);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SliderIndexTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& form) {
                           return std::string(form.param ? "BitExtract" : "MagicMultiply");
                         });

}  // namespace
