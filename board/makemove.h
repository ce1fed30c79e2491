// Making and unmaking moves and null moves, every board field kept incrementally.
#pragma once

#include "board/board.h"

// The move must be legal in the position (a generated move, or a parsed one equal to one).
int MakeMove(Board& board, MoveCode move);
void UnmakeMove(Board& board);
// The position key (PositionKey) after the move, computed without making it; the move as for
// MakeMove. KeyAfterNull: the same after a null move.
uint64_t KeyAfter(const Board& board, MoveCode move);
uint64_t KeyAfterNull(const Board& board);
void MakeNullMove(Board& board);
void UnmakeNullMove(Board& board);

// Plays a legal move on a game board. When the undo stack is too full to leave the search its
// headroom, the oldest record is dropped first, so games of any length can be played.
void PlayGameMove(Board& board, MoveCode move);
