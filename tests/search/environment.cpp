// Builds the tables and keys once and gives every search test a quiet console and hash tables.
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/board.h"
#include "search/tt.h"
#include "shell/console.h"

namespace {

class SearchEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitTables();
    InitHashKeys();
    UciMode = 1;
    AllocHashTables();
  }
};

[[maybe_unused]] testing::Environment* const Environment =
    testing::AddGlobalTestEnvironment(new SearchEnvironment);

}  // namespace
