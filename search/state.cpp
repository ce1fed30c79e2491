// The search state shared by the drivers, the searches, the input poll and the reports.
#include "search/state.h"

#include "shell/console.h"

// Defines the search globals once: the plain and atomic ones are shared by the process, while each
// thread gets its own zeroed copy of the thread_local ones, constant-initialised so no start-up
// code has to run.
int32_t SearchMode = ModeFixedDepth;
std::atomic<int32_t> StopRequest = StopNone;
int32_t SearchStartTicks = 0;
constinit thread_local uint64_t NodeCount = 0;
constinit thread_local uint64_t QNodeCount = 0;
constinit thread_local uint64_t TbHitCount = 0;
PvLine BestPv;
constinit thread_local PvLine PvTable[PvCapacity]{};
constinit thread_local MultiPvEntry MultiPvTable[MultiPvCapacity]{};
std::atomic<int32_t> MultiPV = 1;
int PonderOption = 0;
MoveCode ExpectedReplyMove = 0;
SearchLimitSet Limits;

// With the search started at 1000, the clock at 1500 and budgetStartMs at -200 this gives 700; at
// 600 it gives -100, so the result can be negative.
int32_t BudgetSpentMs() { return NowMs() - SearchStartTicks - Limits.budgetStartMs; }

constinit thread_local MoveCode KillerMoves[MaxPly]{};
constinit thread_local int32_t HistoryTable[14][64]{};

constinit thread_local Board SearchBoard{};
constinit thread_local int32_t ThreadIndex = 0;
