// Static evaluation: hand-computed scores of small positions, each isolating a few terms, the
// draw and lone-minor rules, the lazy cut, the pawn table and mirror symmetry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/perft.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "tests/eval/suite_positions.h"

namespace {

constexpr int Inf = 50000;

class EvalTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
    ASSERT_TRUE(AllocPawnTable(9986));
  }

  static Board& Load(const char* fen) {
    static Board board;
    EXPECT_EQ(ReadFen(board, fen), 1) << fen;
    return board;
  }
};

struct ScoreCase {
  const char* what;
  const char* fen;
  int score;  // full window, for the side to move
};

void PrintTo(const ScoreCase& c, std::ostream* out) { *out << c.what << ": " << c.fen; }

// Sums are given from White's side: material, passers, placement, mobility, pawn structure,
// then the king blend (Bw x white safety - Ww x black safety) / 32.
const ScoreCase ScoreCases[] = {
    {"initial position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    // passer a7: 120 endgame value + 300 outside the king's square; king h8 placement +30,
    // a7 unsupported -5
    {"unstoppable passer, white to move", "7k/P7/8/8/8/8/8/4K3 w - - 0 1", 100 + 420 + 30 - 5},
    {"unstoppable passer, black to move", "7k/P7/8/8/8/8/8/4K3 b - - 0 1", -(100 + 370 + 30 - 5)},
    // king b8 stands in the square: no unstoppable bonus; king b8 placement +20
    {"passer caught by the king", "1k6/P7/8/8/8/8/8/4K3 w - - 0 1", 100 + 120 + 20 - 5},
    // Black weight 6: (6x40 + 26x80)/32 = 72, king e7 in front -20; knights in the corners +24,
    // king e7 placement -10; e5 square value 6, unsupported -5, mobile centre pawn +5
    {"passer blocked by the king", "n6n/4k3/8/4P3/8/8/8/4K3 w - - 0 1", -700 + 52 + 14 + 6},
    // the same with the king on d7: distance 2 gives +20 instead of -20
    {"passer and king distance", "n6n/3k4/8/4P3/8/8/8/4K3 w - - 0 1", -700 + 92 + 14 + 6},
    // b7: 114 + 30 (distance 3); c6: 95 + 20 (distance 2); connected on ranks 6 and 7: +150;
    // knight a8 +12; c6 square value 2, unsupported -5, mobile +5
    {"connected passers", "n3k3/1P6/2P5/8/8/8/8/4K3 w - - 0 1", -200 + 409 + 12 + 2},
    // rook a7: seventh +20, open file +15; mobility 7 + 2x7; blend (0 - 5x(-15))/32 = 2
    {"rook on the seventh", "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 600 + 35 + 21 + 2},
    {"rook on the sixth", "4k3/8/R7/8/8/8/8/4K3 w - - 0 1", 600 + 15 + 21 + 2},
    // bishop a7: square -6, trapped -75, mobility 3x2; pawn terms cancel
    {"trapped bishop", "4k3/B7/1p6/1P6/8/8/8/4K3 w - - 0 1", 415 - 81 + 6},
    // black pawn on b5: not trapped, the long diagonal is open (mobility 3x7)
    {"free bishop", "4k3/B7/8/1p6/1P6/8/8/4K3 w - - 0 1", 415 - 6 + 21},
    // full shelter: king g1 value 30, lost castling rights -30, blend 0
    {"king shelter intact", "3qk3/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", -1200},
    // g-file empty on both sides: -25 - 15; blend 10 x (-40) / 32 truncates to -12
    {"king shelter open file", "3qk3/5p1p/8/8/8/8/5P1P/6K1 w - - 0 1", -1200 - 12},
    // e2 and e3 doubled (-24), all three unsupported (-15), square values 16, e4 mobile +5;
    // passers 20 + 40 + 60, all inside the black king's square
    {"tripled pawns", "4k3/8/8/8/4P3/4P3/4P3/4K3 w - - 0 1", 300 + 120 - 18},
    // black king safety: e8 base -20, open centre files -45, no castling -30; blend 950/32
    {"early queen off its square", "4k3/8/8/8/8/8/8/4K2Q w - - 0 1", 1200 - 10 + 29},
    {"early queen at home", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1200 + 29},
    // from ply 16 on the queen's tropism counts instead: 5x4 - 35, blend 1100/32
    {"queen tropism after the opening", "4k3/8/8/8/4Q3/8/8/4K3 w - - 0 9", 1200 + 34},
    {"early queen, tropism ignored", "4k3/8/8/8/4Q3/8/8/4K3 w - - 0 1", 1200 - 10 + 29},
    // draw rules
    {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
    {"lone knight", "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 0},
    {"lone bishop", "4k3/8/8/8/8/8/8/4KB2 b - - 0 1", 0},
    {"bishop against knight", "4kn2/8/8/8/8/8/8/4KB2 w - - 0 1", 0},
    // a single minor without pawns never wins, even against pawns
    {"lone bishop against a pawn", "4k3/p7/8/8/8/8/8/3BK3 w - - 0 1", 0},
    {"lone knight against a pawn", "3nk3/8/8/8/8/8/P7/4K3 b - - 0 1", 0},
};

class EvalScoreTest : public EvalTest, public testing::WithParamInterface<ScoreCase> {};

TEST_P(EvalScoreTest, MatchesHandComputedScore) {
  const ScoreCase& c = GetParam();
  EXPECT_EQ(Evaluate(Load(c.fen), -Inf, Inf), c.score) << c.fen;
}

INSTANTIATE_TEST_SUITE_P(Positions, EvalScoreTest, testing::ValuesIn(ScoreCases),
                         [](const testing::TestParamInfo<ScoreCase>& param) {
                           std::string name = param.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(EvalTest, TwoKnightsAreNotADraw) {
  EXPECT_GT(Evaluate(Load("4k3/8/8/8/8/8/8/3NKN2 w - - 0 1"), -Inf, Inf), 0);
  EXPECT_LT(Evaluate(Load("4k3/8/8/8/8/8/8/3NKN2 b - - 0 1"), -Inf, Inf), 0);
}

TEST_F(EvalTest, DrawRulesIgnoreTheWindow) {
  EXPECT_EQ(Evaluate(Load("4k3/8/8/8/8/8/8/4KN2 w - - 0 1"), 100, 200), 0);
  EXPECT_EQ(Evaluate(Load("4k3/8/8/8/8/8/8/4K3 b - - 0 1"), -300, -200), 0);
}

// Rook up: 600 against the cut at beta + 415 and alpha - 415, both strict.
TEST_F(EvalTest, LazyCutReturnsTheBound) {
  const char* rookUp = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
  EXPECT_EQ(Evaluate(Load(rookUp), -50, 50), 50);
  EXPECT_EQ(Evaluate(Load("4k3/8/8/8/8/8/8/R3K3 b - - 0 1"), -50, 50), -50);
  const int full = Evaluate(Load(rookUp), -Inf, Inf);
  EXPECT_NE(full, 185);
  EXPECT_EQ(Evaluate(Load(rookUp), -Inf, 185), full);   // 600 is not above 185 + 415
  EXPECT_EQ(Evaluate(Load(rookUp), -Inf, 184), 184);
  EXPECT_EQ(Evaluate(Load("4k3/8/8/8/8/8/8/R3K3 b - - 0 1"), -185, Inf), -full);
  EXPECT_EQ(Evaluate(Load("4k3/8/8/8/8/8/8/R3K3 b - - 0 1"), -184, Inf), -184);
}

TEST_F(EvalTest, MaterialWeightIsCapped) {
  const Board& board = Load("qqqk4/8/8/8/8/8/8/RNBQK3 w - - 0 1");
  EXPECT_EQ(MaterialWeight(board, White), 5 + 3 + 3 + 10);
  EXPECT_EQ(MaterialWeight(board, Black), 30);
  EXPECT_EQ(MaterialWeight(Load("qqqqk3/8/8/8/8/8/8/4K3 w - - 0 1"), Black), 32);
  EXPECT_EQ(MaterialWeight(Load(InitialFen), White), 32);
}

TEST_F(EvalTest, PawnEntryOfThePawnStructure) {
  // d5 passed despite the black pawn level on e5; a4 unsupported, b5 supported by it
  const PawnEntry& entry = ProbePawnEntry(Load("4k3/8/8/1P1Pp3/P7/8/8/4K3 w - - 0 1"));
  const int d5 = 27, e5 = 28, b5 = 25, a4 = 32;
  EXPECT_TRUE(entry.passed & SquareBit(d5));
  EXPECT_TRUE(entry.passed & SquareBit(e5));
  EXPECT_TRUE(entry.weak[White] & SquareBit(a4));
  EXPECT_FALSE(entry.weak[White] & SquareBit(b5));
  EXPECT_EQ(entry.rearRow[White][1], 4);   // a-file: a4 on row 4
  EXPECT_EQ(entry.rearRow[White][3], 0);   // c-file: no pawn
  EXPECT_EQ(entry.rearRow[Black][5], 3);   // e-file: e5 on row 3
  EXPECT_EQ(entry.rearRow[Black][0], 7);
  EXPECT_EQ(entry.rearRow[Black][9], 7);
  // the black e5 pawn may yet attack d3 (after advancing) but never d6, behind it
  EXPECT_FALSE(entry.neverAttacked[Black] & SquareBit(43));  // d3
  EXPECT_TRUE(entry.neverAttacked[Black] & SquareBit(19));   // d6
}

// The entry as the definitions read, pawn by pawn against the masks of its square: passed with
// no enemy pawn on its own or a neighbouring file in front, doubled with an own pawn in front on
// its file, weak with no own pawn beside it or diagonally behind, and the squares in front on
// the neighbouring files the ones it may yet attack. Rows off the board are simply absent.
struct ReferenceEntry {
  Bitboard passed = 0, weak[2] = {0, 0}, neverAttacked[2] = {AllSquares, AllSquares};
  int32_t doubled = 0;  // White's doubled pawns less Black's
};

ReferenceEntry Reference(Bitboard whitePawns, Bitboard blackPawns) {
  ReferenceEntry e;
  for (int colour = White; colour <= Black; ++colour) {
    const Bitboard own = colour == White ? whitePawns : blackPawns;
    const Bitboard enemy = colour == White ? blackPawns : whitePawns;
    for (Bitboard set = own; set;) {
      const int s = PopLsb(set), f = File(s), r = Row(s);
      // in front: rows 0 to r - 1 for White, r + 1 to 7 for Black; behind: r + 1 or r - 1
      const int first = colour == White ? 0 : r + 1, last = colour == White ? r - 1 : 7;
      const int behind = colour == White ? r + 1 : r - 1;
      const Bitboard sides = SpanBits(f - 1, f + 1, first, last) & ~SpanBits(f, f, 0, 7);
      if (!(SpanBits(f - 1, f + 1, first, last) & enemy)) e.passed |= SquareBit(s);
      if (SpanBits(f, f, first, last) & own) e.doubled += colour == White ? 1 : -1;
      const Bitboard support =
          (SpanBits(f - 1, f + 1, r, r) | SpanBits(f - 1, f + 1, behind, behind)) & ~SpanBits(f, f, 0, 7);
      if (!(support & own)) e.weak[colour] |= SquareBit(s);
      e.neverAttacked[colour] &= ~sides;
    }
  }
  return e;
}

// Random pawn structures, back ranks included (a set-up position may have pawns there): the
// table's entry agrees with the pawn-by-pawn reference, and its score with the square values
// and the doubled and weak pawns counted the same way.
TEST_F(EvalTest, PawnEntryAgreesWithThePawnByPawnDefinitions) {
  uint64_t x = 0x2545F4914F6CDD1Dull;
  const auto next = [&x] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
  Board board{};
  for (int i = 0; i < 20000; ++i) {
    const Bitboard white = next() & next() & (i % 4 ? 0x00FFFFFFFFFFFF00ull : AllSquares);
    const Bitboard black = next() & next() & ~white & (i % 4 ? 0x00FFFFFFFFFFFF00ull : AllSquares);
    board.pieces[WhitePawn] = white;
    board.pieces[BlackPawn] = black;
    board.hashKey = (next() | 1ull << 32) & ~0xFFFFFFFFull;
    const PawnEntry& entry = ProbePawnEntry(board);
    const ReferenceEntry want = Reference(white, black);
    ASSERT_EQ(entry.passed, want.passed) << i;
    for (int colour = White; colour <= Black; ++colour) {
      ASSERT_EQ(entry.weak[colour], want.weak[colour]) << i;
      ASSERT_EQ(entry.neverAttacked[colour], want.neverAttacked[colour]) << i;
    }
    int32_t values = 0;
    for (Bitboard set = white; set;) values += PawnSquareValue[PopLsb(set)];
    for (Bitboard set = black; set;) values -= PawnSquareValue[FlipSquare(PopLsb(set))];
    ASSERT_EQ(entry.score, values - 12 * want.doubled - 5 * PopCount(want.weak[White]) +
                               5 * PopCount(want.weak[Black]))
        << i;
  }
}

TEST_F(EvalTest, PawnlessEntryAfterAllocation) {
  ASSERT_TRUE(AllocPawnTable(64));
  const PawnEntry& entry = ProbePawnEntry(Load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
  EXPECT_EQ(entry.key, 0u);
  EXPECT_EQ(entry.score, 0);
  EXPECT_EQ(entry.passed, 0u);
  EXPECT_EQ(entry.attacks[White] | entry.attacks[Black] | entry.weak[White] | entry.weak[Black], 0u);
  EXPECT_EQ(entry.neverAttacked[White] & entry.neverAttacked[Black], AllSquares);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(entry.rearRow[White][i], 0);
    EXPECT_EQ(entry.rearRow[Black][i], 7);
  }
  EXPECT_EQ(&ProbePawnEntry(Load("4k3/8/8/8/8/8/8/4K2R b - - 0 1")), &PawnTable[0]);
  ASSERT_TRUE(AllocPawnTable(9986));
}

// The pawn table's slot is the key's remainder by the entry count, computed by multiplying.
TEST(PawnSlot, EqualsTheRemainderForEveryKindOfCount) {
  const uint32_t counts[] = {1, 2, 3, 312, 4993, 9986, 19972, 319566, 65536, 2147483647u, 4294967295u};
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint32_t count : counts) {
    const uint64_t factor = SlotFactor(count);
    for (uint32_t key : {0u, 1u, count - 1, count, 4294967295u, 4294967294u})
      ASSERT_EQ(SlotOf(key, factor, count), key % count) << key << " " << count;
    for (int i = 0; i < 100000; ++i) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      const uint32_t key = uint32_t(x >> 16);
      ASSERT_EQ(SlotOf(key, factor, count), key % count) << key << " " << count;
    }
  }
}

TEST_F(EvalTest, PawnTableAllocationFailureKeepsTheTable) {
  PawnEntry* const table = PawnTable;
  EXPECT_FALSE(AllocPawnTable(0));
  EXPECT_FALSE(AllocPawnTable(-5));
  EXPECT_EQ(PawnTable, table);
  EXPECT_EQ(PawnEntryCount, 9986);
  EXPECT_EQ(PawnTable[0].key, 1u);
}

// With one slot every new structure overwrites the last: scores must not depend on the size.
TEST_F(EvalTest, ScoresDoNotDependOnThePawnTableSize) {
  int large[std::size(ScoreCases)];
  for (size_t i = 0; i < std::size(ScoreCases); ++i)
    large[i] = Evaluate(Load(ScoreCases[i].fen), -Inf, Inf);
  ASSERT_TRUE(AllocPawnTable(1));
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < std::size(ScoreCases); ++i)
      EXPECT_EQ(Evaluate(Load(ScoreCases[i].fen), -Inf, Inf), large[i]) << ScoreCases[i].fen;
  ASSERT_TRUE(AllocPawnTable(9986));
}

// Set-up positions that no game reaches: no kings, pawns on the back ranks, far too many pieces.
// Each must evaluate to a defined score (the sanitizer build checks every table read) and keep
// the lone-minor and symmetry rules where kings exist.
TEST_F(EvalTest, ImpossiblePositionsEvaluate) {
  const char* fens[] = {
      "8/8/8/8/8/8/8/8 w - - 0 1",
      "8/8/8/3p4/4P3/8/8/8 b - - 0 1",
      "P6P/8/8/8/8/8/8/p6p w - - 0 1",
      "PPPPPPPP/pppppppp/8/4k3/8/8/PPPPPPPP/pppppppp b - - 0 1",
      "4k3/8/8/8/8/8/8/pP2K1Pp w - - 0 1",
      "4k3/8/8/8/8/8/8/4K2p w - - 0 1",
      "4k3/8/8/8/8/8/8/4K2P b - - 0 1",
      "P3k3/8/8/8/8/8/8/4K3 b - - 0 1",
      "p3k3/8/8/8/8/8/8/4K3 w - - 0 1",
      "q3k3/8/8/8/8/8/8/PK4pP w - - 0 1",
      "pk4Pp/8/8/8/8/8/8/Q3K3 b - - 0 1",
      "qqqqqqqq/qqqqqqqq/rrrrbbbb/nnnnkkkk/QQQQKKKK/NNNNBBBB/RRRRRRRR/QQQQQQQQ w KQkq - 0 1",
      "KKKKKKKK/kkkkkkkk/8/8/8/8/8/8 w - - 0 1",
      "rnbqkbnr/pppppppp/pppppppp/8/8/PPPPPPPP/PPPPPPPP/RNBQKBNR w - - 0 1",
  };
  for (const char* fen : fens) {
    const int score = Evaluate(Load(fen), -Inf, Inf);
    EXPECT_GT(score, -Inf) << fen;
    EXPECT_LT(score, Inf) << fen;
  }
  Board& board = Load("4k3/8/8/8/8/8/8/4K2p w - - 0 1");
  const int e1 = Evaluate(board, -Inf, Inf);
  MirrorBoard(board);
  EXPECT_EQ(Evaluate(board, -Inf, Inf), e1);
}

// Every position of the shared suites scores the same as its colour-mirrored twin.
TEST_F(EvalTest, MirrorSymmetryOverTheSuites) {
  int positions = 0;
  ForEachSuitePosition({"perftsuite.epd", "wac.epd", "bk.epd"}, [&](Board& board, const char* line) {
    const int e1 = Evaluate(board, -Inf, Inf);
    MirrorBoard(board);
    EXPECT_EQ(Evaluate(board, -Inf, Inf), e1) << line;
    ++positions;
  });
  EXPECT_GT(positions, 400);
}

}  // namespace
