// Exchange values of captures, promotions and quiet moves.
#include <gtest/gtest.h>

#include "helpers.h"
#include "search/see.h"

namespace {

struct ExchangeCase {
  const char* name;
  const char* fen;
  const char* move;
  int value;
};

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

class ExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeTest, Value) {
  const ExchangeCase& c = GetParam();
  const Board board = FromFen(c.fen);
  EXPECT_EQ(StaticExchange(board, LegalMove(board, c.move)), c.value) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeTest, testing::ValuesIn(ExchangeCases));

}  // namespace
