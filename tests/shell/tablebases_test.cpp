// Syzygy tablebases through the real binary: won endings played out to mate, draws kept, the
// fifty-move rule option, the positions that are never probed, and the path checks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"
#include "fuzz/table_damage.h"
#include "tests/build_paths.h"

namespace {

// The 3- and 4-piece tables these tests need: KQvK, KBNvK, KRvKR, KPvK, and the endings they
// reach (KRvK, KBvK, KNvK).
const std::string TablesDir = std::string(TAVIN_TEST_DATA) + "/syzygy";

// A folder made from the project's tables for one test, removed with it: damaged copies are made
// in it by the test.
class TableFolder {
 public:
  explicit TableFolder(const std::string& name, bool withTables = true)
      : path_(testing::TempDir() + "/tavin-tb-" + name + "-" + std::to_string(getpid())) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    if (withTables)
      for (const auto& file : std::filesystem::directory_iterator(TablesDir))
        std::filesystem::copy_file(file.path(), path_ + "/" + file.path().filename().string());
  }
  ~TableFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  void Truncate(const std::string& name, uintmax_t bytes) const { CutFile(File(name), bytes); }
  void Flip(const std::string& name, size_t offset, size_t count) const { FlipBytes(File(name), offset, count); }
  void Random(const std::string& name, size_t bytes) const { RandomFile(File(name), bytes); }

 private:
  std::string path_;
};

// A UCI engine with the tables loaded; skips the test when the build has no tablebase support.
// The separators of the engine under test: the Windows build under Wine (TAVIN_ENGINE, make
// test-windows) joins folders with ';' and a folder and its file with '\\'.
const std::string ListSeparator = EngineIsTheBuildsOwn() ? ":" : ";";
const std::string FileSeparator = EngineIsTheBuildsOwn() ? "/" : "\\";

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
// to the ply limit. The time a move may take is far more than the depth needs, so that a slow
// build (the sanitizers') plays the same moves: a defence cut short by the clock mates sooner.
Game PlayOut(const std::string& fen, int depth, int maxPlies) {
  EngineProcess engine({"-syzygy", TablesDir});
  engine.Send("xboard\nnew\nforce\nsetboard " + fen + "\nst 50\nsd " + std::to_string(depth) + "\n");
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

// Damaged files are named, left out, and never probed; the others load and are probed, and the
// library says nothing of its own.
TEST(TablebaseFiles, EachFileIsCheckedAsItLoads) {
  TableFolder folder("damaged");
  folder.Truncate("KPvK.rtbw", 1552);
  folder.Flip("KRvKR.rtbw", 100, 50);   // in the compression header
  folder.Flip("KQvK.rtbz", 3000, 50);   // in the data blocks
  folder.Random("KBvK.rtbw", 80);       // the published size
  folder.Random("KQQvK.rtbw", 1000);
  folder.Random("KBBvK.txt", 80);       // no table file at all
  std::ofstream(folder.File("KvK.rtbw")).put('x');
  const std::string f = folder.path() + FileSeparator;
  EngineProcess engine;
  engine.Send("uci\nsetoption name SyzygyPath value " + folder.path() + "\nisready\n");
  const std::string out = engine.ReadUntil("readyok\n");
  if (out.find("not built with tablebase support") != std::string::npos) GTEST_SKIP() << out;
  const std::string expected =
      "info string SyzygyPath: " + f + "KBvK.rtbw left out: no WDL table header\n"
      "info string SyzygyPath: " + f + "KPvK.rtbw left out: 1552 bytes where the published file has 7824\n"
      "info string SyzygyPath: " + f + "KQQvK.rtbw left out: 1000 bytes where the published file has 7056\n"
      "info string SyzygyPath: " + f + "KQvK.rtbz left out: checksum differs from the published one\n"
      "info string SyzygyPath: " + f + "KRvKR.rtbw left out: damaged table header\n"
      "info string SyzygyPath: " + f + "KvK.rtbw left out: no standard table has this name\n"
      "info string SyzygyPath: " + f + "KBvK.rtbz left out: no KBvK.rtbw beside it\n"
      "info string SyzygyPath: " + f + "KPvK.rtbz left out: no KPvK.rtbw beside it\n"
      "info string SyzygyPath: " + f + "KRvKR.rtbz left out: no KRvKR.rtbw beside it\n"
      "info string found 4 WDL and 3 DTZ tablebase files, up to 4 pieces\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;

  // The whole tables are probed; the positions of the left-out ones (a cut KPvK, a damaged
  // KRvKR, a random KBvK) are searched without them (the smaller tables a capture or a promotion
  // reaches may be probed).
  const struct {
    const char* fen;
    bool probed;
  } cases[] = {
      {"8/8/8/3k4/8/8/8/KQ6 w - - 0 1", true},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", true},
      {"4k3/8/8/3K4/4P3/8/8/8 b - - 0 1", false},
      {"7r/8/8/3k4/8/8/3K4/R7 w - - 0 1", false},
      {"8/8/8/3k4/8/1b6/8/K7 w - - 0 1", false},
  };
  for (const auto& c : cases) {
    engine.Send(std::string("position fen ") + c.fen + "\ngo depth 6\n");
    const std::string search = ReadThrough(engine, "bestmove");
    if (c.probed) {
      EXPECT_GT(TbHitsOf(FinalInfo(search)), 0) << c.fen << search;
    }
    EXPECT_NE(MoveAfter(search, "bestmove"), "") << c.fen << search;
    for (const char* library : {"Corrupted", "Incomplete", "munmap", "Found"})
      EXPECT_EQ(search.find(library), std::string::npos) << library << search;
  }
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(5000), 0);
}

// A path whose files all fail, or hold no table, is refused and the tables loaded before stay;
// the folders of a path are split before the library sees them, and a folder named twice is one.
TEST(TablebaseFiles, APathIsSplitAndRefusedAsAWhole) {
  TableFolder junk("junk", false);
  for (const char* name : {"KQvK.rtbw", "KRvK.rtbw", "KPvK.rtbz"}) junk.Random(name, 2000);
  const std::string d = TablesDir;
  const std::string found = "found 7 WDL and 7 DTZ tablebase files, up to 4 pieces\n";
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {{}, "uci\nsetoption name SyzygyPath value " + d + ListSeparator + "\n", {found}},
      {{}, "uci\nsetoption name SyzygyPath value " + ListSeparator + d + ListSeparator + ListSeparator + d + "/" +
               ListSeparator + d + "/.\n",
       {found}},
      {{}, "xboard\noption SyzygyPath=" + d + ListSeparator + "\n", {found}},
      {{}, "xboard\negtpath syzygy " + d + "/" + ListSeparator + "\n", {found}},
      {{"-syzygy", d + ListSeparator + d}, "", {found}},
      // Junk after good tables: refused, and the good tables stay.
      {{"-syzygy", d},
       "uci\nsetoption name SyzygyPath value " + junk.path() +
           "\nposition fen 8/8/8/3k4/8/8/8/KQ6 w - - 0 1\ngo depth 4\n",
       {found, "info string SyzygyPath: " + junk.path() + FileSeparator + "KQvK.rtbw left out: 2000 bytes where the published file has 272\n",
        "info string SyzygyPath " + junk.path() + " refused: no table file there can be used\n", " tbhits "}},
      // Only empty parts: the tables off.
      {{"-syzygy", d}, "uci\nsetoption name SyzygyPath value " + ListSeparator + ListSeparator + "\n",
       {found, "info string tablebases off\n"}},
  };
  for (const auto& c : cases) {
    EngineProcess engine(c.args);
    engine.Send(c.input);
    const std::string out = c.input.find("go ") != std::string::npos ? ReadThrough(engine, "bestmove") : "";
    engine.Send("quit\n");
    const std::string all = out + engine.ReadAll();
    if (all.find("not built with tablebase support") != std::string::npos) GTEST_SKIP() << all;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = all.find(line, at);
      EXPECT_NE(at, std::string::npos) << c.input << ": " << line << all;
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(all.find("found 14 WDL"), std::string::npos) << all;
  }
}

// Searches on four threads between path changes: the same folder written another way, an empty
// path, another set of tables (taken, or refused where the library is set up once), and back.
// No thread may probe tables the library has let go of.
TEST(TablebaseFiles, ThePathChangesBetweenSearchesOnSeveralThreads) {
  TableFolder fewer("fewer");
  std::filesystem::remove(fewer.File("KRvKR.rtbw"));
  std::filesystem::remove(fewer.File("KRvKR.rtbz"));
  EngineProcess engine;
  engine.Send("uci\nsetoption name Threads value 4\nsetoption name SyzygyPath value " + TablesDir + "\nisready\n");
  const std::string start = engine.ReadUntil("readyok\n");
  if (start.find("not built with tablebase support") != std::string::npos) GTEST_SKIP() << start;
  const std::string fens[] = {"8/8/8/3k4/8/8/8/KQ6 w - - 0 1", "6rk/8/8/8/3p4/8/3R4/K7 w - - 0 1",
                              "7r/8/8/3k4/8/8/3K4/R7 w - - 0 1"};
  // Each path, the line it brings, and whether its tables are another set than the first (then
  // refused where the library is set up once).
  const std::string seven = "info string found 7 WDL and 7 DTZ tablebase files, up to 4 pieces\n";
  const struct {
    std::string path;
    std::string line;
    bool otherSet;
  } paths[] = {
      {TablesDir + "/", seven, false},
      {"<empty>", "info string tablebases off\n", false},
      {fewer.path(), "info string found 6 WDL and 6 DTZ tablebase files, up to 4 pieces\n", true},
      {TablesDir, seven, false},
      // KRvKR from the second folder, the others from the first.
      {fewer.path() + "/" + ListSeparator + TablesDir, seven, true},
  };
  bool reloads = false;
  bool on = true;  // a refused path leaves the tables as they were
  for (int round = 0; round < 2; round++) {
    for (const auto& [path, line, otherSet] : paths) {
      engine.Send("setoption name SyzygyPath value " + path + "\nisready\n");
      const std::string out = engine.ReadUntil("readyok\n");
      const bool refused = out.find(" refused: the engine must be restarted to change tables\n") != std::string::npos;
      if (otherSet && round == 0 && path == fewer.path()) reloads = !refused;
      if (otherSet && !reloads) {
        EXPECT_NE(out.find("info string SyzygyPath " + path + " refused: the engine must be restarted to change tables\n"),
                  std::string::npos) << out;
      } else {
        EXPECT_NE(out.find(line), std::string::npos) << path << ": " << out;
        EXPECT_FALSE(refused) << out;
        on = path != "<empty>";
      }
      for (const std::string& fen : fens) {
        engine.Send("position fen " + fen + "\ngo depth 7\n");
        const std::string search = ReadThrough(engine, "bestmove");
        EXPECT_NE(MoveAfter(search, "bestmove"), "") << path << " " << fen << search;
        EXPECT_EQ(search.find("munmap"), std::string::npos) << search;
        if (fen == fens[0]) {
          EXPECT_EQ(TbHitsOf(FinalInfo(search)) > 0, on) << path << search;
        }
      }
    }
  }
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(5000), 0);
}

// tbverify from the command line and as a command: each file that differs or is unknown named,
// the counts, and the exit status; the progress line only on a terminal.
TEST(TablebaseFiles, TbverifyComparesEveryFileWithItsChecksum) {
  TableFolder folder("verify");
  std::filesystem::create_directories(folder.File("more"));
  std::filesystem::rename(folder.File("KQvK.rtbw"), folder.File("more/KQvK.rtbw"));
  folder.Truncate("KPvK.rtbw", 1552);
  folder.Flip("KRvKR.rtbz", 3000, 50);
  folder.Random("KvK.rtbw", 80);
  const std::string f = folder.path() + FileSeparator;
  const std::string findings = "differs: " + f + "KPvK.rtbw (1552 bytes where the published file has 7824)\n"
                               "differs: " + f + "KRvKR.rtbz (checksum differs from the published one)\n"
                               "unknown: " + f + "KvK.rtbw (no standard table has this name)\n"
                               "tbverify: 15 files checked, 12 matching, 2 differing, 1 unknown\n";
  const struct {
    std::vector<std::string> args;
    std::string output;
    int status;
  } cases[] = {
      {{"tbverify", TablesDir + ListSeparator}, "tbverify: 14 files checked, 14 matching, 0 differing, 0 unknown\n", 0},
      {{"tbverify", folder.path()}, findings, 1},
      {{"tbverify " + folder.path()}, findings, 0},
      {{"tbverify", TablesDir + "/none"},
       "tbverify: folder " + TablesDir + "/none cannot be read\n"
       "tbverify: 0 files checked, 0 matching, 0 differing, 0 unknown\n", 1},
      {{"tbverify", TablesDir, "more"}, "tavin: tbverify takes one path: tbverify\n", 2},
  };
  for (const auto& c : cases) {
    EngineProcess engine(c.args);
    const std::string out = engine.ReadAll();
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << "no progress off a terminal: " << out;
    EXPECT_EQ(engine.Wait(5000), c.status) << out;
  }
  if (!EngineIsTheBuildsOwn()) return;  // a terminal transcript of the build's own binary
  EngineProcess terminal({"tbverify", TablesDir}, true);
  const std::string out = terminal.ReadAll();
  EXPECT_NE(out.find("\rtbverify: "), std::string::npos) << out;
  EXPECT_NE(out.find("tbverify: 14 files checked, 14 matching, 0 differing, 0 unknown"), std::string::npos) << out;
}

}  // namespace
