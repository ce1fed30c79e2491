// Syzygy tablebases through the real binary: won endings played out to mate, draws kept, the
// fifty-move rule option, the positions that are never probed, and the path checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// The 3- and 4-piece tables these tests need: KQvK, KBNvK, KRvKR, KPvK, and the endings they
// reach (KRvK, KBvK, KNvK).
const std::string TablesDir = std::string(TAVIN_TEST_DATA) + "/syzygy";

// A UCI engine with the tables loaded; skips the test when the build has no tablebase support.
class TablebaseEngine : public testing::Test {
 protected:
  void SetUp() override {
    engine_.Send("uci\nsetoption name SyzygyPath value " + TablesDir + "\nisready\n");
    const std::string out = engine_.ReadUntil("readyok\n");
    if (out.find("not built with tablebase support") != std::string::npos) GTEST_SKIP() << out;
    ASSERT_NE(out.find("info string found 7 WDL and 7 DTZ tablebase files, up to 4 pieces\n"), std::string::npos)
        << out;
  }

  // The output of a search of the position, up to its bestmove line.
  std::string Search(const std::string& fen, const std::string& limits) {
    engine_.Send("position fen " + fen + "\ngo " + limits + "\n");
    return ReadThrough(engine_, "bestmove");
  }

  EngineProcess engine_;
};

// The last "info depth" line before the move (the search's totals and its main line).
std::string FinalInfo(const std::string& out) {
  const size_t end = out.rfind("\nbestmove");
  const size_t start = out.rfind("info depth", end);
  return start == std::string::npos ? "" : out.substr(start, end - start);
}

std::string ScoreOf(const std::string& info) {
  std::smatch match;
  return std::regex_search(info, match, std::regex("score (cp|mate) (-?[0-9]+)")) ? match[0].str() : "";
}

long TbHitsOf(const std::string& info) {
  std::smatch match;
  return std::regex_search(info, match, std::regex(" tbhits ([0-9]+)")) ? std::stol(match[1].str()) : -1;
}

struct Game {
  std::string result;  // the claim that ended it ("1-0 {White mates}"), or empty
  int plies;
};

// Plays the position out against itself through xboard at a fixed depth a move, to its end or
// to the ply limit.
Game PlayOut(const std::string& fen, int depth, int maxPlies) {
  EngineProcess engine({"-syzygy", TablesDir});
  engine.Send("xboard\nnew\nforce\nsetboard " + fen + "\nsd " + std::to_string(depth) + "\n");
  const std::regex claim("\n((1-0|0-1|1/2-1/2) \\{[^}]*\\})");
  for (int ply = 1; ply <= maxPlies; ply++) {
    // The pong follows the move and any claim of the game's end.
    engine.Send("go\nping " + std::to_string(ply) + "\n");
    const std::string out = engine.ReadUntil("pong " + std::to_string(ply) + "\n", 60000);
    if (MoveAfter(out, "move").empty()) return {"no move: " + out, ply};
    std::smatch match;
    if (std::regex_search(out, match, claim)) return {match[1].str(), ply};
  }
  return {"", maxPlies};
}

TEST_F(TablebaseEngine, WonEndingsArePlayedToMateWithinTheFiftyMoveRule) {
  const struct {
    const char* fen;
    int dtz;  // plies to mate with the best play, from the tables
    const char* result;
  } cases[] = {
      {"8/8/8/3k4/8/8/8/KQ6 w - - 0 1", 17, "1-0 {White mates}"},
      {"8/8/8/8/8/2k5/8/KBN5 w - - 0 1", 58, "1-0 {White mates}"},
      {"kbn5/8/2K5/8/8/8/8/8 b - - 0 1", 58, "0-1 {Black mates}"},
  };
  for (const auto& c : cases) {
    const Game game = PlayOut(c.fen, 8, 100);
    EXPECT_EQ(game.result, c.result) << c.fen << " after " << game.plies << " plies";
    EXPECT_GE(game.plies, c.dtz) << c.fen;
    EXPECT_LE(game.plies, 100) << c.fen;
  }
}

TEST_F(TablebaseEngine, DrawsAreScoredAsDrawsAndKept) {
  const struct {
    const char* fen;
    std::vector<std::string> drawingMoves;  // every other move loses
  } cases[] = {
      {"7r/8/8/3k4/8/8/3K4/R7 w - - 0 1",
       {"d2c1", "d2c2", "d2e2", "d2c3", "d2d3", "d2e3", "a1b1", "a1c1", "a1d1", "a1e1", "a1f1", "a1g1", "a1a3",
        "a1a4", "a1a5", "a1a6", "a1a7"}},
      {"4k3/8/8/3K4/4P3/8/8/8 b - - 0 1", {"e8d7"}},
  };
  for (const auto& c : cases) {
    const std::string out = Search(c.fen, "depth 10");
    const std::string move = MoveAfter(out, "bestmove");
    EXPECT_NE(std::find(c.drawingMoves.begin(), c.drawingMoves.end(), move), c.drawingMoves.end())
        << c.fen << ": " << move;
    EXPECT_EQ(ScoreOf(FinalInfo(out)), "score cp 0") << out;
    EXPECT_GT(TbHitsOf(FinalInfo(out)), 0) << out;
  }
  // Played on, the draw stays a draw: nobody is mated.
  const Game game = PlayOut("7r/8/8/3k4/8/8/3K4/R7 w - - 0 1", 6, 40);
  EXPECT_EQ(game.result.find("mates"), std::string::npos) << game.result;
}

TEST_F(TablebaseEngine, AWinPastTheFiftyMoveRuleIsADrawUnderTheRule) {
  // Mate is 27 plies away, and the fifty-move counter stands at 80.
  const std::string fen = "8/8/8/4k3/8/8/8/R3K3 w - - 80 1";
  EXPECT_EQ(ScoreOf(FinalInfo(Search(fen, "depth 8"))), "score cp 0");
  engine_.Send("setoption name Syzygy50MoveRule value false\n");
  EXPECT_EQ(ScoreOf(FinalInfo(Search(fen, "depth 8"))), "score cp 31000");
  // The same ending with the counter at 0 is won either way.
  engine_.Send("setoption name Syzygy50MoveRule value true\n");
  EXPECT_EQ(ScoreOf(FinalInfo(Search("8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "depth 8"))), "score cp 31000");
}

TEST_F(TablebaseEngine, OnlyPositionsWithinTheTablesAreProbed) {
  const struct {
    const char* fen;
    bool probed;
  } cases[] = {
      // A castling right: neither the root nor any position below it (the rook never moves
      // off, the kings stay apart).
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", false},
      // Six pieces and no capture in reach.
      {"7k/8/1p6/pP6/P7/8/8/7K w - - 0 1", false},
      // Five pieces, and a capture that leaves four.
      {"6rk/8/8/8/3p4/8/3R4/K7 w - - 0 1", true},
  };
  for (const auto& c : cases) {
    const long hits = TbHitsOf(FinalInfo(Search(c.fen, "depth 5")));
    if (c.probed) EXPECT_GT(hits, 0) << c.fen;
    else EXPECT_EQ(hits, 0) << c.fen;
  }
}

// Front ends send the path again before every game; after the tables have been probed that must
// neither end the engine nor drop the tables, and an empty path turns them off and on again.
TEST_F(TablebaseEngine, ThePathSetAgainAfterProbesKeepsTheTables) {
  const std::string fen = "8/8/8/3k4/8/8/8/KQ6 w - - 0 1";
  EXPECT_GT(TbHitsOf(FinalInfo(Search(fen, "depth 6"))), 0);
  for (const char* value : {"", "<empty>"}) {
    engine_.Send("setoption name SyzygyPath value " + TablesDir + "\nucinewgame\nisready\n");
    const std::string out = engine_.ReadUntil("readyok\n", 5000);
    EXPECT_NE(out.find("info string found 7 WDL and 7 DTZ tablebase files, up to 4 pieces\n"), std::string::npos)
        << out;
    EXPECT_GT(TbHitsOf(FinalInfo(Search(fen, "depth 6"))), 0);
    if (*value == '\0') continue;
    engine_.Send(std::string("setoption name SyzygyPath value ") + value + "\nisready\n");
    EXPECT_NE(engine_.ReadUntil("readyok\n", 5000).find("info string tablebases off\n"), std::string::npos);
    EXPECT_EQ(TbHitsOf(FinalInfo(Search(fen, "depth 6"))), -1) << "off: no probe";
  }
  engine_.Send("quit\n");
  EXPECT_EQ(engine_.Wait(5000), 0);
}

TEST(TablebasePath, IsCheckedWhereItIsSet) {
  const std::string missing = TablesDir + "/none";
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string output;
  } cases[] = {
      {{}, "uci\nsetoption name SyzygyPath value " + missing + "\n",
       "info string SyzygyPath " + missing + " refused: folder " + missing + " cannot be read\n"},
      {{}, "uci\nsetoption name SyzygyPath value " + std::string(TAVIN_TEST_DATA) + "\n",
       "info string SyzygyPath " + std::string(TAVIN_TEST_DATA) + " refused: no tablebase files there\n"},
      {{}, "xboard\negtpath syzygy " + TablesDir + "\n", "found 7 WDL and 7 DTZ tablebase files, up to 4 pieces\n"},
      {{}, "xboard\negtpath gaviota " + TablesDir + "\n", "Error (unsupported tablebases): egtpath gaviota"},
      {{"-syzygy", TablesDir}, "", "info string found 7 WDL and 7 DTZ tablebase files, up to 4 pieces\n"},
  };
  for (const auto& c : cases) {
    EngineProcess engine(c.args);
    engine.Send(c.input + "quit\n");
    const std::string out = engine.ReadAll();
    if (out.find("not built with tablebase support") != std::string::npos) GTEST_SKIP() << out;
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
  }

  // A refused path leaves the tables off: no probe, and no tbhits in the reports.
  EngineProcess engine;
  engine.Send("uci\nsetoption name SyzygyPath value " + missing +
              "\nposition fen 8/8/8/3k4/8/8/8/KQ6 w - - 0 1\ngo depth 6\n");
  const std::string out = ReadThrough(engine, "bestmove");
  EXPECT_EQ(TbHitsOf(FinalInfo(out)), -1) << out;
}

}  // namespace
