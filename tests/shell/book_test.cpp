// The opening book through the real binary: the game thinks that play from it in both protocols,
// the searches that never do, xboard's bk, and the files that are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/build_paths.h"
#include "tests/shell/engine_process.h"

namespace {

// Made by polyglot from a few games (tests/data/book/make_tiny.sh): 1. e4 is its only first move,
// 1. e4 Nf6 (weight 2) and 1. e4 c5 (1) the replies, and after 1. e4 Nf6 2. e5 d5 only 3. exd6.
const std::string TinyBook = std::string(TAVIN_TEST_DATA) + "/book/tiny.bin";

std::string UciWithBook() {
  return "uci\nsetoption name Book File value " + TinyBook + "\nsetoption name OwnBook value true\nisready\n";
}

// A UCI game think on the clock or a movetime plays the book move at once with its info line and
// no ponder move, an en passant capture among them; every other go searches.
TEST(Book, UciGameThinkPlaysTheBookMove) {
  EngineProcess engine;
  engine.Send(UciWithBook() + "setoption name Ponder value true\n");
  std::string out = engine.ReadUntil("readyok\n");
  EXPECT_NE(out.find("info string book " + TinyBook + ": 31 entries\n"), std::string::npos) << out;
  const struct {
    const char* moves;
    const char* go;
    const char* played;
  } games[] = {
      {"", "wtime 60000 btime 60000 winc 1000 binc 1000", "e2e4"},
      {" moves e2e4 g8f6 e4e5 d7d5", "movetime 60000", "e5d6"},
      {" moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "btime 1000 wtime 1000 movestogo 10", "e1g1"},
  };
  for (const auto& game : games) {
    engine.Send(std::string("position startpos") + game.moves + "\ngo " + game.go + "\n");
    out = ReadThrough(engine, "bestmove", "\n", 3000);
    EXPECT_NE(out.find(std::string("info string book move ") + game.played + "\n\nbestmove " + game.played + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("info depth"), std::string::npos) << out;
  }
  for (const char* go : {"depth 2", "nodes 2000", "mate 1 nodes 5000", "wtime 60000 btime 60000 depth 2"}) {
    engine.Send(std::string("position startpos\ngo ") + go + "\n");
    out = ReadThrough(engine, "bestmove");
    EXPECT_EQ(out.find("book"), std::string::npos) << go << ": " << out;
    EXPECT_NE(out.find("info depth"), std::string::npos) << go << ": " << out;
  }
  engine.Send("position startpos\ngo infinite\n");
  out = engine.ReadUntil("info multipv 1 depth 3");
  engine.Send("stop\n");
  out += ReadThrough(engine, "bestmove");
  EXPECT_EQ(out.find("book"), std::string::npos) << out;
  // Off, and in Chess960, the clock's think searches too.
  for (const char* off : {"OwnBook value false", "UCI_Chess960 value true"}) {
    engine.Send(std::string("setoption name OwnBook value true\nsetoption name ") + off +
                "\nposition startpos\ngo movetime 200\n");
    out = ReadThrough(engine, "bestmove");
    EXPECT_EQ(out.find("book"), std::string::npos) << off << ": " << out;
  }
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// The searchmoves bind the book too: a book move among them may be played, one outside them never
// (the search then decides among the searchmoves).
TEST(Book, SearchmovesChooseAmongTheBookMoves) {
  EngineProcess engine;
  engine.Send(UciWithBook());
  engine.ReadUntil("readyok\n");
  const struct {
    const char* moves;
    const char* searchmoves;
    const char* book;  // the book move that must be played, or nullptr: a search among the list
  } cases[] = {
      {"", "a2a3 h2h3", nullptr},
      {"", "e2e4 a2a3", "e2e4"},
      {" moves e2e4", "g8f6 c7c5", nullptr},  // both book moves: one of them, from the book
      {" moves e2e4", "c7c5", "c7c5"},        // the lighter book move, when it is the one listed
      {" moves e2e4", "e7e5 zz", nullptr},
  };
  for (const auto& c : cases) {
    engine.Send(std::string("position startpos") + c.moves + "\ngo movetime 300 searchmoves " + c.searchmoves + "\n");
    const std::string out = ReadThrough(engine, "bestmove", "\n", 3000);
    const std::string played = MoveAfter(out, "bestmove");
    EXPECT_NE(std::string(c.searchmoves).find(played), std::string::npos) << c.searchmoves << ": " << out;
    if (c.book != nullptr) {
      EXPECT_EQ(played, c.book) << out;
    }
    const bool fromBook = std::string(c.moves).empty() ? played == "e2e4" : played == "g8f6" || played == "c7c5";
    EXPECT_EQ(out.find("info string book move ") != std::string::npos, fromBook) << c.searchmoves << ": " << out;
  }
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// Under xboard the book answers the clock's think with a thinking line and the move, and then
// the opponent's move; bk lists the book moves with their shares, the analysis searches.
TEST(Book, XboardGameAndBk) {
  EngineProcess engine({"-book", TinyBook});
  engine.Send("xboard\nprotover 2\nnew\nbk\ngo\n");
  std::string out = ReadThrough(engine, "\nmove ", "\n", 3000);
  EXPECT_NE(out.find("\n e4 100%\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  0         0        0             0 \tbook e4\n\nmove e2e4\n"), std::string::npos) << out;
  // Set up in force mode: bk in two positions, then the engine's moves from the book as White and,
  // past its end (a move that lost its game), its analysis.
  engine.Send("new\nforce\ne2e4\nbk\ng8f6\ne4e5\nd7d5\nbk\ngo\n");
  out = ReadThrough(engine, "\nmove ", "\n", 3000);
  EXPECT_NE(out.find("\n Nf6 67%\n c5 33%\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n exd6 100%\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("book exd6\n\nmove e5d6\n"), std::string::npos) << out;
  engine.Send("e7d6\n");
  out = ReadThrough(engine, "\nmove ", "\n", 3000);
  EXPECT_NE(out.find("book d4\n\nmove d2d4\n"), std::string::npos) << out;
  engine.Send("force\nbk\nanalyze\n");
  out = engine.ReadUntil("\n  3 ", 5000);
  EXPECT_NE(out.find("\n no book moves\n\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("book", out.find("no book moves") + 4), std::string::npos) << out;
  engine.Send("exit\nnew\nanalyze\n");
  out = engine.ReadUntil("\n  3 ", 5000);
  EXPECT_EQ(out.find("book"), std::string::npos) << out;
  engine.Send("exit\nquit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// Files that are no book are refused with one line each, and the book set before stays; the
// command line's book too. "<empty>" closes it.
TEST(Book, RefusedFilesKeepTheBook) {
  const std::string run = std::to_string(getpid());  // test runs side by side keep apart
  const std::string odd = testing::TempDir() + "/tavin-odd-book-" + run + ".bin";
  std::ofstream(odd) << "seventeen bytes!!";
  EngineProcess engine({"-book", testing::TempDir() + "/tavin-missing-book.bin"});
  engine.Send(UciWithBook() + "setoption name Book File value " + odd + "\nsetoption name Book File value " +
              testing::TempDir() + "\nposition startpos\ngo movetime 5000\n");
  std::string out = ReadThrough(engine, "bestmove", "\n", 3000);
  // A device or a pipe that never ends is no regular file either, and the book stays.
  const std::string fifo = testing::TempDir() + "/tavin-fifo-book-" + run + ".bin";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  engine.Send("setoption name Book File value /dev/zero\nsetoption name Book File value " + fifo +
              "\nposition startpos\ngo movetime 5000\n");
  out += ReadThrough(engine, "bestmove", "\n", 3000);
  std::remove(fifo.c_str());
  // (Under Wine a Unix device or pipe is no file at all, and is refused as one that cannot be read.)
  for (const std::string& file : {std::string("/dev/zero"), fifo})
    EXPECT_NE(out.find("info string Book File " + file + " refused: " +
                       (EngineIsTheBuildsOwn() ? "not a regular file" : "no file that can be read") + "\ninfo"),
              std::string::npos)
        << out;
  EXPECT_NE(out.rfind("info string book move e2e4\n"), out.find("info string book move e2e4\n")) << out;
  EXPECT_NE(out.find("info string Book File " + testing::TempDir() +
                     "/tavin-missing-book.bin refused: no file that can be read\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("info string Book File " + odd + " refused: 17 bytes, not a whole number of 16-byte entries\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("info string Book File " + testing::TempDir() + " refused: not a regular file\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("info string book move e2e4\n"), std::string::npos) << out;
  engine.Send("setoption name Book File value <empty>\nposition startpos\ngo movetime 200\n");
  out = ReadThrough(engine, "bestmove");
  EXPECT_NE(out.find("info string book closed\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("book move"), std::string::npos) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
  std::remove(odd.c_str());
}

}  // namespace
