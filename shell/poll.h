// The input poll during a search and the time budget with its commands.
#pragma once

#include <cstdint>

int32_t CalcTimePerMove(int32_t restMs, int32_t incrementMs);

// Clock commands of the command loop.
void TimeCommand(const char* line);
void LevelCommand(const char* line);
void StCommand(const char* line);
// The clock words of "go" (wtime, btime, winc, binc and movestogo); the side to move decides
// which of them count. True when they set a new budget.
bool GoClockWords(const char* line, int side);

// Sets MultiPV from a "setoption name MultiPV value N" line; other options are left alone.
void SetMultiPvFromLine(const char* line);
// Sets the Threads option from a "setoption name Threads value N" line; other options are left
// alone. During a search the new count takes effect when the search ends.
void SetThreadsFromLine(const char* line);
