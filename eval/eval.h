// The static evaluation: the score of a position for the side to move.
#pragma once

#include <cstdint>

#include "board/board.h"

// With a window (alpha, beta): a material balance far outside it returns alpha or beta at once.
int Evaluate(const Board& board, int alpha, int beta);

// Material weight of a colour: 3 per minor, 5 per rook, 10 per queen, capped at 32.
int MaterialWeight(const Board& board, int colour);
