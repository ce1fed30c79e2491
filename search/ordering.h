// Move ordering: the ordering keys, the selection step, the killer moves and the history table.
#pragma once

#include "board/board.h"
#include "board/movegen.h"

// Ordering keys: hash move, then captures and promotions by exchange value, then the killer,
// then the other quiet moves by their history counter (which stays below 8192).
constexpr int32_t HashMoveKey = 50000;
constexpr int32_t TacticalKey = 40000;
constexpr int32_t KillerKey = 20000;
constexpr int32_t HistoryLimit = 8192;

void ScoreMoves(MoveList& list, const Board& board, MoveCode hashMove, MoveCode killer);

// Brings the best remaining entry to position start by a single pass of swaps: a later entry
// displaces the one at start only with a strictly greater key.
inline void PickMove(MoveList& list, int start) {
  MoveEntry* entries = list.entries;
  for (int i = start + 1; i < list.count; i++) {
    if (entries[i].sortKey > entries[start].sortKey) {
      const MoveEntry held = entries[start];
      entries[start] = entries[i];
      entries[i] = held;
    }
  }
}

// Credits a move that raised alpha; captures learn nothing.
void UpdateHistory(MoveCode move, int depth);

// Zeroes every killer and history counter (start of each search run).
void ClearHistory();
