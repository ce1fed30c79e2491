// Every line printed about a search: the position echo, iteration reports and the final move.
#pragma once

#include "board/board.h"

void PrintPositionEcho(const Board& board);
void PrintReport(const Board& root, int depth, int score, const char* mark);
void PrintBestMove(MoveCode move);
