// Move ordering keys and the tables learned from the search (killers, history).
#include "search/ordering.h"

#include <cstring>

#include "board/move.h"
#include "search/see.h"
#include "search/state.h"

// Only writes the keys; the list keeps its order until PickMove selects from it.
void ScoreMoves(MoveList& list, const Board& board, MoveCode hashMove, MoveCode killer) {
  for (int i = 0; i < list.count; i++) {
    MoveEntry& entry = list.entries[i];
    const MoveCode move = entry.move;
    if (move == hashMove) entry.sortKey = HashMoveKey;
    else if (IsTactical(move)) entry.sortKey = TacticalKey + StaticExchange(board, move);
    else if (move == killer) entry.sortKey = KillerKey;
    else entry.sortKey = HistoryTable[MovePiece(move)][MoveTo(move)];
  }
}

void UpdateHistory(MoveCode move, int depth) {
  if (MoveCaptured(move)) return;
  int32_t& counter = HistoryTable[MovePiece(move)][MoveTo(move)];
  counter += depth * depth;
  if (counter >= HistoryLimit) {
    // Halving the whole table keeps the counters comparable: 8180 raised at depth 6 reaches 8216
    // and drops to 4108.
    for (auto& row : HistoryTable)
      for (int32_t& value : row) value /= 2;
  }
}

void ClearHistory() {
  memset(KillerMoves, 0, sizeof(KillerMoves));
  memset(HistoryTable, 0, sizeof(HistoryTable));
}
