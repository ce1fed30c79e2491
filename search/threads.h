// The parallel search: helper threads that search the driver's root position at the same time as
// the main thread, sharing only the transposition table.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/deepening.h"

constexpr int32_t MaxThreads = 256;

// Search threads, the main thread included (1 to MaxThreads).
extern int32_t ThreadCount;

// Makes or ends helper threads so that count threads search; the pawn tables of new helpers get
// this thread's size. When the system refuses a thread, the count is what it gave, with a line
// that says so. Never called while a search runs.
void SetThreadCount(int32_t count);

// The Threads option: clamps the value to 1..MaxThreads with a one-line message, and applies it at
// once, or when the running search ends when one runs.
void SetThreadsOption(int32_t requested);

// The helpers' pawn tables follow a resize of the main thread's.
void ResizeHelperPawnTables();
// The helpers empty their pawn tables before their next search, as the main thread's was.
void ClearHelperPawnTables();

// Nodes of the running (or last) search over all threads.
uint64_t SearchNodes();

// Tablebase hits of the running (or last) search over all threads, as of the helpers' last
// publication.
uint64_t SearchTbHits();

// A helper thread's count of nodes and tablebase hits, made visible to SearchNodes and
// SearchTbHits; called at the poll interval.
void PublishNodes();

// While a driver's search run lives, the helpers search its root position, to the plan's last
// depth; at its end they are stopped and waited for. With one thread it does nothing.
struct ParallelRun {
  ParallelRun(const Board& position, const DeepeningPlan& plan);
  ~ParallelRun();
  ParallelRun(const ParallelRun&) = delete;
  ParallelRun& operator=(const ParallelRun&) = delete;
};

// The depth a helper thread searches after it completed depth - 1: the first from depth on that
// its pattern does not skip; the last depth is never skipped.
int32_t HelperDepth(int32_t depth, int32_t lastDepth);

// A helper completed the last depth, or found the mate that the search looks for.
void HelperReachedTheEnd();
// The main thread's poll: once a helper of the running search has reached its end, a search of
// one line stops there, as after its own last iteration; the line played is then one of the
// last depth.
void StopAtHelpersEnd();
// The running search was stopped so: once the helpers are idle, the driver may take the stop
// back.
bool StoppedAtHelpersEnd();

// A thread completed an iteration of the running search inside its window.
void IterationCompleted(int32_t depth);
// Whether a helper has completed an iteration deeper than the main thread's last: past the soft
// time limit the team's result is then as good as the one the main thread would answer with.
bool HelpersAreDeeper();

// Stops the helpers of the running search and waits until they are idle; the driver's own stop
// request is given back after. Before the driver takes back a stop that the helpers may have
// seen half-way, so that none of them takes an iteration the stop cut short for a completed one.
void StopHelpers();

// One thread's last completed iteration, as the vote at the end of a search weighs it.
struct ThreadLine {
  int32_t depth;  // 0: the thread completed none
  int32_t score;
  const PvLine* line;
};

// The index of the line played among count threads' lines (the main thread's first): the
// shortest mate when one is found, else the line whose first move has the most votes (each line
// votes for its first move with its depth times its score above the lowest one, plus a floor),
// the deepest of those. The main thread's line stays unless another's move has more votes or is
// the same move searched deeper. -1 when no thread completed an iteration with a line.
int32_t VoteBestLine(const ThreadLine* lines, int32_t count);

// After a search: stops the helpers and waits for them, and when the vote prefers a helper's
// line to the main thread's, makes it the result (its move, depth, score and main line in
// BestPv) and gives true. With several lines the main thread's stay.
bool TakeBestThreadLine(DeepeningResult& result);
