// Thinking, xboard and UCI sessions through the real binary.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "search/strength.h"
#include "tests/build_paths.h"
#include "tests/shell/engine_process.h"

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The answer to "xboard": the features, every engine option among them, and done.
const std::string XboardFeatures =
    "\nfeature myname=\"Tavin 5.8.5 QZ\" setboard=1 analyze=1 colors=0 san=0 ping=1 name=1 memory=1 smp=1 "
    "egt=\"syzygy\" variants=\"normal,fischerandom\"\n"
    "feature option=\"Hash -spin 32 1 1048576\"\n"
    "feature option=\"MultiPV -spin 1 1 128\"\n"
    "feature option=\"Ponder -check 0\"\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature option=\"Threads -spin 1 1 256\"\n"
    "feature option=\"Move Overhead -spin 0 0 5000\"\n"
    "feature option=\"SyzygyPath -string <empty>\"\n"
    "feature option=\"SyzygyProbeDepth -spin 1 1 100\"\n"
    "feature option=\"Syzygy50MoveRule -check 1\"\n"
    "feature option=\"SyzygyProbeLimit -spin 7 0 7\"\n"
    "feature option=\"OwnBook -check 0\"\n"
    "feature option=\"Book File -string <empty>\"\n"
    "feature option=\"UCI_LimitStrength -check 0\"\n"
    "feature option=\"UCI_Elo -spin " + std::to_string(StrengthEloDefault) + " " + std::to_string(StrengthEloMin) + " " +
    std::to_string(StrengthEloMax) + "\"\n"
    "feature done=1\n\n";

TEST(Uci, IdentifiesWithItsOptions) {
  EngineProcess engine;
  engine.Send("uci\n");
  const std::string out = engine.ReadUntil("uciok\n");
  EXPECT_NE(out.find("id name Tavin 5.8.5 QZ\nid author Quillane\n"
                     "option name Hash type spin default 32 min 1 max 1048576\n"
                     "option name MultiPV type spin default 1 min 1 max 128\n"
                     "option name Ponder type check default false\n"
                     "option name Clear Hash type button\n"
                     "option name Threads type spin default 1 min 1 max 256\n"
                     "option name Move Overhead type spin default 0 min 0 max 5000\n"
                     "option name SyzygyPath type string default <empty>\n"
                     "option name SyzygyProbeDepth type spin default 1 min 1 max 100\n"
                     "option name Syzygy50MoveRule type check default true\n"
                     "option name SyzygyProbeLimit type spin default 7 min 0 max 7\n"
                     "option name OwnBook type check default false\n"
                     "option name Book File type string default <empty>\n"
                     "option name UCI_Chess960 type check default false\n"
                     "option name UCI_LimitStrength type check default false\n"
                     "option name UCI_Elo type spin default " + std::to_string(StrengthEloDefault) + " min " +
                     std::to_string(StrengthEloMin) + " max " + std::to_string(StrengthEloMax) + "\nuciok\n"),
            std::string::npos)
      << out;
}

TEST(Uci, ClockGoPrintsInfoLinesAndBestmove) {
  EngineProcess engine;
  engine.Send("uci\nisready\nposition startpos moves e2e4\n"
              "go wtime 3000 btime 3000 winc 100 binc 100\n");
  const std::string out = ReadThrough(engine, "bestmove", "\n", 15000);
  EXPECT_NE(out.find("readyok\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(out, std::regex("info multipv 1 depth 1 score cp -?\\d+ nodes \\d+ time \\d+ pv ")))
      << out;
  const std::string move = MoveAfter(out, "bestmove");
  EXPECT_FALSE(move.empty()) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

TEST(Uci, StopEndsInfiniteSearchWithAMoveAndQuitExitsAtOnce) {
  EngineProcess engine;
  engine.Send("position fen 8/8/8/8/8/8/8/K1k5 w - - 0 1 moves a1a2\ngo infinite\n");
  // King against king reaches the last depth at once; the move still waits for "stop".
  std::string out = engine.ReadUntil("bestmove", 1500);
  EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
  engine.Send("isready\n");
  EXPECT_NE(engine.ReadUntil("readyok\n", 3000).find("readyok"), std::string::npos);
  engine.Send("stop\n");
  out = ReadThrough(engine, "bestmove", "\n", 3000);
  EXPECT_NE(MoveAfter(out, "bestmove"), "") << out;

  engine.Send("position startpos\ngo infinite\n");
  engine.ReadUntil("depth 3");
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(2000), 0);
}

TEST(Uci, CurrentMoveLinesAfterTheFirstSecond) {
  EngineProcess engine;
  engine.Send("position startpos\ngo wtime 120000 btime 120000\n");
  const std::string out = ReadThrough(engine, "info currmove", "\n", 10000);
  EXPECT_TRUE(std::regex_search(out, std::regex("\ninfo currmove [a-h][1-8][a-h][1-8] currmovenumber [1-9][0-9]*\n")))
      << out;
  engine.Send("stop\n");
  EXPECT_NE(MoveAfter(ReadThrough(engine, "bestmove"), "bestmove"), "");
}

TEST(Uci, MultiPvPrintsSeveralLinesAndHashResizeIsSilent) {
  EngineProcess engine;
  engine.Send("uci\nsetoption name Hash value 64\nsetoption name MultiPV value 3\nisready\n");
  // The clock of a go line runs from its arrival: it is sent once the resize is done, which in a
  // slow build takes longer than the move's budget.
  std::string out = engine.ReadUntil("readyok\n", 10000);
  engine.Send("position startpos\ngo wtime 2000 btime 2000\n");
  out += engine.ReadUntil("bestmove", 10000);
  EXPECT_NE(out.find("info multipv 3 depth 2"), std::string::npos) << out;
  EXPECT_EQ(out.find("main hash"), std::string::npos);
}

// Analysts give the tables gigabytes: 4096 MB is taken without a word (the table is written
// through before readyok), and the search runs on it.
TEST(Uci, LargeHashIsAccepted) {
  EngineProcess engine;
  engine.Send("setoption name Hash value 4096\nisready\n");
  const std::string out = engine.ReadUntil("readyok\n", 60000);
  EXPECT_NE(out.find("readyok\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("hash size"), std::string::npos) << out;
  engine.Send("position startpos\ngo depth 6\n");
  EXPECT_NE(MoveAfter(ReadThrough(engine, "bestmove"), "bestmove"), "");
}

// White mates at once with Qxf7; the other lines are quiet queen moves a little worse for White.
// Each is printed with its own score, near what a search of that move alone finds: no bound of
// the mate's window, which showed them as winning.
TEST(Uci, MultiPvLinesBelowAMateHaveTheirOwnScores) {
  const std::string position = "position fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4\n";
  EngineProcess engine;
  engine.Send("setoption name MultiPV value 3\n" + position + "go depth 8\n");
  const std::string out = ReadThrough(engine, "bestmove", "\n", 30000);
  EXPECT_EQ(MoveAfter(out, "bestmove"), "h5f7") << out;
  EXPECT_NE(out.find("\ninfo multipv 1 depth 8 score mate 1 nodes "), std::string::npos) << out;
  const std::regex line("\ninfo multipv ([23]) depth 8 score cp (-?\\d+) nodes \\d+ time \\d+ pv ([a-h1-8qrbn]+) ");
  std::vector<std::pair<std::string, int>> others;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    others.emplace_back((*it)[3].str(), std::stoi((*it)[2].str()));
  ASSERT_EQ(others.size(), 2u) << out;
  EXPECT_NE(others[0].first, others[1].first) << out;
  EXPECT_GE(others[0].second, others[1].second) << out;

  engine.Send("setoption name MultiPV value 1\n");
  for (const auto& [move, score] : others) {
    engine.Send("ucinewgame\n" + position + "go depth 8 searchmoves " + move + "\n");
    const std::string alone = ReadThrough(engine, "bestmove", "\n", 30000);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(alone, match, std::regex("\ninfo multipv 1 depth 8 score cp (-?\\d+) "))) << alone;
    EXPECT_NEAR(score, std::stoi(match[1].str()), 100) << move << "\n" << out << alone;
  }
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

TEST(Uci, IllegalMoveInPositionStopsTheListAndSaysSo) {
  EngineProcess engine;
  engine.Send("position startpos moves e2e4 e7e5 e1e3 g1f3\nfen\n");
  const std::string out = engine.ReadUntil(" 2\n");
  EXPECT_NE(out.find("info string illegal move e1e3"), std::string::npos) << out;
  EXPECT_NE(out.find("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"), std::string::npos) << out;
}

TEST(Uci, MatedRootAnswersNullMove) {
  EngineProcess engine;
  engine.Send("position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\ngo wtime 1000 btime 1000\n");
  const std::string out = ReadThrough(engine, "bestmove", "\n", 5000);
  EXPECT_EQ(MoveAfter(out, "bestmove"), "0000") << out;
}

// UCI_Chess960 on: castling is read and written as the king taking its own rook, in the moves of
// a position, the main line and the best move; off, a Chess960 position is refused.
TEST(Chess960, UciCastlesAsTheKingTakingItsRook) {
  EngineProcess engine;
  engine.Send("setoption name UCI_Chess960 value true\n"
              "position fen rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1 moves b1a1 b8a8\nfen\n");
  std::string out = engine.ReadUntil(" 2\n");
  EXPECT_NE(out.find("2kr3r/8/8/8/8/8/8/2KR3R w - - 2 2\n"), std::string::npos) << out;
  engine.Send("position startpos moves g1f3 g8f6 e2e3 e7e6 f1e2 f8e7 e1g1\n"
              "position startpos moves g1f3 g8f6 e2e3 e7e6 f1e2 f8e7 e1h1 e8h8\nfen\n");
  out = engine.ReadUntil(" 5\n");
  EXPECT_NE(out.find("info string illegal move e1g1 ignored"), std::string::npos) << out;
  EXPECT_NE(out.find("rnbq1rk1/ppppbppp/4pn2/8/8/4PN2/PPPPBPPP/RNBQ1RK1 w - - 4 5\n"), std::string::npos) << out;
  // castling long mates
  engine.Send("position fen 2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1\ngo depth 3\n");
  out = ReadThrough(engine, "bestmove", "\n", 10000);
  EXPECT_NE(out.find(" score mate 1 nodes "), std::string::npos) << out;
  EXPECT_NE(out.find(" pv b1a1\n"), std::string::npos) << out;
  EXPECT_EQ(MoveAfter(out, "bestmove"), "b1a1") << out;
  engine.Send("setoption name UCI_Chess960 value false\n"
              "position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1\nfen\n");
  out = engine.ReadUntil(" 1\n");
  EXPECT_NE(out.find("info string illegal position (castling 'KQkq' names the rook on f1, which castles only in "
                     "Chess960) refused\n2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1\n"),
            std::string::npos)
      << out;
}

// xboard's variant fischerandom holds until a new without it: castling is read as O-O and as
// the king taking its rook, and sent as O-O-O.
TEST(Chess960, XboardVariantCastlesAsOO) {
  EngineProcess engine;
  engine.Send("xboard\nnew\nvariant fischerandom\nsetboard 2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1\nsd 3\ngo\n");
  std::string out = ReadThrough(engine, "\nmove ", "\n\n", 10000);
  EXPECT_NE(out.find("\nmove O-O-O\n"), std::string::npos) << out;
  engine.Send("new\nvariant fischerandom\nsetboard rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1\nforce\nO-O-O\nb8a8\nfen\n");
  out = engine.ReadUntil(" 2\n");
  EXPECT_NE(out.find("2kr3r/8/8/8/8/8/8/2KR3R w - - 2 2\n"), std::string::npos) << out;
  // a new without the variant plays normal chess again
  engine.Send("new\nforce\nsetboard rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1\nb1a1\nfen\n");
  out = engine.ReadUntil(" 1\n");
  EXPECT_NE(out.find("Illegal move: b1a1\nrk5r/8/8/8/8/8/8/RK5R w - - 0 1\n"), std::string::npos) << out;
}

TEST(Xboard, FeaturesForceGoPingAndResult) {
  EngineProcess engine;
  engine.Send("xboard\nprotover 2\n");
  EXPECT_EQ(engine.ReadUntil("done=1\n\n"),
            "\nTavin 5.8.5 QZ (16-July-2008)\n\n\n" + XboardFeatures);
  engine.Send("new\nforce\ne2e4\ne7e5\nping 7\n");
  EXPECT_EQ(engine.ReadUntil("pong 7\n"), "pong 7\n") << "no search while forced";
  engine.Send("st 0.3\ngo\n");
  std::string out = engine.ReadUntil("\n\n", 5000);
  out += ReadThrough(engine, "\nmove ", "\n\n", 5000);
  EXPECT_NE(out.find("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2\n\n"), std::string::npos) << out;
  EXPECT_NE(MoveAfter(out, "move"), "") << out;
  engine.Send("result 1-0\nforce\nd2d4\nfen\n");
  out = engine.ReadUntil(" 1\n");
  EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1"), std::string::npos) << out;
}

TEST(Xboard, SetboardGoMovesForTheSideToMove) {
  EngineProcess engine;
  engine.Send("xboard\nsetboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\nst 0.5\ngo\n");
  const std::string out = ReadThrough(engine, "\nmove ", "\n\n", 5000);
  EXPECT_EQ(MoveAfter(out, "move"), "a1a8") << out;
  EXPECT_NE(out.find("# {+Mate in 1}"), std::string::npos) << out;
}

TEST(Xboard, AThousandPliesInForceModeThenASearch) {
  EngineProcess engine;
  std::string game = "xboard\nforce\n";
  for (int i = 0; i < 250; i++) game += "g1f3\ng8f6\nf3g1\nf6g8\n";
  engine.Send(game + "e2e4\nrep\nst 0.2\ngo\n");
  const std::string out = ReadThrough(engine, "\nmove ", "\n\n", 10000);
  EXPECT_EQ(out.find("Incorrect move"), std::string::npos);
  EXPECT_NE(out.find("total = 1\n"), std::string::npos) << "a pawn move ends the repetitions";
  EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 501"), std::string::npos);
  EXPECT_NE(MoveAfter(out, "move"), "") << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  engine.Send("board\nquit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

TEST(Xboard, StopWordsDuringAThink) {
  EngineProcess engine;
  engine.Send("xboard\nst 100\ngo\n");
  engine.ReadUntil("\t", 5000);
  engine.Send("?\n");
  std::string out = ReadThrough(engine, "\nmove ", "\n\n", 5000);
  EXPECT_NE(MoveAfter(out, "move"), "") << out;

  // "new" during a think ends it without a move; the position is left as it was.
  engine.Send("go\n");
  engine.ReadUntil("\t", 5000);
  engine.Send("new\nping 1\n");
  out = engine.ReadUntil("pong 1\n", 5000);
  EXPECT_EQ(out.find("\nmove "), std::string::npos) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// The analysis follows the game: moves, take-backs and new positions restart it at once.
TEST(Xboard, AnalysisFollowsTheGameUntilExit) {
  EngineProcess engine;
  engine.Send("xboard\nanalyze\n");
  std::string out = engine.ReadUntil("\n  3 ", 5000);
  EXPECT_NE(out.find("\n" + StartFen + "\n\n"), std::string::npos) << out;
  engine.Send("e2e4\nisready\n");
  out = engine.ReadUntil("readyok\n", 5000);
  EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n\n"), std::string::npos) << out;
  engine.Send("e7e5\nundo\n.\nsetboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\n");
  out = engine.ReadUntil("Mate in 1}", 5000);
  EXPECT_NE(out.find("\n6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\n\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << "'.' is taken quietly: " << out;
  engine.Send("new\ne2e4\nexit\nfen\nping 3\n");
  out = engine.ReadUntil("pong 3\n", 5000);
  EXPECT_NE(out.find("\nrnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\npong 3\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("\nmove "), std::string::npos) << "no move of its own during the analysis: " << out;

  // The mating move is claimed, and the mated position gets one report, not one a depth.
  engine.Send("force\nsetboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\nanalyze\na1a8\n");
  out = engine.ReadUntil("\n  1   -100000 ", 5000);
  EXPECT_NE(out.find("1-0 {White mates}\n"), std::string::npos) << out;
  engine.Send("ping 4\n");
  out = engine.ReadUntil("pong 4\n", 5000);
  EXPECT_EQ(out.find("\n  2 "), std::string::npos) << out;
  engine.Send("exit\nquit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// Lines that only ask or set are answered during the analysis, which goes on without starting
// again; lines that start other work wait, in order, until it ends.
TEST(Xboard, AnalysisAnswersAtOnceAndKeepsOtherWorkForItsEnd) {
  EngineProcess engine;
  engine.Send("xboard\nsetboard r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9\nanalyze\n");
  std::string out = engine.ReadUntil("\n  3 ", 5000);
  engine.Send("ping 1\nfen\nst 0.3\nsd 20\nhard\neasy\npost\nbk\nisready\n");
  out = engine.ReadUntil("readyok\n", 5000);
  // (An iteration's report may come between two of the answers.)
  EXPECT_NE(out.find("pong 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nr1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9\n"), std::string::npos) << out;
  engine.Send("go\nperft 2\nping 2\n");
  out += engine.ReadUntil("pong 2\n", 5000);
  // The analysis meanwhile: half a second of it.
  out += engine.ReadUntil("no such text", 500);
  EXPECT_EQ(out.find("\n  1 "), std::string::npos) << "the analysis goes on: " << out;
  EXPECT_EQ(out.find("\n\nr1bq1rk1"), std::string::npos) << "no new position echo: " << out;
  EXPECT_EQ(out.find("move "), std::string::npos) << "go waits for the end of the analysis: " << out;
  EXPECT_EQ(out.find("Nodes"), std::string::npos) << "so does perft: " << out;
  engine.Send("exit\n");
  out = ReadThrough(engine, "\nmove ", "\n", 5000);
  out += engine.ReadUntil("Nodes", 5000);
  EXPECT_LT(out.find("\nmove "), out.find("Nodes")) << "in their order: " << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// xboard hears what it can read: "Illegal move: ", "Error (unknown command): ", mates as
// 100000 + N, and the result of a finished game.
TEST(Xboard, RepliesAFrontEndCanRead) {
  EngineProcess engine;
  engine.Send("xboard\nforce\ne2e5\ne4e5\nfrobnicate 3\notim 100\ndraw\nhint\nbk\nrejected usermove\n"
              "computer\nname Someone\ncores 2\nmemory 64\nnps 1000\nwhite\nblack\ncores 0\n"
              "option Ponder=maybe\noption Move Overhead=30\noption Bogus=1\nping 1\n");
  EXPECT_EQ(engine.ReadUntil("pong 1\n", 5000),
            "\nTavin 5.8.5 QZ (16-July-2008)\n\n\n" + XboardFeatures +
            "Illegal move: e2e5\nIllegal move: e4e5\nError (unknown command): frobnicate 3\n"
            // memory and cores set the Hash and Threads options, option NAME=VALUE any option.
            "main hash:  2656392 nodes = 60.80 MB\npawn hash:    19972 nodes = 3.20 MB\n"
            "Threads value 0 out of range: using 1\nPonder value maybe refused: true or false\n"
            "Error (unknown option): option Bogus=1\npong 1\n");
  // Mate in one for White: the report says 100001, the move line and then the claim follow.
  engine.Send("setboard 6k1/5ppp/8/8/8/8/5PPP/RR4K1 w - - 0 1\nst 0.5\ngo\n");
  std::string out = ReadThrough(engine, "\nmove ", "\n\n", 5000);
  EXPECT_TRUE(std::regex_search(out, std::regex("\n +[0-9]+ +100001 "))) << out;
  engine.Send("ping 2\n");
  out = engine.ReadUntil("pong 2\n", 5000);
  EXPECT_EQ(out, "1-0 {White mates}\npong 2\n");
  engine.Send("go\nsetboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo\nping 3\n");
  out = engine.ReadUntil("pong 3\n", 5000);
  EXPECT_EQ(out, "1-0 {White mates}\n1/2-1/2 {Stalemate}\npong 3\n") << "go with no legal move claims";
}

struct EndingCase {
  const char* name;
  const char* setup;  // lines after "xboard" and "force"
  const char* claim;
};

const EndingCase Endings[] = {
    {"repetition", "g1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\n", "1/2-1/2 {Draw by repetition}\n"},
    {"fifty_moves", "setboard 4k3/8/8/8/8/8/8/R3K3 w - - 99 80\na1a2\n", "1/2-1/2 {Draw by fifty move rule}\n"},
    {"insufficient_material", "setboard 4k3/8/8/8/8/8/3r4/4KB2 w - - 0 1\ne1d2\n", "1/2-1/2 {Insufficient material}\n"},
    {"opposite_bishops_are_not_a_draw", "setboard 4kb2/8/8/8/8/8/3r4/4KB2 w - - 0 1\ne1d2\n", ""},
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class GameEnd : public testing::TestWithParam<EndingCase> {};

TEST_P(GameEnd, IsClaimedInXboardMode) {
  const EndingCase& c = GetParam();
  EngineProcess engine;
  engine.Send(std::string("xboard\nforce\n") + c.setup + "ping 9\n");
  const std::string out = engine.ReadUntil("pong 9\n", 5000);
  EXPECT_EQ(out.substr(out.find("done=1\n\n") + 8), std::string(c.claim) + "pong 9\n");
}

INSTANTIATE_TEST_SUITE_P(Claims, GameEnd, testing::ValuesIn(Endings),
                         [](const testing::TestParamInfo<EndingCase>& test) { return std::string(test.param.name); });

TEST(Xboard, TheOpponentsMateIsClaimedAndNotAnswered) {
  EngineProcess engine;
  engine.Send("xboard\nsetboard 7k/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nst 5\na1a8\nping 5\n");
  const std::string out = engine.ReadUntil("pong 5\n", 5000);
  EXPECT_EQ(out.substr(out.find("done=1\n\n") + 8), "1-0 {White mates}\npong 5\n");
}

// Under "st" the time per move stays fixed whatever "time" says, until "level"; "sd" caps the
// depth until "new".
TEST(Xboard, FixedTimeAndDepthHoldAsTheProtocolMeansThem) {
  EngineProcess engine;
  engine.Send("xboard\nst 1\ntime 100\n");
  engine.Send("ping 1\n");
  engine.ReadUntil("pong 1\n", 5000);
  // Timed from the go line to the move: the last report may come long before the move in a
  // slow build, so its own time says little.
  const auto start = std::chrono::steady_clock::now();
  engine.Send("go\n");
  std::string out = ReadThrough(engine, "\nmove ", "\n\n", 5000);
  const auto thought =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_NE(out.find("\nmove "), std::string::npos) << out;
  EXPECT_GE(thought, 500) << "a whole second's thinking, not the clock's 1 s / 20: " << out;

  engine.Send("new\nsd 3\ntime 100000\ngo\n");
  out = ReadThrough(engine, "\nmove ", "\n\n", 10000);
  EXPECT_NE(out.find("\n  3 "), std::string::npos) << out;
  EXPECT_EQ(out.find("\n  4 "), std::string::npos) << "no deeper than sd: " << out;
  engine.Send("new\nlevel 0 1 0\nst 0.2\nlevel 40 5 0\ntime 400\ngo\n");
  out = ReadThrough(engine, "\nmove ", "\n\n", 10000);
  EXPECT_NE(out.find("\n  4 "), std::string::npos) << "new ends the depth limit: " << out;
}

// Lines that come during a think, an infinite search or a count are kept and carried out, in
// their order, when that work ends; the poll's own words still act at once.
TEST(PendingLines, PingDuringAThinkIsAnsweredAfterTheMove) {
  EngineProcess engine;
  engine.Send("xboard\nst 0.5\ngo\n");
  engine.ReadUntil("\t", 5000);
  engine.Send("ping 6\nfen\nping 7\n");
  const std::string out = engine.ReadUntil("pong 7\n", 5000);
  const size_t move = out.find("\nmove ");
  ASSERT_NE(move, std::string::npos) << out;
  // In their order, after the move, and the FEN is the position the move made.
  const size_t pong = out.find("pong 6\n"), fen = out.find(" b KQkq "), last = out.find("pong 7\n");
  EXPECT_NE(pong, std::string::npos) << out;
  EXPECT_GT(pong, move) << "answered after the move: " << out;
  EXPECT_TRUE(pong < fen && fen < last && last != std::string::npos) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

TEST(PendingLines, NewResultAndForceDuringAThinkAreCarriedOut) {
  EngineProcess engine;
  engine.Send("xboard\nst 100\nforce\ne2e4\ngo\n");
  engine.ReadUntil("\t", 5000);
  engine.Send("new\nfen\n");
  std::string out = engine.ReadUntil(" 0 1\n", 5000);
  EXPECT_EQ(out.find("\nmove "), std::string::npos) << out;
  EXPECT_NE(out.find(StartFen + "\n"), std::string::npos) << "the board is reset: " << out;

  // "result" ends the game: no move, and the board is set up for the next one.
  engine.Send("d2d4\n");
  engine.ReadUntil("\t", 5000);
  engine.Send("result 1-0 {White resigns}\nfen\n");
  out = engine.ReadUntil(" 0 1\n", 5000);
  EXPECT_EQ(out.find("\nmove "), std::string::npos) << out;
  EXPECT_NE(out.find(StartFen + "\n"), std::string::npos) << "the board is reset: " << out;

  engine.Send("e2e4\n");
  engine.ReadUntil("\t", 5000);
  engine.Send("force\ne7e5\nfen\n");
  out = engine.ReadUntil(" 0 2\n", 5000);
  EXPECT_EQ(out.find("\nmove "), std::string::npos) << "force stops the think without a move: " << out;
  EXPECT_NE(out.find("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2\n"), std::string::npos) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

TEST(PendingLines, PositionDuringGoInfiniteIsAppliedAfterStop) {
  EngineProcess engine;
  engine.Send("position startpos\ngo infinite\n");
  engine.ReadUntil("depth 3", 5000);
  engine.Send("position startpos moves d2d4\nisready\n");
  EXPECT_NE(engine.ReadUntil("readyok\n", 3000).find("readyok"), std::string::npos);
  engine.Send("stop\nfen\n");
  const std::string out = engine.ReadUntil("d3 0 1\n", 5000);
  EXPECT_NE(MoveAfter(out, "bestmove"), "") << out;
  EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1\n"), std::string::npos) << out;
}

TEST(PendingLines, LinesAfterPerftRunWhenTheCountEnds) {
  EngineProcess engine;
  engine.Send("perft 4\nfen\nlist\n");
  engine.CloseInput();
  EXPECT_EQ(engine.Wait(), 0);
  const std::string out = engine.ReadAll(1000);
  EXPECT_NE(out.find(" Nodes: 197281\n"), std::string::npos) << out;
  EXPECT_NE(out.find(StartFen + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" -- total 20 moves\n"), std::string::npos) << out;
}

TEST(PendingLines, QuitAndStopEndADeepPerftAtOnce) {
  // The waits are generous for slow builds on a busy machine; a count that is not stopped runs
  // for hours.
  EngineProcess engine;
  engine.Send("perft 9\n");
  engine.ReadUntil("\n", 2000);
  engine.Send("isready\nstop\n");
  std::string out = engine.ReadUntil("readyok\n", 10000);
  EXPECT_NE(out.find("readyok\n"), std::string::npos) << "stopped, then the kept line: " << out;
  EXPECT_EQ(out.find("Nodes"), std::string::npos) << out;
  // "exit" stops it as "stop" does, inside the first root move's count (a minute's work).
  engine.Send("perft 9\n");
  engine.ReadUntil("\n", 2000);
  engine.Send("fen\nexit\nping 3\n");
  out = engine.ReadUntil("pong 3\n", 10000);
  EXPECT_EQ(out, StartFen + "\npong 3\n") << "no root move finished; the kept line, then the next one";
  engine.Send("perft 9\n");
  engine.ReadUntil("\n", 2000);
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(10000), 0);

}

// The end of input lets finite work (perft, an EPD run) finish and print everything; then the
// engine quits, as printf 'perft 5\n' | tavin should.
TEST(PendingLines, FiniteWorkOutlivesTheEndOfInput) {
  EngineProcess perft;
  perft.Send("perft 5\n");
  perft.CloseInput();
  EXPECT_EQ(perft.Wait(60000), 0);
  EXPECT_NE(perft.ReadAll(1000).find("\n Nodes: 4865609\n"), std::string::npos) << "the whole count";

  EngineProcess epd;
  epd.Send(std::string("epdtest ") + TAVIN_TEST_DATA + "/../clients/wac_first5.epd 0.2 1\n");
  epd.CloseInput();
  EXPECT_EQ(epd.Wait(60000), 0);
  EXPECT_NE(epd.ReadAll(1000).find(" / 5\n"), std::string::npos) << "every position of the suite";
}

TEST(Console, AMoveAtThePromptIsAnswered) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "a terminal transcript of the build's own binary";
  EngineProcess engine({}, true);
  engine.ReadUntil("White(1): ");
  engine.Send("st 1\ne2e4\n");
  const std::string out = ReadThrough(engine, "\nmove ", "\n\n", 5000);
  EXPECT_NE(MoveAfter(out, "move"), "") << out;
  EXPECT_NE(out.find("\033["), std::string::npos) << "the move line is bright at a terminal";
  EXPECT_NE(engine.ReadUntil("White(2): ").find("White(2): "), std::string::npos);
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

// Several search threads: the option and its range, searches that stop at once on "stop" and
// on "quit", a count changed during a search, and the end of input while the helpers search.
TEST(Threads, UciOptionRangeSearchesAndStops) {
  EngineProcess engine;
  engine.Send("uci\nsetoption name Threads value 300\nsetoption name Threads value 0\n"
              "setoption name Threads value 4\nisready\n");
  std::string out = engine.ReadUntil("readyok\n");
  EXPECT_NE(out.find("info string Threads value 300 out of range: using 256\n"), std::string::npos) << out;
  EXPECT_NE(out.find("info string Threads value 0 out of range: using 1\n"), std::string::npos) << out;

  engine.Send("position startpos moves e2e4\ngo wtime 20000 btime 20000\n");
  out = ReadThrough(engine, "bestmove", "\n", 10000);
  EXPECT_NE(MoveAfter(out, "bestmove"), "") << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("info multipv 1 depth 5 score cp -?\\d+ nodes \\d+ "))) << out;

  engine.Send("setoption name MultiPV value 3\nucinewgame\nposition startpos\ngo depth 4\n");
  out = ReadThrough(engine, "bestmove", "\n", 10000);
  EXPECT_NE(out.find("info multipv 3 depth 4 "), std::string::npos) << out;
  engine.Send("setoption name MultiPV value 1\n");

  engine.Send("position startpos\ngo infinite\n");
  engine.ReadUntil("depth 6", 10000);
  // A new count during the search takes effect when it ends; it goes on meanwhile.
  engine.Send("setoption name Threads value 2\nisready\n");
  EXPECT_NE(engine.ReadUntil("readyok\n", 3000).find("readyok"), std::string::npos);
  engine.Send("stop\n");
  out = ReadThrough(engine, "bestmove", "\n", 1000);
  EXPECT_NE(MoveAfter(out, "bestmove"), "") << out;

  engine.Send("position startpos moves d2d4\ngo infinite\n");
  engine.ReadUntil("depth 5", 10000);
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(2000), 0);
}

TEST(Threads, EndOfInputDuringASearchEndsTheEngine) {
  EngineProcess engine({"-threads", "3"});
  engine.Send("uci\nposition startpos\ngo infinite\n");
  engine.ReadUntil("depth 5", 10000);
  engine.CloseInput();
  EXPECT_EQ(engine.Wait(2000), 0);
}

// The command-line option for xboard front ends: a think, an analysis and an EPD test run on
// three threads.
TEST(Threads, CommandLineOptionForXboardAnalysisAndEpd) {
  char path[] = "/tmp/tavin-threads-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";\n"
                         "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - bm Rxb2; id \"WAC.002\";\n";

  EngineProcess engine({"-threads", "3"});
  engine.Send("xboard\nst 1\ngo\n");
  std::string out = ReadThrough(engine, "\nmove ", "\n\n", 5000);
  EXPECT_NE(MoveAfter(out, "move"), "") << out;

  engine.Send("analyze\n");
  engine.ReadUntil("\n  5 ", 10000);
  engine.Send("exit\nping 7\n");
  out = engine.ReadUntil("pong 7\n", 2000);
  EXPECT_NE(out.find("pong 7"), std::string::npos) << out;

  engine.Send(std::string("epdtest ") + path + " 0.5 1\n");
  out = engine.ReadUntil(" / 2\n", 10000);
  EXPECT_TRUE(std::regex_search(out, std::regex("\nScore: [0-2] / 2\n"))) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
  std::remove(path);
}

}  // namespace
