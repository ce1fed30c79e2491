// Evaluations pinned to stored values: positions along fixed pseudo-random games from every
// position of the shared suites, each scored with the full window and compared with the score
// stored in data/evalpins.txt (its position, then its score). The games are played on the board,
// so castling history, move counts and pawn table reuse are as in a real game. A speed change to
// the evaluation must leave every value as it is.
//
// To rewrite the stored values (only for a deliberate change of the evaluation), run this test
// with TAVIN_WRITE_EVAL_PINS set to the path of the new file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "tests/build_paths.h"
#include "tests/eval/suite_positions.h"

namespace {

constexpr int Inf = 50000;

// Calls visit(board) on every fourth position of two 40-ply games from each suite position (the
// suite position itself once).
void WalkGames(const std::function<void(const Board&)>& visit) {
  uint64_t rng = 0x9E3779B97F4A7C15ull;
  const auto next = [&rng] {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return rng;
  };
  ForEachSuitePosition({"perftsuite.epd", "wac.epd", "bk.epd", "openings.epd"}, [&](const Board& start, const char*) {
    for (int game = 0; game < 2; ++game) {
      static Board board;
      board = start;
      for (int ply = 0; ply < 40; ++ply) {
        if (ply % 4 == 0 && (game == 0 || ply > 0)) visit(board);
        MoveList list;
        list.count = 0;
        GenerateAll(list, board);
        std::vector<MoveCode> legal;
        for (int i = 0; i < list.count; ++i)
          if (IsLegalMove(board, list.entries[i].move)) legal.push_back(list.entries[i].move);
        if (legal.empty()) break;
        PlayGameMove(board, legal[next() % legal.size()]);
      }
    }
  });
}

TEST(EvalPins, EveryStoredEvaluationIsUnchanged) {
  InitTables();
  InitHashKeys();
  ASSERT_TRUE(AllocPawnTable(9986));

  if (const char* out = std::getenv("TAVIN_WRITE_EVAL_PINS")) {
    FILE* file = std::fopen(out, "w");
    ASSERT_NE(file, nullptr) << out;
    WalkGames([file](const Board& board) {
      std::fprintf(file, "%s;%d\n", WriteFen(board).c_str(), Evaluate(board, -Inf, Inf));
    });
    std::fclose(file);
    GTEST_SKIP() << "stored values written to " << out;
  }

  std::vector<std::pair<std::string, int>> stored;
  {
    const std::string path = std::string(TAVIN_TEST_DATA) + "/evalpins.txt";
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr) << path;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
      line[std::strcspn(line, "\r\n")] = 0;
      char* cut = std::strrchr(line, ';');
      ASSERT_NE(cut, nullptr) << line;
      *cut = 0;
      stored.emplace_back(line, std::atoi(cut + 1));
    }
    std::fclose(file);
  }
  ASSERT_GT(stored.size(), 8000u);

  size_t index = 0;
  int changed = 0;
  WalkGames([&](const Board& board) {
    ASSERT_LT(index, stored.size()) << "the games reach more positions than were stored";
    const auto& [fen, score] = stored[index++];
    ASSERT_EQ(WriteFen(board), fen) << "the games left the stored positions at line " << index;
    const int now = Evaluate(board, -Inf, Inf);
    if (now != score && ++changed <= 20)
      ADD_FAILURE() << fen << ": evaluates to " << now << ", stored " << score;
  });
  EXPECT_EQ(index, stored.size());
  EXPECT_EQ(changed, 0) << "evaluations differ from the stored values";
}

}  // namespace
