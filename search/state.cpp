// The search state shared by the drivers, the searches, the input poll and the reports.
#include "search/state.h"

int32_t SearchMode = ModeFixedDepth;
int32_t StopRequest = StopNone;
int32_t SearchStartTicks = 0;
uint64_t NodeCount = 0;
uint64_t QNodeCount = 0;
int32_t IterationDepth = 0;
PvLine BestPv;
PvLine PvTable[PvCapacity];
MultiPvEntry MultiPvTable[MultiPvCapacity];
int32_t MultiPV = 1;
int PonderOption = 0;
SearchLimitSet Limits;

int32_t SoftLimitMs = 2000;
int32_t HardLimitMs = 2000;
int32_t IncrementMs = 0;

MoveCode KillerMoves[MaxPly];
int32_t HistoryTable[14][64];

Board SearchBoard;
