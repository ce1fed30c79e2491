// The think driver: a search of the game position on its limits (Limits), then the move is played.
#pragma once

#include "board/board.h"

// Searches the game position, prints the reports and the move line, and plays the move on the
// game board. After a StopAbort nothing is printed or played. The limits hold for this think
// only: they are back to none after it.
void Think(Board& game);

// A think on the clock that the opening book answers: when PickBookMove has a move for the game
// position (among the searchmoves of the limits, when they name any), it is reported as a book
// move, printed as the move line (with no expected reply) and played on the game board at once,
// and the limits are back to none; false, and nothing done, when the book has no move.
bool PlayBookMove(Board& game);
