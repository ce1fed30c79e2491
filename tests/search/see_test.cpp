// Exchange values of captures, promotions and quiet moves.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "helpers.h"
#include "search/see.h"

namespace {

// Checks StaticExchange in two ways: against a table of positions with hand-set values, and
// against a plain recursive model of the same exchange. The table test parses each FEN, looks up
// the move and compares one number. The random-game test walks seeded games and compares every
// generated move with ReferenceExchange, which scores the first move and leaves the replies to
// ReferenceRecapture. The model must break ties between equal attackers as StaticExchange does, or
// the two disagree.
struct ExchangeCase {
  const char* name;
  const char* fen;
  const char* move;
  // Seen from the side making the move, so Black's good capture is positive too.
  int value;
};

// The rows imply pawn 100, knight 400, rook 600 and queen 1200. With the second rook, Rxd5 wins
// 600 and Black stops, since Qxd5 Rxd5 would give 1200 for 600; without it the queen takes back
// and the result is 0.
const ExchangeCase ExchangeCases[] = {
    {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 400},
    {"knight takes pawn defended by pawn", "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -300},
    {"second rook behind keeps the queen out", "3qk3/8/8/3r4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 600},
    {"without the second rook the queen recaptures", "3qk3/8/8/3r4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0},
    {"queen takes pawn defended by the king", "8/8/8/R2pk3/8/8/3Q4/4K3 w - - 0 1", "d2d5", -1100},
    {"promotion on a free square", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", 1100},
    {"promotion onto a rook's square", "r7/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", -100},
    {"quiet knight move onto a pawn's attack", "4k3/8/8/4p3/8/8/4N3/4K3 w - - 0 1", "e2d4", -400},
    {"quiet knight move to a safe square", "4k3/8/8/4p3/8/8/4N3/4K3 w - - 0 1", "e2c3", 0},
    {"en passant capture", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
    {"black knight takes a defended rook", "4k3/8/8/8/4n3/8/3R4/2B1K3 b - - 0 1", "e4d2", 200},
    // Of the two white rooks the d2 one comes first in bit order, so it recaptures first and
    // lets the black queen in behind it; taking with g4 first would give 300.
    {"equal attackers go in bit order", "7k/8/8/4p3/3n2Rr/K1P5/3R4/3q4 w - - 0 1", "c3d4", 400},
};

void PrintTo(const ExchangeCase& c, std::ostream* out) { *out << c.name << ": " << c.move << " in " << c.fen; }

class ExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeTest, Value) {
  const ExchangeCase& c = GetParam();
  const Board board = FromFen(c.fen);
  EXPECT_EQ(StaticExchange(board, LegalMove(board, c.move)), c.value) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeTest, testing::ValuesIn(ExchangeCases),
                         [](const testing::TestParamInfo<ExchangeCase>& test) {
                           // GoogleTest accepts only letters, digits and underscores here, and the
                           // names must stay distinct after the replacement.
                           std::string name = test.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The exchange as first written: every step collects the side's attackers again against the
// shrinking occupancy and picks the cheapest in bit order, recursively.
int ReferenceRecapture(const Board& board, int target, int colour, int standing, int pieceValue,
                       Bitboard occupancy) {
  // The board is never changed during the recursion; only the occupancy tells which pieces are
  // used up.
  const Bitboard queens = board.pieces[MakePiece(Queen, colour)];
  // A pawn of this colour attacks the target from the squares an enemy pawn on the target would
  // attack. Sliders are looked up with the reduced occupancy, so a rook behind a spent rook
  // appears, and the final mask drops the spent pieces.
  const Bitboard attackers =
      ((PawnAttacks[target][colour ^ 1] & board.pieces[MakePiece(Pawn, colour)]) |
       (KnightAttacks[target] & board.pieces[MakePiece(Knight, colour)]) |
       (KingAttacks[target] & board.pieces[MakePiece(King, colour)]) |
       (BishopAttacks(target, occupancy) & (board.pieces[MakePiece(Bishop, colour)] | queens)) |
       (RookAttacks(target, occupancy) & (board.pieces[MakePiece(Rook, colour)] | queens))) &
      occupancy;
  if (!attackers) return standing;
  int best = -1, value = 0;
  for (Bitboard set = attackers; set;) {
    const int square = PopLsb(set);
    const int v = PieceValue[board.mailbox[square]];
    // The strict comparison keeps the first of equally cheap attackers.
    if (best < 0 || v < value) best = square, value = v;
  }
  // The sign flips with the side. For Nxd5 defended by a pawn, Black starts at -100 facing a 400
  // knight, so White is left with -(-100 + 400) = -300.
  const int other = ReferenceRecapture(board, target, colour ^ 1, -(standing + pieceValue), value,
                                       occupancy & ~SquareBit(best));
  // Capturing is optional: the side takes the better of stopping and going on.
  return standing > -other ? standing : -other;
}

int ReferenceExchange(const Board& board, MoveCode move) {
  const int promotion = MovePromotion(move);
  int gain = PieceValue[MoveCaptured(move)];
  // Promoting to a queen on a free square gains 1200 - 100 = 1100, and the queen is then what can
  // be lost.
  if (promotion) gain += PieceValue[promotion] - PieceValue[WhitePawn];
  const int standing = PieceValue[promotion ? promotion : MovePiece(move)];
  return -ReferenceRecapture(board, MoveTo(move), PieceColour(MovePiece(move)) ^ 1, -gain, standing,
                             Occupancy(board) & ~SquareBit(MoveFrom(move)));
}

// Every legal move (captures, promotions and quiet moves alike) along random games from crowded
// middlegames, where x-rays through queens, kings and pawns come up in every shape.
TEST(Exchange, AgreesWithTheStepByStepFormAlongRandomGames) {
  const char* const starts[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
      "QQQQQQQk/QQQQQQQQ/8/8/8/8/qqqqqqqq/K6q w - - 0 1",
  };
  // The fixed seed makes a failure repeatable, and carrying the state on across games makes them
  // differ.
  uint64_t state = 0x2545F4914F6CDD1Dull;
  int compared = 0;
  for (const char* fen : starts) {
    for (int game = 0; game < 40; ++game) {
      Board board = FromFen(fen);
      for (int ply = 0; ply < 80; ++ply) {
        MoveList list;
        GenerateAll(list, board);
        if (list.count == 0) break;
        for (int i = 0; i < list.count; ++i) {
          const MoveCode move = list.entries[i].move;
          ASSERT_EQ(StaticExchange(board, move), ReferenceExchange(board, move))
              << WriteFen(board) << " " << MoveText(move);
          ++compared;
        }
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The high bits choose the move because the low bits of such a generator repeat quickly.
        MakeMove(board, list.entries[(state >> 33) % uint64_t(list.count)].move);
      }
    }
  }
  // Guards against passing on few comparisons: at most 5 * 40 * 80 = 16000 positions are visited,
  // so they must average over six moves.
  EXPECT_GT(compared, 100000);
}

}  // namespace
