// Play at a chosen rating (UCI_LimitStrength, UCI_Elo) through the real binary: the options, the
// weakened think on the clock, and the searches that keep full strength.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/strength.h"
#include "tests/shell/engine_process.h"

namespace {

const std::string Limited = "setoption name UCI_LimitStrength value true\n";

std::string EloLine(int elo) { return "setoption name UCI_Elo value " + std::to_string(elo) + "\n"; }

// Whether the move text is a legal move of the position after the moves from the start.
bool IsLegalAfter(const std::vector<std::string>& moves, const std::string& text) {
  Board board;
  ReadFen(board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (const std::string& played : moves) MakeMove(board, ParseMove(board, played.c_str()));
  const MoveCode move = ParseMove(board, text.c_str());
  return move != 0 && IsLegalMove(board, move);
}

// The moves that the engine answers are checked on boards of this process.
class Strength : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
  }
};

std::string MovesLine(const std::vector<std::string>& moves) {
  std::string line = "position startpos";
  if (!moves.empty()) line += " moves";
  for (const std::string& move : moves) line += " " + move;
  return line + "\n";
}

// The announcements are in the uci and xboard transcripts (protocol_test.cpp).
TEST_F(Strength, OptionsAreClampedOrRefused) {
  EngineProcess engine;
  engine.Send("isready\n");
  engine.ReadUntil("readyok\n");
  const struct {
    std::string line;
    std::string answer;
  } cases[] = {
      {EloLine(100), "info string UCI_Elo value 100 out of range: using " + std::to_string(StrengthEloMin)},
      {EloLine(99999), "info string UCI_Elo value 99999 out of range: using " + std::to_string(StrengthEloMax)},
      {"setoption name UCI_Elo value strong\n", "info string UCI_Elo value strong refused: a number from " +
                                                    std::to_string(StrengthEloMin) + " to " +
                                                    std::to_string(StrengthEloMax)},
      {"setoption name UCI_LimitStrength value yes\n", "info string UCI_LimitStrength value yes refused: true or false"},
  };
  for (const auto& c : cases) {
    engine.Send(c.line + "isready\n");
    EXPECT_EQ(engine.ReadUntil("readyok\n"), c.answer + "\nreadyok\n") << c.line;
  }

  // xboard sets them by "option".
  engine.Send("xboard\n");
  engine.ReadUntil("feature done=1\n");
  engine.Send("option UCI_Elo=10\nping 1\n");
  EXPECT_EQ(engine.ReadUntil("pong 1\n"),
            "\nUCI_Elo value 10 out of range: using " + std::to_string(StrengthEloMin) + "\npong 1\n");
}

// A think on the clock answers with a legal move, within its time and not at once: it waits out
// half of its soft limit after its small search.
TEST_F(Strength, ClockThinkAnswersWithinItsTime) {
  const struct {
    int elo;
    const char* go;
    long leastMs;  // half the soft limit, less a margin for the clock's granularity
    long mostMs;   // the hard limit
  } cases[] = {
      {StrengthEloMin, "go movetime 300", 120, 300},
      {1800, "go movetime 300", 120, 300},
      {StrengthEloMin, "go wtime 4000 btime 4000 winc 50 binc 50", 60, 450},
      {1800, "go wtime 60 btime 60", 0, 60},
  };
  const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"};
  for (const auto& c : cases) {
    EngineProcess engine;
    engine.Send(Limited + EloLine(c.elo) + MovesLine(moves) + c.go + "\n");
    const std::string out = ReadThrough(engine, "bestmove", "\n", 5000);
    const std::vector<long> times = Numbers(out, "time");
    ASSERT_FALSE(times.empty()) << out;
    EXPECT_GE(times.back(), c.leastMs) << c.go << "\n" << out;
    EXPECT_LE(times.back(), c.mostMs) << c.go << "\n" << out;
    EXPECT_TRUE(IsLegalAfter(moves, MoveAfter(out, "bestmove"))) << out;
  }
}

// "stop" during the wait answers at once.
TEST_F(Strength, StopEndsTheWait) {
  EngineProcess engine;
  engine.Send(Limited + EloLine(StrengthEloMin) + "position startpos\ngo movetime 20000\n");
  engine.ReadUntil("info multipv 1 depth 2 ", 5000);
  engine.Send("stop\n");
  const std::string out = ReadThrough(engine, "bestmove", "\n", 2000);
  EXPECT_LT(Numbers(out, "time").back(), 5000) << out;
  EXPECT_TRUE(IsLegalAfter({}, MoveAfter(out, "bestmove"))) << out;
}

// Self-play from the start at the lowest rating: two games (two processes, each seeded from the
// clock) part within a few moves.
TEST_F(Strength, GamesFromOneStartDiffer) {
  std::vector<std::string> games[2];
  for (std::vector<std::string>& game : games) {
    EngineProcess engine;
    engine.Send(Limited + EloLine(StrengthEloMin));
    for (int ply = 0; ply < 12; ply++) {
      engine.Send(MovesLine(game) + "go movetime 40\n");
      const std::string move = MoveAfter(ReadThrough(engine, "bestmove", "\n", 5000), "bestmove");
      ASSERT_TRUE(IsLegalAfter(game, move)) << move;
      game.push_back(move);
    }
  }
  EXPECT_NE(games[0], games[1]);
}

// What go depth, go nodes, the analysis of both protocols and epdtest print does not depend on
// the option: the same positions give the same node counts and moves, limited or not.
TEST_F(Strength, FixedSearchesAndAnalysisKeepFullStrength) {
  const std::string position = MovesLine({"e2e4", "c7c5", "g1f3"});
  for (const char* go : {"go depth 7\n", "go nodes 30000\n"}) {
    std::string answers[2];
    for (int limited = 0; limited < 2; limited++) {
      EngineProcess engine;
      engine.Send((limited ? Limited + EloLine(StrengthEloMin) : "") + position + go);
      const std::string out = ReadThrough(engine, "bestmove", "\n", 30000);
      // The clock's summary lines, and the current-move lines of a search that has run long (a slow
      // build on a busy machine), come and go with the time taken.
      const std::string untimed = std::regex_replace(
          out, std::regex("info (time \\d+ nodes \\d+ nps \\d+|currmove \\S+ currmovenumber \\d+)\n"), "");
      answers[limited] = std::regex_replace(untimed, std::regex(" (time|nps) \\d+"), "");
    }
    EXPECT_EQ(answers[1], answers[0]) << go;
  }

  // Analysis runs on: far past the budget of the lowest rating.
  EngineProcess uci;
  uci.Send(Limited + EloLine(StrengthEloMin) + position + "go infinite\n");
  const std::string analysed = uci.ReadUntil("info multipv 1 depth 8 ", 30000);
  EXPECT_NE(analysed.find("info multipv 1 depth 8 "), std::string::npos) << analysed;
  uci.Send("stop\n");
  EXPECT_NE(MoveAfter(ReadThrough(uci, "bestmove", "\n", 5000), "bestmove"), "");

  EngineProcess xboard;
  xboard.Send("xboard\noption UCI_LimitStrength=1\noption UCI_Elo=1350\npost\nanalyze\n");
  const std::string shown = xboard.ReadUntil("\n  8 ", 30000);
  EXPECT_NE(shown.find("\n  8 "), std::string::npos) << shown;
  xboard.Send("exit\nquit\n");
}

}  // namespace
