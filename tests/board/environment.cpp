// Builds the geometric tables and the position keys once for every board and book test.
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/board.h"

namespace {

class BoardTablesEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitTables();
    InitHashKeys();
  }
};

[[maybe_unused]] testing::Environment* const Environment =
    testing::AddGlobalTestEnvironment(new BoardTablesEnvironment);

}  // namespace
