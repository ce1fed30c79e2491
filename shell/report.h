// Every line printed about a search: the position echo, iteration reports and the final move.
#pragma once

#include "board/board.h"

void PrintPositionEcho(const Board& board);
void PrintReport(const Board& root, int depth, int score, const char* mark);
// The final move line; in UCI mode a ponder move, when not 0, follows as the expected reply.
void PrintBestMove(MoveCode move, MoveCode ponder = 0);
