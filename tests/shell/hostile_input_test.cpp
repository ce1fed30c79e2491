// What hostile or careless input does through the real binary: positions that cannot be played,
// take-backs past the kept history, files that never end, odd "position" lines, option values,
// perft depths that are no number, blanks and tabs around and between words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/build_paths.h"
#include "tests/shell/engine_process.h"

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Runs a whole session through pipes: sends the lines, closes the input, returns the output.
std::string PipeSession(const std::string& input, int timeoutMs = 10000) {
  EngineProcess engine;
  engine.Send(input);
  engine.CloseInput();
  engine.Wait(timeoutMs);
  return engine.ReadAll(1000);
}

struct RefusalCase {
  const char* name;
  const char* fen;
  const char* reason;
};

const RefusalCase Refusals[] = {
    {"garbage", "garbage", "the placement has 1 rank, not 8"},
    {"two_white_kings", "4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "white must have exactly one king"},
    {"no_black_king", "8/8/8/8/8/8/8/4K3 w - - 0 1", "black must have exactly one king"},
    {"pawn_on_the_last_rank", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "pawn on the first or last rank"},
    {"pawn_on_the_first_rank", "4k3/8/8/8/8/8/8/p3K3 b - - 0 1", "pawn on the first or last rank"},
    {"side_not_to_move_in_check", "4k3/8/8/8/8/8/8/4K2r b - - 0 1", "the side not to move is in check"},
    {"too_short_for_a_position", "K k", "the placement has 1 rank, not 8"},
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class PositionRefusal : public testing::TestWithParam<RefusalCase> {};

// Each protocol refuses in its own words and keeps the position it had.
TEST_P(PositionRefusal, InEveryProtocolTheOldPositionStays) {
  const RefusalCase& c = GetParam();
  const std::string fen(c.fen);
  std::string out = PipeSession("xboard\nsetboard " + fen + "\nfen\n");
  EXPECT_NE(out.find("tellusererror Illegal position: " + fen + "\n" + StartFen + "\n"), std::string::npos) << out;
  out = PipeSession("position fen " + fen + " moves e2e4\nfen\n");
  EXPECT_NE(out.find("info string illegal position (" + std::string(c.reason) + ") refused\n" + StartFen + "\n"),
            std::string::npos)
      << out;
}

INSTANTIATE_TEST_SUITE_P(Positions, PositionRefusal, testing::ValuesIn(Refusals),
                         [](const testing::TestParamInfo<RefusalCase>& test) { return std::string(test.param.name); });

TEST(PositionRefusal, LoadRefusesAtTheConsoleAndTheReadingStaysLenient) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "a terminal transcript of the build's own binary";
  char pattern[] = "/tmp/tavin-load-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  std::ofstream(dir / "p.fen") << "8/8/8/8/8/8/8/4K3 w - - 0 1\n4k3/8/8/8/8/8/8/4K3\n";
  EngineProcess engine({}, true);
  engine.ReadUntil("White(1): ");
  engine.Send("load " + (dir / "p.fen").string() + " 1\nfen\n");
  std::string out = engine.ReadUntil(StartFen + "\n");
  EXPECT_NE(out.find("Illegal position (black must have exactly one king) refused"), std::string::npos) << out;
  EXPECT_NE(out.find(StartFen), std::string::npos) << out;
  // Missing fields are defaulted, as before.
  engine.Send("load " + (dir / "p.fen").string() + " 2\nfen\n");
  out = engine.ReadUntil("4K3 w - - 0 1\n");
  EXPECT_EQ(out.find("Illegal"), std::string::npos) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
  std::filesystem::remove_all(dir);
}

// A FEN that does not read is refused with the field at fault, by setboard and by position fen
// alike, at the console and under UCI, and the game keeps the position it had.
TEST(PositionRefusal, ABrokenFenNamesTheFieldAndTheGameStays) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "a terminal transcript of the build's own binary";
  const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";
  const std::string out = PipeSession(
      "position startpos moves e2e4\n"
      "setboard rnbqkbnr/pppppppp/ppppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nfen\n"
      "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1 moves e1e2\nfen\n");
  EXPECT_NE(out.find("info string illegal position (rank 6 has 9 squares) refused\n" + afterE4 +
                     "info string illegal position (side to move 'x' is not w or b) refused\n" + afterE4),
            std::string::npos)
      << out;

  EngineProcess engine({}, true);
  engine.ReadUntil("White(1): ");
  engine.Send("setboard " + afterE4 + "setboard hello world\nfen\n");
  const std::string console = engine.ReadUntil("refused");
  EXPECT_NE(console.find("Illegal position (the placement has 1 rank, not 8) refused"), std::string::npos)
      << console;
  EXPECT_NE(engine.ReadUntil(afterE4).find(afterE4), std::string::npos);
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// Very long games drop their oldest records: a take-back past them is refused, not guessed.
TEST(TakeBacks, PastTheKeptHistoryAreRefused) {
  std::string game = "xboard\nforce\n";
  for (int i = 0; i < 250; i++) game += "g1f3\ng8f6\nf3g1\nf6g8\n";
  for (int i = 0; i < 1000; i++) game += "undo\n";
  const std::string out = PipeSession(game + "remove\nfen\nnew\nundo\nremove\nfen\n");
  // The oldest position kept is 104 plies into the game; the take-backs stop there, said so.
  const std::string oldest = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 104 53\n";
  EXPECT_NE(out.find("Error (older moves are no longer kept): undo\n"), std::string::npos);
  const std::string tail = "Error (older moves are no longer kept): remove\n" + oldest + StartFen + "\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << "without a history a take-back does nothing, quietly";
}

// Files that never end are not read; the game position survives the symmetry test.
TEST(FileCommands, OnlyRegularFilesAndTheGameBoardComesBack) {
  char pattern[] = "/tmp/tavin-files-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(dir / "one.fen") << "4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n";
  const std::string out = PipeSession("load /dev/zero 99999999999\nmt /dev/zero\nmt " + dir.string() +
                                          "\nload " + fifo + "\nepdtest " + fifo + "\nforce\ne2e4\nmt " +
                                          (dir / "one.fen").string() + "\nfen\n",
                                      5000);
  EXPECT_NE(out.find("Can't open file: /dev/zero\nCan't open file: /dev/zero\nCan't open file: " + dir.string() +
                     "\nCan't open file: " + fifo + "\nUnable to open file: " + fifo + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("4k3/8/8/8/8/8/8/R3K3 w - - 0 1\nrnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"),
            std::string::npos)
      << out;
  std::filesystem::remove_all(dir);
}

TEST(FileCommands, ExitEndsTheSymmetryTestOfAHugeFile) {
  char pattern[] = "/tmp/tavin-files-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  {
    std::ofstream file(dir / "huge.fen");
    for (int i = 0; i < 300000; i++) file << "4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n";
  }
  EngineProcess engine;
  engine.Send("mt " + (dir / "huge.fen").string() + "\n");
  engine.ReadUntil("R3K3 w - - 0 1\n", 3000);
  engine.Send("exit\nping 2\n");
  EXPECT_NE(engine.ReadUntil("pong 2\n", 3000).find("pong 2\n"), std::string::npos);
  engine.Send("mt " + (dir / "huge.fen").string() + "\n");
  engine.ReadUntil("R3K3 w - - 0 1\n", 3000);
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(3000), 0);
  std::filesystem::remove_all(dir);
}

// "exit" waiting when "load" or "mt" begins a long file ends it at its first look at the input;
// a line too long for a position is refused, not cut.
TEST(FileCommands, ExitEndsLoadAndMtAndOverlongLinesAreRefused) {
  char pattern[] = "/tmp/tavin-files-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  const std::string many = (dir / "many.fen").string(), wide = (dir / "wide.fen").string();
  {
    std::ofstream file(many);
    for (int i = 0; i < 20000; i++) file << "4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n";
    std::ofstream(wide) << "4k3/8/8/8/8/8/8/R3K3 w - - 0 1 " << std::string(1100000, 'x') << "\n";
  }
  // The input stays open: its end would end the engine in the middle of the work.
  EngineProcess engine;
  engine.Send("load " + many + " 19999\nexit\nfen\nmt " + many + "\nexit\nping 1\n");
  std::string out = engine.ReadUntil("pong 1\n");
  EXPECT_EQ(out.find("Unknown command: exit"), std::string::npos) << "exit was taken by the file commands";
  EXPECT_NE(out.find("\n" + StartFen + "\n"), std::string::npos) << "load was left before its line";
  EXPECT_LT(std::count(out.begin(), out.end(), '\n'), 10000) << "mt was left early";

  engine.Send("load " + wide + " 1\nfen\nmt " + wide + "\nping 2\n");
  out = engine.ReadUntil("pong 2\n");
  EXPECT_EQ(out, "Line 1 is longer than 1048576 bytes: refused\n" + StartFen +
                     "\nA line of more than 1048576 bytes skipped\npong 2\n");
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
  std::filesystem::remove_all(dir);
}

// "position" is read by words, blanks and tabs alike; a third word other than "moves" is refused.
TEST(PositionLines, ReadByWords) {
  const std::string out = PipeSession(
      "position startpos xxx e2e4\nfen\nposition \t fen   4k3/8/8/8/8/8/8/R3K3   w - - 0 1   moves  a1a8\nfen\n");
  EXPECT_NE(out.find("info string position refused: the word after startpos is not moves\n" + StartFen + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("R3k3/8/8/8/8/8/8/4K3 b - - 1 1\n"), std::string::npos) << out;

  // After the FEN's six fields the next word must be "moves" too; a line with no position or
  // another kind of one is refused; each leaves the position as it was, with one line.
  const std::string refused = PipeSession(
      "position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1 xxx a1a8\nfen\nposition\nposition  \t\nposition foo moves e2e4\n"
      "position fen\nfen\n");
  EXPECT_NE(refused.find("info string position refused: the word after the FEN is not moves\n" + StartFen + "\n" +
                         "info string position refused: no position given\n"
                         "info string position refused: no position given\n"
                         "info string position refused: startpos or fen expected\n"
                         "info string illegal position (no position given) refused\n" +
                         StartFen + "\n"),
            std::string::npos)
      << refused;
}

// Option names in any case, values clamped to the announced range, unknown names answered.
TEST(Options, NamesWithoutCaseValuesClampedUnknownNamesAnswered) {
  const std::string out = PipeSession(
      "setoption name multipv value 0\nposition startpos\ngo depth 1 wtime 100 btime 100\n"
      "setoption name MULTIPV value 2\nsetoption name Ponderous value 1\nsetoption name hash value -7\n"
      "go wtime 100 btime 100\nisready\n");
  EXPECT_NE(out.find("info multipv 1 depth 1 "), std::string::npos) << "MultiPV 0 is taken as 1: " << out;
  EXPECT_NE(out.find("info multipv 2 depth 1 "), std::string::npos) << out;
  EXPECT_NE(out.find("info string unknown option Ponderous\n"), std::string::npos) << out;
  EXPECT_NE(PipeSession("setoption\nsetoption name\nsetoption name  value 3\n")
                .find("info string setoption without an option name\ninfo string setoption without an option name\n"
                      "info string setoption without an option name\n"),
            std::string::npos);
  EXPECT_NE(out.find("readyok\n"), std::string::npos) << out;
}

// A perft depth that is no whole number from 1 on counts nothing, with one line in the form of
// the protocol (it used to count one ply); the next line is read as usual.
TEST(Counts, PerftDepthsThatAreNoNumberAreRefused) {
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"go perft 0", "info string perft depth 0 refused: a number from 1 to 63\n"},
      {"go perft -3", "info string perft depth -3 refused: a number from 1 to 63\n"},
      {"go perft x", "info string perft depth x refused: a number from 1 to 63\n"},
      {"go perft", "info string perft depth (none) refused: a number from 1 to 63\n"},
      {"perft 0", "info string perft depth 0 refused: a number from 1 to 63\n"},
      {"perft abc", "info string perft depth abc refused: a number from 1 to 63\n"},
      {"xboard\nperft 2x", "Perft depth 2x refused: a number from 1 to 63.\n"},
  };
  for (const auto& c : cases) {
    const std::string out = PipeSession(std::string(c.line) + "\nisready\n");
    EXPECT_NE(out.find(std::string(c.answer) + "readyok\n"), std::string::npos) << c.line << "\n" << out;
    EXPECT_EQ(out.find("Nodes"), std::string::npos) << c.line << "\n" << out;
  }
}

// Blanks and tabs around a line, and runs of them between its words, are no part of the command
// in any protocol nor in the command lines of the arguments; a path keeps its inner blank.
TEST(WhiteSpace, AroundAndBetweenTheWordsOfEveryReader) {
  // A folder of this run's own, so that test runs side by side do not share it.
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("tavin white space " + std::to_string(getpid())) / "a b";
  std::filesystem::create_directories(folder);
  const std::string book = (folder / "c.bin").string();
  std::filesystem::copy_file(std::string(TAVIN_TEST_DATA) + "/book/tiny.bin", book,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string opened = "book " + book + ": 31 entries\n";
  struct Case {
    std::string input;
    std::string answer;
  };
  const Case cases[] = {
      {"  isready\n", "readyok\n"},
      {"\t isready \t\n", "readyok\n"},
      {"xboard\n ping 1\n", "pong 1\n"},
      {"xboard\n\t ping   2 \t\n", "pong 2\n"},
      {"  position  startpos   moves  e2e4 \t e7e5 \n fen \n", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2\n"},
      {"xboard\n  setboard   4k3/8/8/8/8/8/8/R3K3   w  -  -  0  1 \n fen\n", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n"},
      {"setoption name Book File value " + book + "\n", "info string " + opened},
      {"  setoption  name  Book \t File  value \t " + book + " \t\n", "info string " + opened},
      {"xboard\n option  Book  File = " + book + " \n", opened},
      {"  go  perft   1 \n", "\nNodes searched: 20\n"},
  };
  for (const Case& c : cases) {
    const std::string out = PipeSession(c.input);
    EXPECT_NE(out.find(c.answer), std::string::npos) << testing::PrintToString(c.input) << "\n" << out;
    EXPECT_EQ(out.find("nknown command"), std::string::npos) << testing::PrintToString(c.input) << "\n" << out;
  }
  const struct {
    std::vector<std::string> arguments;
    std::string answer;
  } commandLines[] = {
      {{"  fen  "}, StartFen + "\n"},
      {{"\tfen"}, StartFen + "\n"},
      {{"-book", book, "  bk "}, " e4 100%\n"},
      {{" bench ", "1"}, "\nNodes searched: "},
  };
  for (const auto& c : commandLines) {
    EngineProcess engine(c.arguments);
    EXPECT_EQ(engine.Wait(), 0);
    const std::string out = engine.ReadAll(1000);
    EXPECT_NE(out.find(c.answer), std::string::npos) << c.arguments.front() << "\n" << out;
  }
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
