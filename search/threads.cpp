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

// A helper's record, on cache lines of its own: its counters are written as it searches, and no
// other thread's writes may pull them away from its core.
struct alignas(64) Helper {
  std::thread thread;
  // The helper's node count as of its last publication.
  std::atomic<uint64_t> nodes{0};
  std::atomic<uint64_t> tbHits{0};
  // Its deepening of the last run and that run's main line: read by the main thread once the
  // helper is idle.
  DeepeningResult result{};
  PvLine line{};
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
DeepeningPlan HelperPlan;
bool AtExitRegistered = false;

// Whether a helper of the running search has reached its end.
std::atomic<bool> HelperEnded{false};
// Main thread: a helper's end may stop the running search (it shows one line, the one the vote
// chooses), and the poll stopped it there.
bool EndsAtHelpers = false;
bool StoppedAtEnd = false;

// The deepest iteration that a helper of the running search completed inside its window, on a
// line of its own (written once an iteration), and the main thread's last one.
alignas(64) std::atomic<int32_t> HelperDepthDone{0};
alignas(64) int32_t MainDepthDone = 0;

// Main-thread state of the option.
bool SearchRunning = false;
int32_t PendingThreadCount = 0;

// The helper deepens on its own, from its own first depth, and leaves its last completed line.
void HelperSearch(const Board& position, const DeepeningPlan& plan) {
  NodeCount = 0;
  QNodeCount = 0;
  TbHitCount = 0;
  ClearHistory();
  Helper& helper = Helpers[ThreadIndex - 1];
  helper.line.count = 0;
  helper.result = Deepen(position, plan, helper.line);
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
  DeepeningPlan plan;
  for (;;) {
    uint64_t clears = 0;
    {
      std::unique_lock<std::mutex> lock(PoolMutex);
      WakeHelpers.wait(lock, [&] { return ExitHelpers || RunNumber != seen; });
      if (ExitHelpers) break;
      seen = RunNumber;
      position = RootPosition;
      plan = HelperPlan;
      clears = PawnClearNumber;
    }
    if (pawnsCleared != clears) {
      ClearPawnTable();
      pawnsCleared = clears;
    }
    HelperSearch(position, plan);
    std::lock_guard<std::mutex> lock(PoolMutex);
    if (--BusyHelpers == 0) HelpersIdle.notify_all();
  }
  FreePawnTable();
}

}  // namespace

void StopHelpers() {
  if (HelperCount == 0) return;
  const int32_t kept = StopRequest;
  if (kept == StopNone) StopRequest = StopMoveNow;
  {
    std::unique_lock<std::mutex> lock(PoolMutex);
    HelpersIdle.wait(lock, [] { return BusyHelpers == 0; });
  }
  StopRequest = kept;
}

namespace {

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

ParallelRun::ParallelRun(const Board& position, const DeepeningPlan& plan) {
  SearchRunning = true;
  if (HelperCount == 0) return;
  HelperEnded.store(false, std::memory_order_relaxed);
  HelperDepthDone.store(0, std::memory_order_relaxed);
  MainDepthDone = 0;
  EndsAtHelpers = plan.lines <= 1 && MultiPV <= 1;
  StoppedAtEnd = false;
  {
    std::lock_guard<std::mutex> lock(PoolMutex);
    RootPosition = position;
    HelperPlan = DeepeningPlan{};
    HelperPlan.lastDepth = plan.lastDepth;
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
  StopHelpers();
  SearchRunning = false;
  if (PendingThreadCount != 0) {
    SetThreadCount(PendingThreadCount);
    PendingThreadCount = 0;
  }
}

namespace {

// Each helper skips the depths of its own pattern: blocks of a size (1 to 4 plies) skipped in
// turn with blocks searched, each helper of a size at its own phase, so that at any time the
// threads spread over several depths and none walks the tree in step with the main thread.
// Measured against helpers that skip a depth which enough threads search already, or that all
// search every depth (odd ones one ply deeper), these reach a fixed depth soonest.
constexpr int32_t PatternCount = 20;
constexpr int32_t SkipSize[PatternCount] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int32_t SkipPhase[PatternCount] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

bool SkippedDepth(int32_t depth) {
  const int32_t i = (ThreadIndex - 1) % PatternCount;
  return (depth + SkipPhase[i]) / SkipSize[i] % 2 != 0;
}

}  // namespace

int32_t HelperDepth(int32_t depth, int32_t lastDepth) {
  while (depth < lastDepth && SkippedDepth(depth)) depth++;
  return depth;
}

void HelperReachedTheEnd() { HelperEnded.store(true, std::memory_order_relaxed); }
void StopAtHelpersEnd() {
  if (HelperCount == 0 || !EndsAtHelpers || !HelperEnded.load(std::memory_order_relaxed)) return;
  StopRequest = StopMoveNow;
  StoppedAtEnd = true;
}

bool StoppedAtHelpersEnd() { return StoppedAtEnd; }

void IterationCompleted(int32_t depth) {
  if (HelperCount == 0) return;
  if (ThreadIndex == 0) {
    MainDepthDone = depth;
    return;
  }
  int32_t done = HelperDepthDone.load(std::memory_order_relaxed);
  while (done < depth && !HelperDepthDone.compare_exchange_weak(done, depth, std::memory_order_relaxed)) {
  }
}

bool HelpersAreDeeper() {
  return HelperCount > 0 && HelperDepthDone.load(std::memory_order_relaxed) > MainDepthDone;
}

int32_t VoteBestLine(const ThreadLine* lines, int32_t count) {
  // Each line's weight: its depth times its score above the lowest, plus this floor, so that the
  // lowest line still counts by its depth.
  constexpr int64_t VoteFloor = 14;
  const auto counted = [&](int32_t i) { return lines[i].depth > 0 && lines[i].line->count > 0; };
  const auto first = [&](int32_t i) { return lines[i].line->moves[0]; };
  int32_t lowest = InfScore;
  for (int32_t i = 0; i < count; i++)
    if (counted(i)) lowest = std::min(lowest, lines[i].score);
  MoveCode moves[MaxThreads];
  int64_t votes[MaxThreads];
  int32_t kinds = 0;
  const auto voteOf = [&](MoveCode move) -> int64_t& {
    for (int32_t k = 0; k < kinds; k++)
      if (moves[k] == move) return votes[k];
    moves[kinds] = move;
    votes[kinds] = 0;
    return votes[kinds++];
  };
  for (int32_t i = 0; i < count; i++)
    if (counted(i)) voteOf(first(i)) += (int64_t(lines[i].score) - lowest + VoteFloor) * lines[i].depth;
  int32_t best = -1;
  for (int32_t i = 0; i < count; i++) {
    if (!counted(i)) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const ThreadLine& line = lines[i];
    const ThreadLine& held = lines[best];
    bool better;
    if (held.score > MateThreshold) better = line.score > held.score;
    else if (line.score > MateThreshold) better = true;
    else {
      const int64_t mine = voteOf(first(i));
      const int64_t theirs = voteOf(first(best));
      better = mine > theirs || (first(i) == first(best) && line.depth > held.depth);
    }
    if (better) best = i;
  }
  return best;
}

bool TakeBestThreadLine(DeepeningResult& result) {
  if (HelperCount == 0) return false;
  StopHelpers();
  if (MultiPV > 1) return false;
  ThreadLine lines[MaxThreads];
  lines[0] = {result.completed ? result.lineDepth : 0, result.lineScore, &BestPv};
  for (int32_t i = 0; i < HelperCount; i++) {
    const Helper& helper = Helpers[i];
    lines[i + 1] = {helper.result.completed ? helper.result.lineDepth : 0, helper.result.lineScore, &helper.line};
  }
  // A search that a helper's end stopped plays a line of its last depth: the main thread's, cut
  // short, is not a candidate.
  if (StoppedAtEnd) {
    int32_t deepest = 0;
    for (int32_t i = 0; i <= HelperCount; i++) deepest = std::max(deepest, lines[i].depth);
    for (int32_t i = 0; i <= HelperCount; i++)
      if (lines[i].depth < deepest) lines[i].depth = 0;
  }
  const int32_t best = VoteBestLine(lines, HelperCount + 1);
  if (best <= 0) return false;
  result = Helpers[best - 1].result;
  BestPv = Helpers[best - 1].line;
  return true;
}
