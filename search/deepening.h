// Iterative deepening over aspiration windows: the one loop that every driver (the think, the
// analysis, the EPD runner, the fixed-depth searches of the bench and the tools) and every helper
// thread runs. A plan says what differs between them; the limits of the running search (Limits:
// time, depth, nodes, mate, pondering, the root moves) say when it ends.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/state.h"

// One completed iteration, as the driver's report sees it.
struct IterationInfo {
  const Board& root;
  int32_t depth;
  int32_t score;
  // Inside the window (""), or above ("!") or below ("?") it: then the same depth is searched
  // again with the full window, and the iteration has completed only depth - 1. With several
  // lines always inside: their root widens its own window.
  const char* mark;
  bool inWindow;
};

struct DeepeningResult {
  MoveCode move;    // the first move of the main line (BestPv) after the last completed iteration
  int32_t score;    // the score of the last iteration that ended inside its window (0: none did)
  bool completed;   // at least one iteration completed
  // The iteration that left the main line, and its score: a lower bound when it failed high.
  int32_t lineDepth;
  int32_t lineScore;
  bool lineBound;
  // That main line as the reports show it when its iteration ends (WholeLine, shell/report.h).
  PvLine shownLine;
};

struct DeepeningPlan {
  int32_t mode = ModeFixedDepth;  // what the poll does meanwhile (SearchMode)
  int32_t lastDepth = LastDepth;  // the deepest iteration
  bool echo = false;              // the position is printed before the search begins
  int32_t lines = 0;              // root lines searched (0: as many as the MultiPV option says)
  // After each completed iteration, on the main thread: what the driver prints. True ends the
  // deepening.
  bool (*afterIteration)(const IterationInfo& info, void* context) = nullptr;
  // Once the deepening has ended, while the helper threads still search: what the driver does
  // with the result (waits for its answer, prints and plays the move).
  void (*finish)(const Board& root, const DeepeningResult& result, void* context) = nullptr;
  void* context = nullptr;
};

// A driver's search of the position: starts the run (its mode, no stop request, counters at 0,
// the start time, cleared killers and history, no main line yet), echoes the position when the
// plan says so, wakes the helper threads, deepens, finishes, and stops the helpers.
DeepeningResult RunSearch(const Board& position, const DeepeningPlan& plan);

// The loop itself, on any thread: iterations 1 to the plan's last depth, each searched depthOffset
// plies deeper (a helper's stagger), until a stop, a mate within Limits.mateMoves, the soft time
// limit after an iteration inside its window (not while pondering), or the driver's word. Only
// the main thread keeps the main line (BestPv), reports and looks at the limits.
DeepeningResult Deepen(const Board& position, const DeepeningPlan& plan, int depthOffset);

struct SearchResult {
  int32_t score;
  PvLine line;
  uint64_t nodes;
  uint64_t qnodes;
};

// The fixed-depth driver for tools, tests and the bench: iterative deepening to the given depth
// (1 to LastDepth) with no time limit and no input; killers and history are cleared first, the
// hash table is not. Limits.nodes, when set, ends it too.
SearchResult SearchFixedDepth(const Board& board, int depth);
