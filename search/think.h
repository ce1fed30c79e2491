// The think driver: iterative deepening within the time budget, then the move is played.
#pragma once

#include "board/board.h"

// Searches the game position, prints the reports and the move line, and plays the move on the
// game board. After a StopAbort nothing is printed or played.
void Think(Board& game);
