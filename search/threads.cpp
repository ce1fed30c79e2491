// Helper threads of the parallel search: made when the thread count is set, asleep between
// searches, woken by each driver's search run to search its root position until the run ends.
#include "search/threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "eval/pawns.h"
#include "search/deepening.h"
#include "search/ordering.h"
#include "search/state.h"
#include "shell/console.h"

int32_t ThreadCount = 1;

namespace {

struct Helper {
  std::thread thread;
  // The helper's node count as of its last publication.
  std::atomic<uint64_t> nodes{0};
  std::atomic<uint64_t> tbHits{0};
};

// The pool, changed by the main thread only and only between searches. The mutex guards the
// run number, the busy count, the exit flag and the root position.
std::unique_ptr<Helper[]> Helpers;
int32_t HelperCount = 0;
std::mutex PoolMutex;
std::condition_variable WakeHelpers;
std::condition_variable HelpersIdle;
uint64_t RunNumber = 0;
uint64_t PawnClearNumber = 0;
int32_t BusyHelpers = 0;
bool ExitHelpers = false;
Board RootPosition;
bool AtExitRegistered = false;

// Main-thread state of the option.
bool SearchRunning = false;
int32_t PendingThreadCount = 0;

// The helper runs the drivers' iterative deepening to the last depth; odd helpers search one ply
// deeper than the even ones so that the threads do not walk the same tree in step.
void HelperSearch(const Board& position) {
  NodeCount = 0;
  QNodeCount = 0;
  TbHitCount = 0;
  ClearHistory();
  Deepen(position, DeepeningPlan{}, ThreadIndex & 1);
  PublishNodes();
}

void HelperMain(int32_t index, int32_t pawnCount) {
  ThreadIndex = index;
  AllocPawnTable(pawnCount);
  uint64_t seen = 0;
  // A new helper's table is empty already.
  uint64_t pawnsCleared = 0;
  {
    std::lock_guard<std::mutex> lock(PoolMutex);
    pawnsCleared = PawnClearNumber;
  }
  Board position;
  for (;;) {
    uint64_t clears = 0;
    {
      std::unique_lock<std::mutex> lock(PoolMutex);
      WakeHelpers.wait(lock, [&] { return ExitHelpers || RunNumber != seen; });
      if (ExitHelpers) break;
      seen = RunNumber;
      position = RootPosition;
      clears = PawnClearNumber;
    }
    if (pawnsCleared != clears) {
      ClearPawnTable();
      pawnsCleared = clears;
    }
    HelperSearch(position);
    std::lock_guard<std::mutex> lock(PoolMutex);
    if (--BusyHelpers == 0) HelpersIdle.notify_all();
  }
  FreePawnTable();
}

// Ends every helper; a helper still searching (a "quit" during a search) is stopped first.
void EndHelpers() {
  if (HelperCount == 0) return;
  {
    std::lock_guard<std::mutex> lock(PoolMutex);
    if (BusyHelpers > 0) StopRequest = StopAbort;
    ExitHelpers = true;
  }
  WakeHelpers.notify_all();
  for (int32_t i = 0; i < HelperCount; i++) Helpers[i].thread.join();
  Helpers.reset();
  HelperCount = 0;
  ExitHelpers = false;
}

}  // namespace

void SetThreadCount(int32_t count) {
  count = std::clamp(count, 1, MaxThreads);
  EndHelpers();
  ThreadCount = count;
  if (count == 1) return;
  if (!AtExitRegistered) {
    // Helpers are joined before the program's objects are destroyed, whatever way it exits.
    atexit(EndHelpers);
    AtExitRegistered = true;
  }
  Helpers = std::make_unique<Helper[]>(size_t(count - 1));
  HelperCount = count - 1;
  {
    std::lock_guard<std::mutex> lock(PoolMutex);
    RunNumber = 0;
    BusyHelpers = 0;
  }
  for (int32_t i = 0; i < HelperCount; i++) {
    try {
      Helpers[i].thread = std::thread(HelperMain, i + 1, PawnEntryCount);
    } catch (const std::system_error&) {
      // The system gives no more threads (a process limit, the address space): the search runs
      // on those it gave.
      EmitF("%sonly %d of %d threads could be started\n", UciMode ? "info string " : "", int(i + 1),
            int(count));
      HelperCount = i;
      ThreadCount = i + 1;
      break;
    }
  }
}

void SetThreadsOption(int32_t requested) {
  const int32_t count = std::clamp(requested, 1, MaxThreads);
  if (count != requested) {
    EmitF("%sThreads value %d out of range: using %d\n", UciMode ? "info string " : "", int(requested),
          int(count));
  }
  if (SearchRunning) PendingThreadCount = count;
  else SetThreadCount(count);
}

void ResizeHelperPawnTables() {
  if (HelperCount > 0) SetThreadCount(ThreadCount);
}

void ClearHelperPawnTables() {
  std::lock_guard<std::mutex> lock(PoolMutex);
  PawnClearNumber++;
}

uint64_t SearchNodes() {
  uint64_t total = NodeCount + QNodeCount;
  for (int32_t i = 0; i < HelperCount; i++) total += Helpers[i].nodes.load(std::memory_order_relaxed);
  return total;
}

uint64_t SearchTbHits() {
  uint64_t total = TbHitCount;
  for (int32_t i = 0; i < HelperCount; i++) total += Helpers[i].tbHits.load(std::memory_order_relaxed);
  return total;
}

void PublishNodes() {
  Helper& helper = Helpers[ThreadIndex - 1];
  helper.nodes.store(NodeCount + QNodeCount, std::memory_order_relaxed);
  helper.tbHits.store(TbHitCount, std::memory_order_relaxed);
}

ParallelRun::ParallelRun(const Board& position) {
  SearchRunning = true;
  if (HelperCount == 0) return;
  {
    std::lock_guard<std::mutex> lock(PoolMutex);
    RootPosition = position;
    for (int32_t i = 0; i < HelperCount; i++) {
      Helpers[i].nodes.store(0, std::memory_order_relaxed);
      Helpers[i].tbHits.store(0, std::memory_order_relaxed);
    }
    BusyHelpers = HelperCount;
    RunNumber++;
  }
  WakeHelpers.notify_all();
}

ParallelRun::~ParallelRun() {
  if (HelperCount > 0) {
    // The helpers unwind on any stop request; the driver's own request is given back after.
    const int32_t kept = StopRequest;
    if (kept == StopNone) StopRequest = StopMoveNow;
    {
      std::unique_lock<std::mutex> lock(PoolMutex);
      HelpersIdle.wait(lock, [] { return BusyHelpers == 0; });
    }
    StopRequest = kept;
  }
  SearchRunning = false;
  if (PendingThreadCount != 0) {
    SetThreadCount(PendingThreadCount);
    PendingThreadCount = 0;
  }
}
