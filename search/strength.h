// Play at a chosen rating (the UCI_LimitStrength and UCI_Elo options): a think on the clock
// searches a small node budget that grows with the rating, keeps its best few root lines, and
// picks among them with a random spread that shrinks with the rating; then it waits out part of
// its time. Every other search (go depth, go nodes, analysis, the tools) keeps full strength.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/state.h"

// The rating scale is that of Stockfish 15.1's UCI_Elo (Tavin at X scores about half against
// Stockfish at X). StrengthEloMax is Tavin's own full strength on that scale at 10+0.1, where
// the think is not weakened at all.
constexpr int32_t StrengthEloMin = 1350;
constexpr int32_t StrengthEloMax = 1950;
constexpr int32_t StrengthEloDefault = 1800;

struct StrengthSetting {
  bool limited = false;   // UCI_LimitStrength
  int32_t elo = StrengthEloDefault;  // UCI_Elo, within StrengthEloMin..StrengthEloMax
};
extern StrengthSetting Strength;

// What a weakened think does at one rating.
struct WeakPlay {
  uint64_t nodes;     // the node budget, counted once the first iterations are done
  int32_t lines;      // root lines kept to choose from (1: the best move, unweakened)
  int32_t spreadCp;   // each line gets a random bonus of 0 to this many centipawns
};
WeakPlay WeakPlayAt(int32_t elo);

// Whether a think on these limits plays weakened: the option is on, the rating is below the top,
// and the think is on the clock (wtime/btime, movetime, xboard's clock), not bounded by depth,
// nodes or a mate, and not endless.
bool ThinkIsWeakened(const SearchLimitSet& limits);

// The lines of one completed iteration of a weakened think (MultiPvTable, best first), kept for
// the pick: the iteration that the budget stops may leave the table empty.
struct WeakLines {
  PvLine lines[MultiPvCapacity];
  int32_t scores[MultiPvCapacity];
  int32_t count = 0;
  int32_t depth = 0;
};
void KeepWeakLines(WeakLines& kept, int32_t depth, int32_t lines);

// The move a weakened think plays among the kept lines (0 when none were kept): the best line
// always when it mates; else the line whose score plus its random bonus is highest. The random
// numbers are seeded from the clock.
MoveCode PickWeakMove(const WeakLines& kept, int32_t spreadCp);

// The time a weakened think waits before it answers, counted as the budget is: half of its soft
// limit, never past the hard one.
int32_t WeakAnswerMs(const SearchLimitSet& limits);
