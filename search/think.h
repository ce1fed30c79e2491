// The think driver: a search of the game position on its limits (Limits), then the move is played.
#pragma once

#include "board/board.h"

// Searches the game position, prints the reports and the move line, and plays the move on the
// game board. After a StopAbort nothing is printed or played. The limits hold for this think
// only: they are back to none after it.
void Think(Board& game);
