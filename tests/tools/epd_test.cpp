// The EPD runner and "load" through the real binary: judging, scores, streaks and file errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/shell/engine_process.h"
#include "tests/temp_folder.h"

namespace {

class EpdFiles : public TempFolderTest {
 protected:
  // Runs the lines through the engine, keeping its input open until the marker is printed.
  static std::string Run(const std::string& lines, const std::string& marker, int timeoutMs = 20000) {
    EngineProcess engine;
    engine.Send(lines);
    std::string out = engine.ReadUntil(marker, timeoutMs);
    engine.Send("quit\n");
    engine.Wait();
    return out;
  }
};

// Mate in one for White (Ra8#), and a quiet position whose "best move" is a blunder that the
// engine will not play.
const std::string MateLine = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"mate\";\n";
const std::string BlunderLine = "6k1/5ppp/8/8/8/8/q4PPP/R5K1 w - - bm Rb1; id \"blunder\";\n";

TEST_F(EpdFiles, ScoresAndSquaredTimesPerPosition) {
  const std::string file = Write("two.epd", BlunderLine + MateLine);
  const std::string all = Run("epdtest " + file + " 0.5 2\n", "Score: 1 / 2\n<Sq. time> = ");
  EXPECT_NE(all.find("\n" + BlunderLine + "\n"), std::string::npos) << "the line is echoed, then an empty line";
  EXPECT_NE(all.find("\nScore: 0 / 1\n<Sq. time> = 0.250000\n\n"), std::string::npos) << all;
  EXPECT_NE(all.find("  no "), std::string::npos);
  EXPECT_NE(all.find(" yes "), std::string::npos);
}

TEST_F(EpdFiles, AvoidMoveIsJudgedByItsAbsence) {
  // Ra8# is the only sensible move: as an avoid move it is "played" and so judged wrong.
  const std::string avoid = Write("am.epd", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - am Ra8#;\n");
  std::string out = Run("epdtest " + avoid + " 0.3 1\n", "Score: ");
  EXPECT_NE(out.find("  no "), std::string::npos) << out;
  EXPECT_EQ(out.find(" yes "), std::string::npos) << out;
  // With both "am" and "bm" in the line only the move texts count.
  const std::string both = Write("both.epd", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - am Kf1; bm Ra8#;\n");
  out = Run("epdtest " + both + " 0.3 1\n", "Score: 1 / 1\n");
  EXPECT_NE(out.find(" yes "), std::string::npos) << out;
}

// Blank lines are skipped; a position that cannot be played is named and counted as not solved;
// the game board comes back afterwards.
TEST_F(EpdFiles, RunSkipsBlankLinesRefusesBadPositionsAndRestoresTheGameBoard) {
  const std::string noKing = "6k1/5ppp/8/8/8/8/5PPP/R7 w - - bm Ra8#;\n";
  const std::string file = Write("short.epd", MateLine + "\n  \n" + noKing + MateLine);
  const std::string out = Run("force\ne2e4\nepdtest " + file + " 0.2 1\nfen\n", "e3 0 1\n");
  EXPECT_NE(out.find(noKing + "\nPosition refused (white must have exactly one king): not solved\n\nScore: 1 / 2\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Score: 2 / 3"), std::string::npos) << out;
  EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"), std::string::npos) << out;
}

// Each line is one position however long it is; a line too long to keep is refused and counted.
TEST_F(EpdFiles, EachLineIsOnePositionHoweverLong) {
  const std::string longId = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"" + std::string(9000, 'x') + "\";\n";
  const std::string file = Write("long.epd", longId + std::string(1100000, 'y') + "\n" + MateLine);
  const std::string out = Run("epdtest " + file + " 0.2 1\n", "Score: 2 / 3\n");
  EXPECT_NE(out.find(longId + "\n"), std::string::npos) << "echoed whole";
  EXPECT_NE(out.find("Score: 1 / 1\n"), std::string::npos) << out.substr(0, 200);
  EXPECT_NE(out.find("\nPosition refused (a line of more than a megabyte): not solved\n\nScore: 1 / 2\n"), std::string::npos);
  EXPECT_NE(out.find("Score: 2 / 3\n"), std::string::npos);
}

// A waiting "exit" ends a run also where no position is searched (a long stretch of blank lines).
TEST_F(EpdFiles, ExitEndsARunOfBlankLines) {
  const std::string file = Write("blank.epd", std::string(100000, '\n') + MateLine);
  const std::string out = Run("epdtest " + file + " 0.2 1\nexit\nping 4\n", "pong 4\n");
  EXPECT_NE(out.find("pong 4\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Score"), std::string::npos) << out;
  EXPECT_EQ(out.find("Unknown command: exit"), std::string::npos) << out;
}

TEST_F(EpdFiles, FileErrors) {
  EXPECT_NE(Run("epdtest\nping 1\n", "pong 1").find("usage: epdtest <file.epd> <seconds>\n"), std::string::npos);
  EXPECT_NE(Run("epdtest /nonexistent/x.epd\nping 1\n", "pong 1").find("Unable to open file: /nonexistent/x.epd\n"),
            std::string::npos);
  EXPECT_NE(Run("load /nonexistent/x.fen\nping 1\n", "pong 1").find("Can't open file: /nonexistent/x.fen\n"),
            std::string::npos);
  EXPECT_NE(Run("load\nping 1\n", "pong 1").find("Can't open file: \n"), std::string::npos);
}

TEST_F(EpdFiles, LoadSetsThePositionOfTheGivenLine) {
  const std::string file = Write("positions.fen", "8/8/8/8/8/8/8/K1k5 w - - 0 1\r\n4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"
                                                  "6k1/5ppp/8/8/8/8/8/3R2K1 w - - bm Rd8#; id \"mate\";\n");
  const std::string twice = "4k3/8/8/8/8/8/8/4K2R w K - 0 1\n4k3/8/8/8/8/8/8/4K2R w K - 0 1\n";
  std::string out = Run("load " + file + " 2\nfen\n", twice);
  EXPECT_NE(out.find(twice), std::string::npos) << out;
  // A line of an EPD suite loads too.
  out = Run("load " + file + " 3\nfen\n", "6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1\n");
  EXPECT_NE(out.find("\n6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1\n"), std::string::npos) << out;
  out = Run("load " + file + " 4\nload " + file + " 0\nfen\n", " 0 1\n");
  EXPECT_NE(out.find("Incorrect line number\nIncorrect line number\n"
                     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"),
            std::string::npos)
      << out;
}

// In the Chess960 mode epdtest, mt and load read their lines as Chess960 positions: a castling
// mate with a Shredder-FEN castling field (the king on b1 castles long with the rook on a1) is
// solved, mirrored and loaded; out of the mode the line is refused by each of them.
TEST_F(EpdFiles, ChessNineSixtyModeReadsTheLinesOfEpdtestMtAndLoad) {
  const std::string castleMate = "2rkr3/2p1p3/8/8/8/8/8/RK6 w A - bm O-O-O#; id \"castling mate\";\n";
  const std::string file = Write("chess960.epd", castleMate);
  const std::string commands = "epdtest " + file + " 0.3 1\nmt " + file + "\nload " + file + " 1\nfen\nisready\n";
  const std::string refused = "castling 'A' is not - or some of KQkq";

  std::string out = Run("uci\n" + commands, "readyok\n");
  EXPECT_NE(out.find("Position refused (" + refused + "): not solved\n"), std::string::npos) << out;
  EXPECT_NE(out.find(castleMate + "Position refused (" + refused + ")\n"), std::string::npos) << out;
  EXPECT_NE(out.find("info string illegal position (" + refused + ") refused\n"), std::string::npos) << out;

  out = Run("uci\nsetoption name UCI_Chess960 value true\n" + commands, "readyok\n");
  EXPECT_NE(out.find(" yes info multipv 1 depth 1 score mate 1 "), std::string::npos) << out;
  EXPECT_NE(out.find("Score: 1 / 1\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("refused"), std::string::npos) << out;
  EXPECT_EQ(out.find("Incorrect evaluation"), std::string::npos) << out;
  // X-FEN names the outermost rook with Q
  EXPECT_NE(out.find("\n2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1\n"), std::string::npos) << out;
}

TEST_F(EpdFiles, LongAndMalformedLinesNeverEndTheRun) {
  const std::string junk = std::string(700, 'x') + " bm e4\n" + "//// b ---- e9 -5 -9 bm\n" + "\x01\x02\x03\x04\x05\n";
  const std::string file = Write("junk.epd", junk);
  const std::string out = Run("epdtest " + file + " 0.05 1\nping 9\n", "pong 9\n", 30000);
  EXPECT_NE(out.find("Score: "), std::string::npos) << out;
  EXPECT_NE(out.find("pong 9\n"), std::string::npos) << out;
}

}  // namespace
