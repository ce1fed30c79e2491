// The lines that the reports show: the search's own line continued from the transposition table
// and cut where the game ends (WholeLine), and the same through the real binary: the main line
// and the ponder move after a full table, the line at the fifty-move rule, xboard's several lines
// and the last report of a weakened think.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/report.h"
#include "tests/shell/engine_process.h"

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class WholeLineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
    UciMode = 1;
    if (TransTable == nullptr) AllocHashTables();
  }
  void SetUp() override { ClearHashTables(); }
};

struct LineCase {
  const char* name;
  const char* fen;
  const char* own;    // the search's line
  const char* table;  // moves stored in the table, each for the position after the own line and those before it
  int depth;
  const char* shown;
};

const LineCase LineCases[] = {
    {"cut_at_the_fifty_move_rule", "8/8/4k3/8/8/4K3/4R3/8 w - - 98 120", "e2f2 e6d6 f2h2 d6e6", "", 10, "e2f2 e6d6"},
    {"cut_at_a_repeated_position", nullptr, "g1f3 g8f6 f3g1 f6g8 g1f3", "", 10, "g1f3 g8f6 f3g1 f6g8"},
    {"cut_where_too_little_material_is_left", "8/8/8/2k5/8/3Kr3/8/8 w - - 0 1", "d3e3 c5c4", "", 10, "d3e3"},
    {"kept_whole_past_the_depth", nullptr, "e2e4 e7e5 g1f3", "b8c6", 1, "e2e4 e7e5 g1f3"},
    {"continued_from_the_table_to_the_depth", nullptr, "e2e4", "e7e5 g1f3 b8c6", 3, "e2e4 e7e5 g1f3"},
    {"continued_until_the_table_has_no_move", nullptr, "e2e4", "e7e5", 8, "e2e4 e7e5"},
    {"a_table_move_that_is_not_legal_ends_it", nullptr, "e2e4", "e2e4", 8, "e2e4"},
    {"continued_until_a_repeated_position", nullptr, "g1f3", "g8f6 f3g1 f6g8 g1f3 g8f6", 10, "g1f3 g8f6 f3g1 f6g8"},
    {"continued_until_the_mate", nullptr, "f2f3", "e7e5 g2g4 d8h4 a2a3", 10, "f2f3 e7e5 g2g4 d8h4"},
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class WholeLineCases : public WholeLineTest, public testing::WithParamInterface<LineCase> {};

TEST_P(WholeLineCases, ShowsTheOwnLineThenTheTablesMovesUpToTheEndOfTheGame) {
  const LineCase& c = GetParam();
  Board root;
  ASSERT_TRUE(ReadFen(root, c.fen ? c.fen : StartFen.c_str()));
  PvLine own{};
  Board board = root;
  for (const std::string& text : Words(c.own)) {
    own.moves[own.count++] = ParseMove(board, text.c_str());
    MakeMove(board, own.moves[own.count - 1]);
  }
  for (const std::string& text : Words(c.table)) {
    // The move is stored whether or not it is legal there: the reader checks it.
    Board probe = board;
    MoveCode move = ParseMove(probe, text.c_str());
    if (move == 0) move = ParseMove(root, text.c_str());
    StoreHash(board, move, 5, 0, BoundExact, 0, 0);
    if (IsLegalMove(board, move)) MakeMove(board, move);
  }
  const PvLine shown = WholeLine(root, own, c.depth);
  std::string text;
  char move[MoveTextSize];
  for (int i = 0; i < shown.count; i++) text += std::string(i ? " " : "") + MoveToText(shown.moves[i], move);
  EXPECT_EQ(text, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Lines, WholeLineCases, testing::ValuesIn(LineCases),
                         [](const testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

// The table is only read: every slot stays as it was.
TEST_F(WholeLineTest, ReadingTheTableLeavesItAsItWas) {
  Board board;
  ReadFen(board, StartFen.c_str());
  PvLine own{};
  own.moves[own.count++] = ParseMove(board, "e2e4");
  Board after = board;
  MakeMove(after, own.moves[0]);
  StoreHash(after, ParseMove(after, "e7e5"), 5, 17, BoundExact, 0, 0);
  const std::vector<TransSlot> before(TransTable, TransTable + HashEntryCount);
  const uint8_t age = HashAge;
  EXPECT_EQ(WholeLine(board, own, 10).count, 2);
  EXPECT_EQ(age, HashAge);
  EXPECT_EQ(0, memcmp(before.data(), TransTable, before.size() * sizeof(TransSlot)));
}

// A pv as the reports print it, from a UCI info line.
struct PrintedLine {
  int depth;
  std::vector<std::string> moves;
};

std::vector<PrintedLine> UciLines(const std::string& out, const std::string& prefix) {
  std::vector<PrintedLine> lines;
  const std::string text = "\n" + out;
  const std::regex pattern("\n" + prefix + "depth (\\d+) [^\n]* pv ([^\n]*)");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    lines.push_back({std::stoi((*it)[1].str()), Words((*it)[2].str())});
  return lines;
}

// Every move legal, and none after the end of the game or a repeated position.
void ExpectPlayable(const std::string& fen, const std::vector<std::string>& before,
                    const std::vector<std::string>& line) {
  Board board;
  ASSERT_TRUE(ReadFen(board, fen.c_str()));
  for (const std::string& text : before) MakeMove(board, ParseMove(board, text.c_str()));
  const int start = board.undoCount;
  for (size_t i = 0; i < line.size(); i++) {
    const MoveCode move = ParseMove(board, line[i].c_str());
    ASSERT_TRUE(move != 0 && IsLegalMove(board, move)) << line[i];
    MakeMove(board, move);
    bool repeated = false;
    for (int k = board.undoCount - 1; k >= start; k--) repeated |= board.undo[k].hashKey == board.hashKey;
    const bool ended = !HasLegalMove(board) || board.fifty >= 100 || repeated;
    if (ended) {
      EXPECT_EQ(i + 1, line.size()) << "the line goes on after " << line[i];
    }
  }
}

class ShownLines : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
  }
};

// Once the table holds a deeper search, the iterations find their root moves' results there at
// once: the own line is the move alone, and the table's moves continue it. Nothing of the table
// changes by that: the node counts stay those of the search.
TEST_F(ShownLines, AfterAFullTableTheLineAndThePonderMoveComeFromTheTable) {
  EngineProcess engine;
  engine.Send("uci\nsetoption name Ponder value true\nposition startpos\ngo depth 10\n");
  // About two million nodes in all: a slow build (the sanitizers' at -O0) takes far longer than the
  // usual wait.
  const int wait = 180000;
  std::string out = ReadThrough(engine, "bestmove", "\n", wait);
  EXPECT_NE(out.find("\ninfo depth 10 score cp 10 nodes 911211 "), std::string::npos) << out;
  const std::vector<std::string> e4{"e2e4"};
  struct Search {
    const char* go;
    int lastDepth;
    const char* lastNodes;
  };
  const Search searches[] = {{"go depth 8", 8, " nodes 174 "}, {"go nodes 300000", 9, " nodes 300017 "}};
  for (const Search& search : searches) {
    engine.Send(std::string("position startpos moves e2e4\n") + search.go + "\n");
    out = ReadThrough(engine, "bestmove", "\n", wait);
    const std::vector<PrintedLine> lines = UciLines(out, "info multipv 1 ");
    ASSERT_EQ(int(lines.size()), search.lastDepth) << out;
    for (const PrintedLine& line : lines) {
      EXPECT_GE(int(line.moves.size()), std::min(line.depth, 2)) << out;
      EXPECT_LE(int(line.moves.size()), line.depth) << out;
      ExpectPlayable(StartFen, e4, line.moves);
    }
    const std::vector<PrintedLine> last = UciLines(out, "info ");
    ASSERT_FALSE(last.empty());
    const PrintedLine& final = last.back();
    EXPECT_NE(out.find(search.lastNodes), std::string::npos) << out;
    ASSERT_GE(final.moves.size(), 2u) << out;
    EXPECT_NE(out.find("\nbestmove " + final.moves[0] + " ponder " + final.moves[1] + "\n"), std::string::npos) << out;
  }
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// Drawn by the fifty-move rule after Black's reply: no line goes past it, in either protocol.
TEST_F(ShownLines, NoLineGoesPastTheFiftyMoveRule) {
  const std::string fen = "8/8/4k3/8/8/4K3/4R3/8 w - - 98 120";
  EngineProcess engine;
  engine.Send("uci\nposition fen " + fen + "\ngo depth 10\n");
  const std::string out = ReadThrough(engine, "bestmove");
  const std::vector<PrintedLine> lines = UciLines(out, "info (?:multipv 1 )?");
  // Each iteration, an iteration searched again after a window failed, and the last report.
  ASSERT_GE(lines.size(), 11u) << out;
  for (const PrintedLine& line : lines) {
    EXPECT_LE(line.moves.size(), 2u) << out;
    ExpectPlayable(fen, {}, line.moves);
  }
  engine.Send("xboard\nsetboard " + fen + "\nforce\nsd 6\ngo\n");
  const std::string xboard = ReadThrough(engine, "move ");
  const std::regex thinking("\n +\\d+ +-?\\d+ +\\d+ +\\d+ \t([^\n]*)");
  int count = 0;
  for (std::sregex_iterator it(xboard.begin(), xboard.end(), thinking), end; it != end; ++it, count++)
    EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("120\\. [KR][a-h][1-8]\\+?( K[a-h][1-8])? ?"))) << xboard;
  EXPECT_GE(count, 6) << xboard;
}

// xboard gets every line of an iteration, in the order and with the scores of the UCI lines: in
// an analysis, as xboard shows several lines.
TEST_F(ShownLines, XboardShowsEachOfSeveralLines) {
  EngineProcess uci;
  uci.Send("setoption name MultiPV value 3\nposition startpos\ngo depth 5\n");
  const std::string uciOut = ReadThrough(uci, "bestmove");
  EngineProcess xboard;
  xboard.Send("xboard\noption MultiPV=3\nanalyze\n");
  const std::string xboardOut = ReadThrough(xboard, "\n  6 ");
  xboard.Send("exit\nquit\n");
  for (int depth = 1; depth <= 5; depth++) {
    std::vector<std::string> uciScores, xboardScores;
    const std::regex uciLine("\ninfo multipv \\d depth " + std::to_string(depth) + " score cp (-?\\d+) ");
    for (std::sregex_iterator it(uciOut.begin(), uciOut.end(), uciLine), end; it != end; ++it)
      uciScores.push_back((*it)[1].str());
    const std::regex xboardLine("\n +" + std::to_string(depth) + " +(-?\\d+) +\\d+ +\\d+ \t1\\. ");
    for (std::sregex_iterator it(xboardOut.begin(), xboardOut.end(), xboardLine), end; it != end; ++it)
      xboardScores.push_back((*it)[1].str());
    EXPECT_EQ(uciScores.size(), 3u) << uciOut;
    EXPECT_EQ(xboardScores, uciScores) << "depth " << depth << "\n" << xboardOut;
  }
}

// A weakened think picks among its root lines: the last report before the move has the score
// and the line of the move it plays.
TEST_F(ShownLines, AWeakenedThinksLastReportScoresTheMovePlayed) {
  EngineProcess engine;
  engine.Send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1350\n");
  for (int move = 0; move < 4; move++) {
    engine.Send("position startpos moves e2e4 e7e5\ngo wtime 2000 btime 2000\n");
    const std::string out = ReadThrough(engine, "bestmove");
    const std::string played = MoveAfter(out, "bestmove");
    std::smatch last;
    const std::regex lastReport("\ninfo depth (\\d+) score cp -?\\d+ nodes [^\n]* pv ([^\n]*)\n\nbestmove ");
    ASSERT_TRUE(std::regex_search(out, last, lastReport)) << out;
    const std::vector<std::string> line = Words(last[2].str());
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0], played) << out;
    ExpectPlayable(StartFen, {"e2e4", "e7e5"}, line);
  }
}

}  // namespace
