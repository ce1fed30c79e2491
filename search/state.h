// The search state shared by the drivers, the searches, the input poll and the reports.
//
// Every search thread has its own board, per-ply lists, killers, history and node counts: they
// are thread-local globals, so the search code names them as the one-thread engine did and pays
// nothing for the others (a thread-local of the program is one segment-relative address). The
// main thread's copies are the ones the drivers, the reports and the tests see. What the threads
// share (the stop request, MultiPV, the transposition table and its age) is atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/movegen.h"

// ModeFixedDepth is for tools, tests and benchmarks: the poll neither reads input nor applies a
// time limit in it.
enum SearchModeValue : int32_t { ModeFixedDepth = 0, ModeAnalyze = 1, ModeThink = 2, ModeEpdTest = 3 };
enum StopValue : int32_t { StopNone = 0, StopAbort = 1, StopMoveNow = 2 };

constexpr int32_t MateScore = 32767;
constexpr int32_t MateThreshold = 32717;
constexpr int32_t InfScore = 50000;
// A tablebase win found at ply p scores TbWinScore - p (a loss the negative): beyond every
// evaluation, below every mate, and never reported as a mate. The transposition table stores
// every score past TbWinThreshold relative to its node, as it stores mates.
constexpr int32_t TbWinScore = 31000;
constexpr int32_t TbWinThreshold = TbWinScore - MaxPly;
// The deepest iteration of any search (the root is ply 0 of MaxPly).
constexpr int32_t LastDepth = MaxPly - 1;

// A principal variation: a node at ply p leaves its line in PvTable[p].
constexpr int PvCapacity = 66;
struct PvLine {
  MoveCode moves[PvCapacity];
  int32_t count;
};

// One record per root move searched in the current iteration: with one line in the order they
// were tried, with several the best lines first (SearchRoot says how).
constexpr int MultiPvCapacity = 128;
struct MultiPvEntry {
  PvLine line;
  int32_t score;
  uint8_t reported;
};

extern int32_t SearchMode;
// Set by the main thread (the poll, the drivers); every search thread unwinds when it is set.
extern std::atomic<int32_t> StopRequest;
extern int32_t SearchStartTicks;
// This thread's nodes; SearchNodes (search/threads.h) adds those of the helper threads.
extern constinit thread_local uint64_t NodeCount;
extern constinit thread_local uint64_t QNodeCount;
// This thread's tablebase probes that found their position; SearchTbHits adds the helpers'.
extern constinit thread_local uint64_t TbHitCount;
extern PvLine BestPv;
extern constinit thread_local PvLine PvTable[PvCapacity];
extern constinit thread_local MultiPvEntry MultiPvTable[MultiPvCapacity];
extern std::atomic<int32_t> MultiPV;
// Pondering: the UCI "Ponder" option (the answer names the reply it expects, for the front end to
// ponder on), or xboard's "hard" (the engine ponders on that reply itself after its move).
extern int PonderOption;
// The reply that the last think expects to the move it played (0: none known, or pondering off).
extern MoveCode ExpectedReplyMove;

constexpr int32_t NoTimeLimitMs = INT32_MAX;

// What ends a search besides "stop". The shell sets them for the search it starts (the budget
// from its clock), and a think puts them back to none when it ends; tools give a fixed-depth
// search a node budget here, so that a position whose capture tree explodes cannot run for ever.
// The time limits hold in a think (the soft one between iterations, the hard one in the poll)
// and, the hard one only, in an EPD run.
struct SearchLimitSet {
  int32_t softMs = NoTimeLimitMs;  // a think answers after an iteration that ends past it
  int32_t hardMs = NoTimeLimitMs;  // the poll stops the search there
  int32_t depth = LastDepth;    // the last iteration to complete
  int32_t mateMoves = 0;        // answer once a mate in at most this many moves is found (0: no)
  uint64_t nodes = UINT64_MAX;  // answer once this many nodes are searched
  int32_t nodesReached = 0;     // set by the poll when it stopped the search at the node budget
  int32_t infinite = 0;         // the answer waits for "stop"
  int32_t pondering = 0;        // as infinite, and no time limit, until the ponderhit
  MoveCode ponderMove = 0;      // xboard: the opponent's move the pondering expects
  // The time budget counts from this many milliseconds after the search start: below 0 for a go
  // line that arrived before its search began, above 0 from a ponderhit.
  int32_t budgetStartMs = 0;
  int32_t rootMoveCount = 0;    // "searchmoves": the root tries only these (0: every move)
  MoveCode rootMoves[MaxMoves];
};
extern SearchLimitSet Limits;
// The milliseconds of the time budget spent so far: since the search start, less budgetStartMs.
int32_t BudgetSpentMs();

// Killer move per ply and history counter per piece code and destination.
extern constinit thread_local MoveCode KillerMoves[MaxPly];
extern constinit thread_local int32_t HistoryTable[14][64];

// The board this thread's search runs on.
extern constinit thread_local Board SearchBoard;

// 0 for the main search thread, 1 and up for the helpers.
extern constinit thread_local int32_t ThreadIndex;

// Called by the searches every 1024 nodes: applies the hard time limit and obeys the few
// commands that must act during a search.
void PollInput();
