// The static evaluation: the score of a position for the side to move.
#pragma once

#include <cstdint>

#include "board/board.h"

// Neither side can mate: bare kings, or no pawns and one side bare while the other has less than a
// rook. The search scores such a node as a draw before it evaluates; the evaluation says 0 too.
inline bool IsMaterialDraw(const Board& board) {
  const int32_t white = board.material[White];
  const int32_t black = board.material[Black];
  if (white == 0 && black == 0) return true;
  if (board.pieceCount[WhitePawn] || board.pieceCount[BlackPawn]) return false;
  return (white == 0 && black < RookValue) || (black == 0 && white < RookValue);
}

// With a window (alpha, beta): a material balance far outside it returns alpha or beta at once.
int Evaluate(const Board& board, int alpha, int beta);

// Material weight of a colour: 3 per minor, 5 per rook, 10 per queen, capped at 32.
int MaterialWeight(const Board& board, int colour);
