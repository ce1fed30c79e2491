// The partial sums of one evaluation and the term groups that fill them; shared by the
// evaluation's own sources only.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/pawns.h"

// All sums are from White's point of view, except kingSafety[c], which is from the point of view
// of colour c's king (higher is safer). weight[c] is colour c's MaterialWeight.
struct EvalSums {
  int32_t passer;
  int32_t placement;
  int32_t mobility;
  int32_t structure;
  int32_t kingSafety[2];
  int32_t weight[2];
};

void PassedPawnTerms(const Board& board, const PawnEntry& entry, EvalSums& sums);
// Knights, bishops, rooks and queens, including their tropism on the enemy king.
void PieceTerms(const Board& board, const PawnEntry& entry, EvalSums& sums);
