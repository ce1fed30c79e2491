// Static exchange: what a capture, promotion or quiet move wins or loses on its target square.
#pragma once

#include "board/board.h"

// From the mover's point of view, in PieceValue units (the king counts 0). No move is made.
int StaticExchange(const Board& board, MoveCode move);

// Best score the colour to capture next can reach on the square, given the score it keeps by
// stopping, the value of the piece standing there and the occupancy left.
int RecaptureValue(const Board& board, int target, int colour, int standing, int pieceValue,
                   Bitboard occupancy);
