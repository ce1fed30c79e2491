// Perft divide compared with Stockfish's "go perft" on positions of our own making: random
// playouts from several starts, promotions, en-passant pins and castling through attacks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "tests/build_paths.h"

namespace {

using Divide = std::map<std::string, uint64_t>;

struct OracleCase {
  std::string fen;
  int depth;
};

std::string FindStockfish() {
#ifdef _WIN32
  return "";  // the Linux Stockfish cannot be started from a Windows build under Wine
#endif
  for (const char* path : {"/usr/games/stockfish", "/usr/bin/stockfish", "/usr/local/bin/stockfish"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

Board OracleBoard;

Divide OurDivide(const std::string& fen, int depth, bool chess960) {
  ReadFen(OracleBoard, fen.c_str(), nullptr, chess960);
  MoveList list;
  GenerateAll(list, OracleBoard);
  Divide divide;
  for (int i = 0; i < list.count; ++i) {
    char text[MoveTextSize];
    MakeMove(OracleBoard, list.entries[i].move);
    divide[MoveToText(list.entries[i].move, text)] = Perft(OracleBoard, depth - 1);
    UnmakeMove(OracleBoard);
  }
  return divide;
}

// One Stockfish process answers every case: its divide lines ("e2e4: 20") up to "Nodes searched".
std::vector<Divide> StockfishDivides(const std::string& stockfish,
                                     const std::vector<OracleCase>& cases, bool chess960) {
  char script[] = "/tmp/tavin_oracle_XXXXXX";
  const int fd = mkstemp(script);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream out(script);
    if (chess960) out << "setoption name UCI_Chess960 value true\n";
    for (const OracleCase& c : cases) out << "position fen " << c.fen << "\ngo perft " << c.depth << "\n";
    out << "quit\n";
  }
  const std::string command = stockfish + " < " + script;
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<Divide> divides(1);
  char line[512];
  while (pipe && fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    if (text.rfind("Nodes searched", 0) == 0) {
      divides.emplace_back();
      continue;
    }
    const size_t colon = text.find(": ");
    if (colon >= 4 && colon <= 5 && text.find(' ') == colon + 1)
      divides.back()[text.substr(0, colon)] = std::strtoull(text.c_str() + colon + 2, nullptr, 10);
  }
  if (pipe) pclose(pipe);
  std::remove(script);
  divides.pop_back();
  return divides;
}

// Positions reached by seeded random games, so the run is the same every time.
std::vector<OracleCase> RandomPlayouts(const std::vector<std::string>& starts, bool chess960, int games) {
  std::mt19937 random(20240601);
  std::vector<OracleCase> cases;
  for (const std::string& start : starts) {
    for (int game = 0; game < games; ++game) {
      ReadFen(OracleBoard, start.c_str(), nullptr, chess960);
      const int plies = 2 + int(random() % 60);
      for (int ply = 0; ply < plies; ++ply) {
        MoveList list;
        GenerateAll(list, OracleBoard);
        if (list.count == 0) break;
        MakeMove(OracleBoard, list.entries[random() % list.count].move);
      }
      cases.push_back({WriteFen(OracleBoard), game % 4 == 0 ? 4 : 3});
    }
  }
  return cases;
}

void ExpectDividesAgree(const std::string& stockfish, const std::vector<OracleCase>& cases, bool chess960) {
  const std::vector<Divide> expected = StockfishDivides(stockfish, cases, chess960);
  ASSERT_EQ(expected.size(), cases.size()) << "stockfish answered too few positions";
  size_t rootMoves = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(OurDivide(cases[i].fen, cases[i].depth, chess960), expected[i])
        << cases[i].fen << " depth " << cases[i].depth;
    rootMoves += expected[i].size();
  }
  EXPECT_GT(rootMoves, 10 * cases.size()) << "stockfish's divide lines were not read";
}

TEST(StockfishOracle, DivideAgreesMoveByMove) {
  const std::string stockfish = FindStockfish();
  if (stockfish.empty()) GTEST_SKIP() << "stockfish is not installed";

  std::vector<OracleCase> cases = {
      // en passant that would open the king's rank, and its mirror for black
      {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", 3},
      {"4K3/8/8/8/kPp4R/8/8/8 b - b3 0 1", 3},
      // en passant against a check by the double-stepped pawn, and against a discovered one
      {"8/8/8/3pP3/4K3/8/8/7k w - d6 0 1", 3},
      {"4b3/8/8/1K1pP3/8/8/8/4k3 w - d6 0 1", 3},
      // a capturing pawn pinned on a diagonal; a captured pawn that blocks one (set-up only)
      {"7k/8/8/2bpP3/8/8/7K/8 w - d6 0 2", 3},
      {"8/5bk1/8/2Pp4/8/1K6/8/8 w - d6 0 1", 3},
      {"8/8/1k6/8/2pP4/8/5BK1/8 b - d3 0 1", 3},
      // castling through, into and next to attacks
      {"r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/8/8/8/8/n7/8/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/8/8/8/8/8/6p1/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/1P6/8/8/8/8/8/R3K2R b KQkq - 0 1", 3},
      // promotions with and without captures, by both colours
      {"r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1", 3},
      {"1n2k1n1/P6P/8/8/8/8/p6p/1N2K1N1 b - - 0 1", 3},
      // an en-passant square without the pawn that would have passed over it
      {"4k3/8/8/8/8/8/4P3/4K3 w - e3 0 1", 4},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", 3},
      // double check
      {"4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1", 3},
  };
  const std::vector<std::string> starts = {
      InitialFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
  };
  for (const OracleCase& c : RandomPlayouts(starts, false, 8)) cases.push_back(c);
  ExpectDividesAgree(stockfish, cases, false);
}

// Random Chess960 games from every position of the Chess960 suite, its counts checked again at
// the root of each: many more shapes of castling than the suite holds.
TEST(StockfishOracle, Chess960DivideAgreesMoveByMove) {
  const std::string stockfish = FindStockfish();
  if (stockfish.empty()) GTEST_SKIP() << "stockfish is not installed";
  std::vector<std::string> starts;
  std::ifstream file(std::string(TAVIN_TEST_DATA) + "/chess960.epd");
  for (std::string line; std::getline(file, line);)
    if (line.find(';') != std::string::npos) starts.push_back(line.substr(0, line.find(';')));
  ASSERT_GT(starts.size(), 80u);
  ExpectDividesAgree(stockfish, RandomPlayouts(starts, true, 3), true);
}

}  // namespace
