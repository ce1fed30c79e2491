// The clock: every time budget the engine thinks on and every margin it keeps. The game clock is
// what xboard's time, level, st and sd and UCI's go clock words last said; a search's own budget
// (a go line's movetime, a search bounded by depth or nodes, infinite, an EPD suite's time per
// position) is made here too. The searches only read the budget in their limits.
#pragma once

#include <cstdint>

#include "search/state.h"

// The budget of the engine's next move as the game's commands set it (the Move Overhead is set
// aside when a search takes it).
struct TimeControl {
  int32_t softMs = 2000;    // no new iteration begins past it
  int32_t hardMs = 2000;    // the search stops there
  int32_t incrementMs = 0;  // added to each move's share of the clock
  bool fixedPerMove = false;  // "st": the time per move no longer follows the clock, until "level"
  int32_t depthLimit = 0;   // "sd": the think goes no deeper (0: no limit), until "new"
  // The "Move Overhead" option: what each move costs outside the engine, set aside by every
  // budget of the clock and of a fixed time per move.
  int32_t overheadMs = 0;
};
extern TimeControl GameClock;

// The day that "go infinite" gets (it waits for "stop").
constexpr int32_t InfiniteMs = 86400000;

// A fortieth of the clock, and the increment unless it is a fifth of the clock or more.
int32_t CalcTimePerMove(int32_t restMs, int32_t incrementMs);
// The search limit for a move that must be made within the given time: the answer has to cross
// a pipe within it too, so the search stops a little sooner.
int32_t MoveTimeLimit(int32_t ms);
// Seconds as milliseconds, 0 for a negative or unreadable time, clamped to the 32-bit range.
int32_t SecondsToMs(double seconds);

// The xboard clock and depth commands. After "st" the time per move is fixed and "time" only
// updates the clock, until a "level"; "sd" holds until "new".
void TimeCommand(const char* line);
void LevelCommand(const char* line);
void StCommand(const char* line);
void SdCommand(const char* line);

// The clock words of a UCI go line (wtime, btime, winc, binc, movestogo; the side to move decides
// which of them count, and words after "infinite" do not): the whole line is read first, then
// its increment and its clock set the budget, whatever their order. True when they set one.
bool GoClockWords(const char* line, int side);

// The time budget of a go line's search: a movetime (less the answer's margin, and within the
// clock's budget when the line has clock words too), no time limit for a search bounded only by
// depth, nodes or mate, InfiniteMs for "infinite"; else the game clock's budget. The Move
// Overhead is set aside from the clock's budget and from the movetime.
void SetGoBudget(SearchLimitSet& limits, bool clockWords, int32_t moveTimeMs, bool bounded);

// Limits for a think on the game clock: its budget, less the Move Overhead, and nothing else.
SearchLimitSet ClockLimits();
