// "genfens" as OpenBench runs it, a command-line argument and then "quit": its positions, the same
// for the same seed, from the initial position or a book, and the arguments it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/movegen.h"
#include "shell/game.h"
#include "tests/shell/engine_process.h"
#include "tests/temp_folder.h"

namespace {

class Genfens : public TempFolderTest {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
  }

  // The engine's output for the command, run as OpenBench runs it.
  static std::string Run(const std::string& command) {
    EngineProcess engine({command, "quit"});
    const std::string out = engine.ReadAll(60000);
    EXPECT_EQ(engine.Wait(), 0);
    return out;
  }

  static std::vector<std::string> Fens(const std::string& out) {
    std::vector<std::string> fens;
    const std::regex line("\ninfo string genfens ([^\n]*)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) fens.push_back((*it)[1].str());
    return fens;
  }
};

// A playable position in which the game goes on, with the fullmove number of its ply.
void ExpectOpening(const std::string& fen, int fullmove) {
  Board board;
  ASSERT_TRUE(ReadFen(board, fen.c_str())) << fen;
  EXPECT_EQ(PositionProblem(board), nullptr) << fen;
  EXPECT_EQ(GameEndText(board), nullptr) << fen;
  EXPECT_EQ(board.ply / 2 + 1, fullmove) << fen;
}

// Eight or nine random plies from the start: White or Black to move in move 5.
TEST_F(Genfens, TheSameSeedGivesTheSameOpenings) {
  const std::string command = "genfens 10 seed 1 book None ";
  const std::vector<std::string> first = Fens(Run(command));
  ASSERT_EQ(first.size(), 10u);
  for (const std::string& fen : first) ExpectOpening(fen, 5);
  EXPECT_EQ(Fens(Run(command)), first);
  const std::vector<std::string> other = Fens(Run("genfens 10 seed 2 book None extra words"));
  ASSERT_EQ(other.size(), 10u);
  EXPECT_NE(other, first);
}

// The book's positions in turn, the first one chosen by the seed; two or three random plies
// after each (a position that the search finds lost is left out, and the next one is taken). Only
// one of the two book positions has all of White's pawns.
TEST_F(Genfens, TheBooksPositionsInTurnFromTheSeed) {
  const std::string book = Write("book.epd",
                                 "\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
                                 "not a position\n"
                                 "rnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/RNBQKBNR w KQkq - hmvc 0; fmvn 1;\n");
  const auto whitePawns = [](const std::string& fen) { return std::count(fen.begin(), fen.end(), 'P'); };
  for (int seed = 0; seed < 2; seed++) {
    const std::vector<std::string> fens = Fens(Run("genfens 6 seed " + std::to_string(seed) + " book " + book));
    ASSERT_EQ(fens.size(), 6u);
    std::vector<long> pawns;
    for (const std::string& fen : fens) {
      ExpectOpening(fen, 2);
      pawns.push_back(whitePawns(fen));
    }
    EXPECT_EQ(pawns[0], seed == 0 ? 8 : 7);
    EXPECT_NE(std::count(pawns.begin(), pawns.end(), 8), 0);
    EXPECT_NE(std::count(pawns.begin(), pawns.end(), 7), 0);
  }
}

struct RefusalCase {
  const char* command;
  const char* message;
};

const RefusalCase Refusals[] = {
    {"genfens 0 seed 1 book None", "genfens: the count must be 1 to 1000000: 0\n"},
    {"genfens ten seed 1 book None", "genfens: the count must be 1 to 1000000: ten\n"},
    {"genfens 10 book None", "genfens: a seed must follow the count, as in genfens 10 seed 1 book None: book None\n"},
    {"genfens 10 seed -1 book None",
     "genfens: a seed must follow the count, as in genfens 10 seed 1 book None: seed -1 book None\n"},
    {"genfens 10 seed 1", "genfens: a book (None or a file) must follow the seed\n"},
    {"genfens 10 seed 1 book /nonexistent.epd", "genfens: cannot read the book: /nonexistent.epd\n"},
};

TEST_F(Genfens, ArgumentsThatDoNotReadAreRefusedInOneLine) {
  for (const RefusalCase& c : Refusals) {
    const std::string out = Run(c.command);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.command << "\n" << out;
    EXPECT_TRUE(Fens(out).empty()) << out;
  }
  const std::string empty = Write("empty.epd", "\nnothing here\n");
  const std::string out = Run("genfens 3 seed 1 book " + empty);
  EXPECT_NE(out.find("genfens: no playable position in the book: " + empty + "\n"), std::string::npos) << out;
}

}  // namespace
