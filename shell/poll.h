// The input polls during a search and during other long work, and the time budget with its
// commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

int32_t CalcTimePerMove(int32_t restMs, int32_t incrementMs);
// The search limit for a move that must be made within the given time: the answer has to cross
// a pipe within it too, so the search stops a little sooner.
int32_t MoveTimeLimit(int32_t ms);

// Clock and depth commands of the command loop. After "st" the time per move is fixed and
// "time" only updates the clock, until a "level"; "sd" holds until "new".
void TimeCommand(const char* line);
void LevelCommand(const char* line);
void StCommand(const char* line);
void SdCommand(const char* line);
void ClearDepthLimit();
// The depth that "sd" set (0: none); the think driver's iterations go no deeper.
extern int32_t DepthLimit;
// The clock words of "go" (wtime, btime, winc, binc and movestogo); the side to move decides
// which of them count. True when they set a new budget.
bool GoClockWords(const char* line, int side);

// Sets MultiPV from a "setoption name MultiPV value N" line, within its range 1 to 128; other
// options are left alone.
void SetMultiPvFromLine(const char* line);
// Sets the Threads option from a "setoption name Threads value N" line; other options are left
// alone. During a search the new count takes effect when the search ends.
void SetThreadsFromLine(const char* line);

// Set by the analysis poll when it ended the search for lines that the analysis handles (a move,
// a take-back, a new position) before it goes on; the lines wait in the pending queue.
extern int AnalysisRestart;

// Whether a setoption line names the option (case-insensitive, as UCI asks; a name may have
// blanks in it), and the word after "value" (empty when there is none).
bool OptionIs(const char* line, const char* name);
std::string OptionName(const char* line);
std::string_view OptionValue(const char* line);
