// The parallel search: helper threads that search the driver's root position at the same time as
// the main thread, sharing only the transposition table.
#pragma once

#include <cstdint>

#include "board/board.h"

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

// While a driver's search run lives, the helpers search its root position; at its end they are
// stopped and waited for. With one thread it does nothing.
struct ParallelRun {
  explicit ParallelRun(const Board& position);
  ~ParallelRun();
  ParallelRun(const ParallelRun&) = delete;
  ParallelRun& operator=(const ParallelRun&) = delete;
};
