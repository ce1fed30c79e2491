// The bench positions and the bench run of the command line.
#include "tools/bench.h"

#include <chrono>

#include "board/move.h"
#include "search/deepening.h"
#include "search/search.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/console.h"

// Searches a fixed list of positions one after another and prints a line for each, then the totals
// of time, nodes and speed. Each entry pairs a FEN with a depth of its own, which holds unless the
// caller gives one for the whole run. The hash tables are cleared before each search, and the node
// counts are summed into the value returned. An entry added or removed here has to go with a
// change of BenchPositionCount: too many do not compile, and too few leave zeroed entries at the
// end that the loop would still read.
const BenchPosition BenchPositions[BenchPositionCount] = {
    // openings
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 7},
    {"rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", 7},
    {"rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3", 7},
    {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 7},
    {"rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4", 7},
    {"rnbqkb1r/pp2pppp/3p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq - 2 5", 7},
    {"r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R w KQkq - 0 7", 7},
    {"r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9", 6},
    {"r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PNBPN2/PB3PPP/R2Q1RK1 w - - 0 10", 6},
    // middlegames
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6},
    {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1", 7},
    {"3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1", 7},
    {"2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1", 6},
    {"rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1", 6},
    {"r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1", 6},
    {"1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - - 0 1", 6},
    {"2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w - - 0 1", 6},
    {"3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - - 0 1", 6},
    {"2r1nrk1/p2q1ppp/bp1p4/n1pPp3/P1P1P3/2PBB1N1/4QPPP/R4RK1 w - - 0 1", 6},
    {"r1bq1r2/pp4k1/4p2p/3pPp1Q/3N1R1P/2PB4/6P1/6K1 w - - 0 1", 7},
    // endgames
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10},
    {"4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - - 0 1", 9},
    {"2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1", 9},
    {"8/8/1p6/1P6/8/k7/8/K7 w - - 0 1", 16},
    {"8/8/8/8/4k3/8/4P3/4K3 w - - 0 1", 16},
    {"8/3b2kp/4p1p1/pr1n4/N1N4P/1P4P1/1K3P2/3R4 w - - 0 1", 8},
    {"6k1/5ppp/8/8/8/8/1r3PPP/3R2K1 w - - 0 1", 10},
    {"8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 0 1", 10},
    {"8/5pk1/6p1/1R5p/r6P/6P1/5PK1/8 w - - 0 1", 10},
};

uint64_t RunBench(int depth) {
  uint64_t total = 0;
  int64_t elapsedMs = 0;
  for (int i = 0; i < BenchPositionCount; i++) {
    const BenchPosition& position = BenchPositions[i];
    Board board;
    ReadFen(board, position.fen);
    // Entries left by the position before would change this search's node count, and the total
    // would then depend on the order of the table. The clearing comes before the clock starts, so
    // its cost is not in the speed.
    ClearHashTables();
    // Zero or a negative depth means the table's own: RunBench(0) searches the first position to
    // 8, RunBench(5) searches every one to 5.
    const int searchDepth = depth > 0 ? depth : position.depth;
    const auto start = std::chrono::steady_clock::now();
    const SearchResult result = SearchFixedDepth(board, searchDepth);
    // Each search is cut to whole milliseconds before it is added: 1.9 ms and 2.8 ms count as 3,
    // and a search under 1 ms adds nothing.
    elapsedMs += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Every thread's nodes; with one thread they are the search's own, and the total its signature.
    const uint64_t nodes = SearchNodes();
    total += nodes;
    char move[MoveTextSize];
    // Without a main line the code 0 is converted only to fill the buffer; the line below then
    // prints "(none)" instead.
    MoveToText(result.line.count > 0 ? result.line.moves[0] : 0, move);
    EmitF("position %d/%d depth %d: bestmove %s score %d nodes %llu\n", i + 1, BenchPositionCount,
          searchDepth, result.line.count > 0 ? move : "(none)", int(result.score),
          (unsigned long long)nodes);
  }
  // Multiplying first keeps the fraction that dividing first would lose: 2500 nodes in 2000 ms
  // give 1250. A run that measured 0 ms counts as 1 ms, which avoids a division by zero.
  const uint64_t perSecond = total * 1000 / uint64_t(elapsedMs > 0 ? elapsedMs : 1);
  EmitF("\nTotal time (ms): %lld\n", (long long)elapsedMs);
  EmitF("Nodes searched: %llu\n", (unsigned long long)total);
  EmitF("Nodes/second: %llu\n", (unsigned long long)perSecond);
  // The last line in the form that distributed testing frameworks read.
  EmitF("%llu nodes %llu nps\n", (unsigned long long)total, (unsigned long long)perSecond);
  return total;
}
