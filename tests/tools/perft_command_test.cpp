// The perft command on the game board: its output, and the input it reads while it counts.
#include <gtest/gtest.h>

// Standard input is swapped for a pipe through POSIX calls: Linux only (the binary-driven tests
// cover the input of the Windows build).
#ifndef _WIN32
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game.h"
#include "shell/input.h"

namespace {

template <typename Action>
std::string Output(Action action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// Standard input becomes a pipe that stays open, so the count sees only the lines a test writes
// (an input at its end would count as waiting and close the reader for good).
class PerftCommandTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
  }
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    savedInput_ = dup(STDIN_FILENO);
    dup2(fds_[0], STDIN_FILENO);
    SetGameStart();
  }
  void TearDown() override {
    dup2(savedInput_, STDIN_FILENO);
    close(savedInput_);
    close(fds_[0]);
    close(fds_[1]);
    DropPendingLines();
  }
  void Type(const char* line) { ASSERT_EQ(write(fds_[1], line, strlen(line)), ssize_t(strlen(line))); }

 private:
  int fds_[2] = {-1, -1};
  int savedInput_ = -1;
};

TEST_F(PerftCommandTest, ListsEveryRootMoveThenTheSummary) {
  const std::string out = Output([] { PerftCommand("perft 1"); });
  const std::string moves =
      "\n h2h3 - 1\n h2h4 - 1\n g2g3 - 1\n g2g4 - 1\n f2f3 - 1\n f2f4 - 1\n e2e3 - 1\n"
      " e2e4 - 1\n d2d3 - 1\n d2d4 - 1\n c2c3 - 1\n c2c4 - 1\n b2b3 - 1\n b2b4 - 1\n"
      " a2a3 - 1\n a2a4 - 1\n g1h3 - 1\n g1f3 - 1\n b1c3 - 1\n b1a3 - 1\n\n Nodes: 20\n Time:  ";
  EXPECT_EQ(out.substr(0, moves.size()), moves);
  EXPECT_NE(out.find("\n Knps:  "), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n");

  EXPECT_NE(Output([] { PerftCommand("perft 3"); }).find(" Nodes: 8902\n"), std::string::npos);
  EXPECT_EQ(WriteFen(GameBoard), InitialFen) << "the count leaves the game board as it was";
  // Only a whole number from 1 on is a depth: anything else is refused with one line.
  for (const char* line : {"perft", "perft 0", "perft -4", "perft x", "perft 3x", "perft +", "perft 1.5"}) {
    const std::string word = std::string(line).size() > 6 ? std::string(line).substr(6) : "(none)";
    EXPECT_EQ(Output([line] { PerftCommand(line); }), "Perft depth " + word + " refused: a number from 1 to 63.\n");
  }
  UciMode = 1;
  for (const char* line : {"go perft 0", "go perft -3", "go perft x", "go perft"})
    EXPECT_EQ(Output([line] { GoCommand(line); }).rfind("info string perft depth ", 0), 0u) << line;
  UciMode = 0;
  EXPECT_NE(Output([] { PerftCommand("perft\t +2 "); }).find(" Nodes: 400\n"), std::string::npos) << "a tab and a sign";
}

// A waiting "exit" or "stop" line stops the count with no summary, within a root move too;
// other lines wait for the command loop.
TEST_F(PerftCommandTest, StopsOnExitAndKeepsOtherLines) {
  Type("hello\nex\n");
  EXPECT_EQ(Output([] { PerftCommand("perft 2"); }), "\n h2h3 - 20\n");
  std::string line;
  ASSERT_TRUE(HasPendingLines());
  EXPECT_EQ(NextCommandLine(line), InputLine);
  EXPECT_EQ(line, "hello");
  EXPECT_FALSE(HasPendingLines());

  Type("stop\n");
  EXPECT_EQ(Output([] { PerftCommand("perft 7"); }), "\n") << "stopped inside the first root move";
}

TEST_F(PerftCommandTest, MateAndTooDeep) {
  ASSERT_TRUE(SetGamePosition("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"));
  const std::string mate = Output([] { PerftCommand("perft 1"); });
  EXPECT_EQ(mate.substr(0, 12), "\n\n Nodes: 0\n");
  // Deeper than the lists reach: refused with one line, nothing counted.
  const std::string deep = Output([] { PerftCommand("perft 64"); });
  EXPECT_EQ(deep, "Perft depth 64 is too deep: at most 63.\n");
}

// "go perft N" under UCI prints what Stockfish prints for it: a "MOVE: COUNT" line per root move,
// an empty line, "Nodes searched: N" and an empty line; the same lines, in another order.
TEST_F(PerftCommandTest, GoPerftInTheFormOfOtherUciEngines) {
  const char* const fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  ASSERT_TRUE(SetGamePosition(fen));
  UciMode = 1;
  const std::string out = Output([] { GoCommand("go perft 3"); });
  UciMode = 0;
  const std::string end = "\nNodes searched: 97862\n\n";
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end) << out;
  const auto sortedLines = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> ours = sortedLines(out);
  EXPECT_EQ(ours.size(), 48u + 3u) << "48 root moves, two empty lines and the total: " << out;

  const char* const stockfish = "/usr/games/stockfish";
  if (access(stockfish, X_OK) != 0) GTEST_SKIP() << "stockfish is not installed";
  const std::string command =
      std::string("printf 'position fen ") + fen + "\\ngo perft 3\\nquit\\n' | " + stockfish;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string theirs;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) theirs += buffer;
  pclose(pipe);
  // Stockfish's banner line goes first; from the first move line on the two agree.
  theirs = theirs.substr(theirs.find('\n') + 1);
  EXPECT_EQ(sortedLines(theirs), ours) << theirs;
}

}  // namespace

#endif
