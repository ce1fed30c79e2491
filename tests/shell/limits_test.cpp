// The limits of a UCI go line, pondering, new games and the bench, through the real binary.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/shell/engine_process.h"

namespace {

const std::set<std::string> StartMoves = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                          "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                          "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

// The node counts of the iteration reports (not of the summary lines, which depend on the clock).
std::vector<long> IterationNodes(const std::string& out) {
  std::vector<long> counts;
  const std::regex pattern("score \\w+ -?\\d+ nodes (\\d+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern); it != std::sregex_iterator(); ++it)
    counts.push_back(std::stol((*it)[1].str()));
  return counts;
}

long Last(const std::vector<long>& numbers) { return numbers.empty() ? -1 : numbers.back(); }

// One search from a fresh engine; the answer, read through the bestmove line.
std::string Search(const std::string& lines, int timeoutMs = 15000) {
  EngineProcess engine;
  engine.Send(lines);
  const std::string out = ReadThrough(engine, "bestmove", "\n", timeoutMs);
  engine.Send("quit\n");
  return out;
}

TEST(GoLimits, DepthEndsTheSearchAtThatDepth) {
  // The clock would allow 25 s a move; the depth limit answers long before.
  const std::string out = Search("position startpos\ngo wtime 1000000 btime 1000000 depth 5\n");
  EXPECT_EQ(Last(Numbers(out, "depth")), 5) << out;
  EXPECT_TRUE(StartMoves.count(MoveAfter(out, "bestmove"))) << out;
  // Without a clock word, a depth has no time limit: the default budget does not cut it short.
  const std::string deep = Search("position startpos\ngo depth 9\n", 60000);
  EXPECT_EQ(Last(Numbers(deep, "depth")), 9) << deep;
}

TEST(GoLimits, NodesStopTheSearchAtTheCount) {
  for (long nodes : {3000L, 50000L, 200000L}) {
    const std::string out = Search("position startpos\ngo nodes " + std::to_string(nodes) + "\n");
    EXPECT_LE(Last(IterationNodes(out.substr(0, out.rfind("\ninfo depth ")))), nodes) << out;
    // The last line before the move has the totals: the count and the few nodes of the stop.
    EXPECT_GE(Last(Numbers(out, "nodes")), nodes) << out;
    EXPECT_LE(Last(Numbers(out, "nodes")), nodes + 64) << out;
    EXPECT_TRUE(StartMoves.count(MoveAfter(out, "bestmove"))) << out;
  }
}

TEST(GoLimits, MovetimeHoldsTheSearch) {
  // The default budget is 2 s; the last report comes from inside the time given.
  const std::string out = Search("position startpos\ngo movetime 300\n");
  const std::vector<long> times = Numbers(out, "time");
  ASSERT_FALSE(times.empty()) << out;
  EXPECT_LE(times.back(), 300) << out;
  EXPECT_TRUE(StartMoves.count(MoveAfter(out, "bestmove"))) << out;
}

// The time of a go line counts from its arrival, also when it had to wait behind other work.
TEST(GoLimits, MovetimeCountsFromTheArrivalOfTheGoLine) {
  EngineProcess engine;
  engine.Send("position startpos\nperft 7\n");
  engine.ReadUntil("\n", 5000);
  engine.Send("go movetime 2500\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto stop = std::chrono::steady_clock::now();
  engine.Send("stop\n");
  const std::string out = ReadThrough(engine, "bestmove", "\n", 5000);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stop);
  EXPECT_TRUE(StartMoves.count(MoveAfter(out, "bestmove"))) << out;
  EXPECT_LT(waited.count(), 1800) << "about 1 s of the 2.5 s was left when the count stopped: " << out;
}

TEST(GoLimits, MateStopsOnceTheMateIsFound) {
  const std::string out = Search("position fen 7k/8/8/8/8/8/R7/1R4K1 w - - 0 1\ngo mate 2\n");
  EXPECT_NE(out.find("score mate 2"), std::string::npos) << out;
  EXPECT_LE(Last(Numbers(out, "depth")), 4) << "no deeper iteration after the mate: " << out;
  EXPECT_EQ(MoveAfter(out, "bestmove"), "b1b7") << out;
}

TEST(GoLimits, SearchmovesLimitTheRootMoves) {
  const std::string out = Search("position startpos\ngo depth 4 searchmoves a2a3 h2h4 e2e5\n");
  const std::regex pv(" pv ([a-h1-8]{4})");
  int lines = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), pv); it != std::sregex_iterator(); ++it, ++lines) {
    const std::string first = (*it)[1].str();
    EXPECT_TRUE(first == "a2a3" || first == "h2h4") << out;
  }
  EXPECT_EQ(lines, 5) << "four iterations and the last line before the move: " << out;
  const std::string move = MoveAfter(out, "bestmove");
  EXPECT_TRUE(move == "a2a3" || move == "h2h4") << out;
}

// Every word of the list is read: one that is no legal move (an empty square, a move the piece
// cannot make, no move at all) is named and passed over, and the list ends at the next go word.
// A list without a legal move is refused, and no search runs.
TEST(GoLimits, SearchmovesReadEveryWord) {
  struct Case {
    const char* go;
    std::vector<std::string> skipped;
    std::set<std::string> answers;  // empty: refused
  };
  const Case cases[] = {
      {"go depth 6 searchmoves e3e4 a2a3", {"e3e4"}, {"a2a3"}},
      {"go searchmoves e2e5 zz h2h3 e7e5 depth 3", {"e2e5", "zz", "e7e5"}, {"h2h3"}},
      {"go searchmoves g1f3 b1c3 nodes 3000", {}, {"g1f3", "b1c3"}},
      {"go depth 2 searchmoves e2e5", {"e2e5"}, {}},
      {"go depth 2 searchmoves e3e4 x1y2 depth 2", {"e3e4", "x1y2"}, {}},
      {"go searchmoves", {}, {}},
  };
  for (const Case& c : cases) {
    EngineProcess engine;
    engine.Send(std::string("position startpos\n") + c.go + "\nisready\n");
    std::string out = engine.ReadUntil("readyok\n", 15000);
    // The readyok may come during the search, before its move.
    if (!c.answers.empty() && out.find("bestmove") == std::string::npos)
      out += ReadThrough(engine, "bestmove", "\n", 15000);
    engine.Send("quit\n");
    for (const std::string& word : c.skipped)
      EXPECT_NE(out.find("info string searchmoves: " + word + " is no legal move here, passed over\n"),
                std::string::npos)
          << c.go << "\n" << out;
    if (c.answers.empty()) {
      EXPECT_NE(out.find("info string go refused: no legal move among the searchmoves\nreadyok\n"), std::string::npos)
          << c.go << "\n" << out;
      EXPECT_EQ(out.find("bestmove"), std::string::npos) << c.go << "\n" << out;
    } else {
      EXPECT_TRUE(c.answers.count(MoveAfter(out, "bestmove"))) << c.go << "\n" << out;
    }
  }
}

// UCI's go searches the position last set and leaves it so: a second go searches it again, for
// the same side (a mate in one is found twice, where a played move would have left a mated board).
TEST(GoLimits, GoLeavesThePositionAsSet) {
  EngineProcess engine;
  engine.Send("position startpos\ngo depth 3\n");
  const std::string first = MoveAfter(ReadThrough(engine, "bestmove", "\n", 10000), "bestmove");
  engine.Send("go depth 3\n");
  const std::string second = MoveAfter(ReadThrough(engine, "bestmove", "\n", 10000), "bestmove");
  EXPECT_TRUE(StartMoves.count(first)) << first;
  EXPECT_TRUE(StartMoves.count(second)) << second;
  engine.Send("position fen 6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1\ngo mate 1\n");
  EXPECT_EQ(MoveAfter(ReadThrough(engine, "bestmove", "\n", 10000), "bestmove"), "d1d8");
  engine.Send("go depth 2\nfen\n");
  std::string out = ReadThrough(engine, "bestmove", "\n", 10000);
  EXPECT_EQ(MoveAfter(out, "bestmove"), "d1d8") << out;
  out = engine.ReadUntil(" 1\n", 5000);
  EXPECT_NE(out.find("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1"), std::string::npos) << out;
  engine.Send("quit\n");
}

// A limit of nothing answers at once, and with a legal move.
TEST(GoLimits, ZeroLimitsAnswerWithALegalMove) {
  for (const char* go : {"go movetime 0", "go depth 0", "go nodes 0", "go depth -5", "go nodes -1 depth 99999999999",
                         "go movetime -100 wtime 100 btime 100"}) {
    const std::string out = Search(std::string("position startpos\n") + go + "\n");
    EXPECT_TRUE(StartMoves.count(MoveAfter(out, "bestmove"))) << go << "\n" << out;
  }
  EXPECT_EQ(MoveAfter(Search("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo depth 0\n"), "bestmove"), "0000");
}

TEST(GoLimits, WordsItDoesNotKnowAreIgnored) {
  const std::string out = Search("position startpos\ngo depth 2 frobnicate 7 mate zero depth\n");
  EXPECT_EQ(Last(Numbers(out, "depth")), 2) << out;
  EXPECT_TRUE(StartMoves.count(MoveAfter(out, "bestmove"))) << out;
}

// The limits of a go line end with its search: an infinite search or an EPD run with a day per
// position leaves no day-long budget behind for the next go.
TEST(GoLimits, NoBudgetIsLeftBehind) {
  const std::string file = testing::TempDir() + "tavin_one_mate_" + std::to_string(getpid()) + ".epd";
  std::ofstream(file) << "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"mate\";\n";
  EngineProcess engine;
  engine.Send("position startpos\ngo infinite\n");
  engine.ReadUntil("depth 3", 5000);
  engine.Send("stop\n");
  EXPECT_NE(MoveAfter(ReadThrough(engine, "bestmove"), "bestmove"), "");
  engine.Send("position startpos\ngo\n");
  std::string out = ReadThrough(engine, "bestmove", "\n", 15000);
  ASSERT_NE(MoveAfter(out, "bestmove"), "") << out;
  EXPECT_LT(Last(Numbers(out, "time")), 6000) << "the default budget of 2 s holds again: " << out;

  engine.Send("epdtest " + file + " 86400 1\n");
  engine.ReadUntil("<Sq. time>", 15000);
  engine.Send("position startpos\ngo movestogo 5\n");
  out = ReadThrough(engine, "bestmove", "\n", 15000);
  ASSERT_NE(MoveAfter(out, "bestmove"), "") << out;
  EXPECT_LT(Last(Numbers(out, "time")), 6000) << out;
  std::remove(file.c_str());
}

TEST(Pondering, PonderhitTurnsThePonderingIntoATimedThink) {
  EngineProcess engine;
  engine.Send("setoption name Ponder value true\nposition startpos moves e2e4\n"
              "go ponder wtime 2000 btime 2000\n");
  std::string out = engine.ReadUntil("depth 4", 5000);
  // No answer while pondering, however long it lasts; the engine stays live.
  out += engine.ReadUntil("bestmove", 3000);
  EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
  engine.Send("isready\n");
  EXPECT_NE(engine.ReadUntil("readyok\n", 3000).find("readyok"), std::string::npos);
  engine.Send("ponderhit\n");
  out = ReadThrough(engine, "bestmove", "\n", 5000);
  EXPECT_TRUE(std::regex_search(out, std::regex("\nbestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]\n")))
      << out;
  // A ponderhit or a stop with no search running does nothing.
  engine.Send("ponderhit\nstop\nisready\n");
  EXPECT_EQ(engine.ReadUntil("readyok\n", 3000), "readyok\n");
}

TEST(Pondering, StopAnswersAtOnceAndPonderOffKeepsTheAnswerAsItWas) {
  EngineProcess engine;
  engine.Send("setoption name Ponder value true\nposition startpos\ngo ponder movetime 100\n");
  engine.ReadUntil("depth 5", 5000);
  engine.Send("stop\n");
  std::string out = ReadThrough(engine, "bestmove", "\n", 5000);
  EXPECT_TRUE(StartMoves.count(MoveAfter(out, "bestmove"))) << out;

  // A search that is over before the ponderhit waits for it, then answers at once.
  engine.Send("position fen 8/8/8/8/8/8/8/K1k5 w - - 0 1\ngo ponder depth 3\n");
  out = engine.ReadUntil("bestmove", 1000);
  EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
  engine.Send("ponderhit\n");
  EXPECT_EQ(MoveAfter(ReadThrough(engine, "bestmove", "\n", 3000), "bestmove"), "a1a2");

  engine.Send("setoption name Ponder value false\nposition startpos\ngo depth 5\n");
  out = ReadThrough(engine, "bestmove", "\n", 5000);
  EXPECT_TRUE(std::regex_search(out, std::regex("\nbestmove [a-h][1-8][a-h][1-8]\n$"))) << out;
}

// xboard pondering ("hard"): after its move the engine searches the position after the reply it
// expects until the opponent's move comes.
const std::string FenPattern = "[pnbrqkPNBRQK1-8]+(?:/[pnbrqkPNBRQK1-8]+){7} [wb] [^\n]*";
const std::regex FenEcho("\n" + FenPattern + "\n");
const std::regex FenLine("(?:^|\n)(" + FenPattern + ")\n");
const std::regex FirstIteration("\n  1 +-?[0-9]+ ");

// The position after the moves, as a fresh engine in force mode shows it; empty when one of
// them was refused.
std::string FenAfter(const std::string& moves) {
  EngineProcess engine;
  engine.Send("xboard\nforce\n" + moves + "fen\nping 1\n");
  const std::string out = engine.ReadUntil("pong 1\n", 5000);
  std::smatch match;
  if (out.find("Illegal move") != std::string::npos || !std::regex_search(out, match, FenLine)) return "";
  return match[1].str();
}

// The engine plays Black at 0.3 s a move with pondering on, has answered 1. e4 and ponders.
class PonderingGame {
 public:
  PonderingGame() {
    engine.Send("xboard\nhard\nst 0.3\ne2e4\n");
    reply = MoveAfter(ReadThrough(engine, "\nmove ", "\n\n", 10000), "move");
    const std::string pondering = engine.ReadUntil("\t", 5000);
    echoed = std::regex_search(pondering, FenEcho);
    engine.Send("hint\n");
    std::smatch match;
    const std::string hint = ReadThrough(engine, "Hint: ", "\n", 5000);
    if (std::regex_search(hint, match, std::regex("Hint: ([a-h][1-8][a-h][1-8][qrbn]?)\n"))) expected = match[1];
  }
  // The game board as "fen" shows it: the line before a ping's answer.
  std::string GameFen() {
    engine.Send("fen\nping 77\n");
    const std::string out = engine.ReadUntil("\npong 77\n", 5000);
    std::smatch match;
    return std::regex_search(out, match, std::regex("(?:^|\n)(" + FenPattern + ")\npong 77\n$")) ? match[1].str()
                                                                                                  : "";
  }

  EngineProcess engine;
  std::string reply;     // the engine's answer to 1. e4
  std::string expected;  // the reply it ponders on
  bool echoed = false;   // the pondering showed the position it searches
};

TEST(XboardPondering, TheExpectedMoveIsAnsweredByThePondering) {
  PonderingGame game;
  ASSERT_NE(game.reply, "");
  ASSERT_NE(game.expected, "");
  EXPECT_TRUE(game.echoed);
  // The clock lines that precede a move leave the pondering running.
  game.engine.Send("time 3000\notim 3000\n" + game.expected + "\n");
  const std::string out = ReadThrough(game.engine, "\nmove ", "\n\n", 5000);
  const std::string answer = MoveAfter(out, "move");
  ASSERT_NE(answer, "") << out;
  EXPECT_FALSE(std::regex_search(out, FenEcho)) << "no fresh think: " << out;
  EXPECT_FALSE(std::regex_search(out, FirstIteration)) << out;
  // Both moves stand on the game board; "force" then ends the next pondering without a move.
  game.engine.Send("force\n");
  const std::string fen = game.GameFen();
  EXPECT_EQ(fen, FenAfter("e2e4\n" + game.reply + "\n" + game.expected + "\n" + answer + "\n"));
  EXPECT_NE(fen, "");
}

TEST(XboardPondering, AnotherMoveIsThoughtAboutAnew) {
  PonderingGame game;
  ASSERT_NE(game.expected, "");
  const std::string other = game.expected == "a2a3" ? "h2h3" : "a2a3";
  game.engine.Send(other + "\n");
  const std::string out = ReadThrough(game.engine, "\nmove ", "\n\n", 5000);
  const std::string answer = MoveAfter(out, "move");
  ASSERT_NE(answer, "") << out;
  const std::string position = FenAfter("e2e4\n" + game.reply + "\n" + other + "\n");
  ASSERT_NE(position, "");
  EXPECT_NE(out.find("\n" + position + "\n"), std::string::npos) << "a fresh think shows its position: " << out;
  EXPECT_TRUE(std::regex_search(out, FirstIteration)) << out;
  game.engine.Send("force\n");
  EXPECT_EQ(game.GameFen(), FenAfter("e2e4\n" + game.reply + "\n" + other + "\n" + answer + "\n"));
}

// A command during the pondering ends it without a move and is carried out: the game board
// shows the moves kept (of 1. e4 and the engine's answer).
struct PonderStopCase {
  const char* name;
  const char* command;
  int pliesKept;
};

const PonderStopCase PonderStops[] = {
    {"new", "new", 0},     {"force", "force", 2}, {"undo", "undo", 1}, {"remove", "remove", 0},
    {"result", "result 0-1", 0}, {"move_now", "?", 2},
};

void PrintTo(const PonderStopCase& c, std::ostream* out) { *out << c.name; }

class PonderStop : public testing::TestWithParam<PonderStopCase> {};

TEST_P(PonderStop, EndsThePonderingWithoutAMove) {
  const PonderStopCase& c = GetParam();
  PonderingGame game;
  ASSERT_NE(game.reply, "");
  game.engine.Send(std::string(c.command) + "\nping 5\n");
  const std::string out = game.engine.ReadUntil("pong 5\n", 5000);
  EXPECT_NE(out.find("pong 5\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nmove "), std::string::npos) << out;
  const std::string plies[] = {"e2e4\n", game.reply + "\n"};
  std::string kept;
  for (int i = 0; i < c.pliesKept; i++) kept += plies[i];
  EXPECT_EQ(game.GameFen(), FenAfter(kept));
}

INSTANTIATE_TEST_SUITE_P(Commands, PonderStop, testing::ValuesIn(PonderStops),
                         [](const testing::TestParamInfo<PonderStopCase>& test) { return std::string(test.param.name); });

TEST(XboardPondering, QuitEndsTheEngineAndEasyTurnsThePonderingOff) {
  {
    PonderingGame game;
    game.engine.Send("quit\n");
    EXPECT_EQ(game.engine.Wait(2000), 0);
  }
  PonderingGame game;
  ASSERT_NE(game.expected, "");
  // "easy" ends this pondering; the expected move then gets a fresh think, and no pondering
  // follows the answer.
  game.engine.Send("easy\n" + game.expected + "\n");
  std::string out = ReadThrough(game.engine, "\nmove ", "\n\n", 5000);
  EXPECT_NE(MoveAfter(out, "move"), "") << out;
  EXPECT_TRUE(std::regex_search(out, FirstIteration)) << out;
  game.engine.Send("ping 6\n");
  EXPECT_EQ(game.engine.ReadUntil("pong 6\n", 5000), "pong 6\n");
}

// After ucinewgame (or Clear Hash) a search runs as in a fresh engine.
TEST(NewGame, ClearsWhatTheLastGameLeft) {
  const std::string search = "position startpos moves d2d4\ngo depth 7\n";
  const std::vector<long> fresh = IterationNodes(Search(search));
  ASSERT_FALSE(fresh.empty());
  for (const char* clear : {"ucinewgame\n", "setoption name Clear Hash\n", ""}) {
    EngineProcess engine;
    engine.Send("position startpos moves e2e4 e7e5\ngo depth 8\n");
    ReadThrough(engine, "bestmove");
    engine.Send(std::string(clear) + search);
    const std::vector<long> again = IterationNodes(ReadThrough(engine, "bestmove", "\n", 15000));
    if (*clear) EXPECT_EQ(again, fresh) << clear;
    else EXPECT_NE(again, fresh) << "the table of the last game changes the tree";
  }
}

TEST(Bench, CommandLinePrintsTheSignatureWithoutReadingInput) {
  EngineProcess engine({"bench"});
  const std::string out = engine.ReadAll(300000);
  EXPECT_EQ(engine.Wait(), 0) << out;
  EXPECT_NE(out.find("\nNodes searched: 3899329\n"), std::string::npos) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\nNodes/second: \\d+\n"))) << out;
  // The last line in the form distributed testing frameworks read.
  EXPECT_TRUE(std::regex_search(out, std::regex("\n3899329 nodes \\d+ nps\n$"))) << out;
  EXPECT_EQ(Numbers(out, "depth").size(), 30u) << out;

  EngineProcess shallow({"bench", "2"});
  const std::string twoPly = shallow.ReadAll(60000);
  EXPECT_EQ(shallow.Wait(), 0);
  for (long depth : Numbers(twoPly, "depth")) EXPECT_EQ(depth, 2) << twoPly;
}

}  // namespace
