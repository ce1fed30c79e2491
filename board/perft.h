// Perft and the board and attack displays. The perft command, which also reads the input while
// it counts, is the shell's (tools/diagnostics.cpp).
#pragma once

#include <cstdint>

#include "board/board.h"

constexpr int MaxPerftDepth = 63;

// Leaf count of the legal move tree; depth at most MaxPerftDepth (one move list per depth).
uint64_t Perft(Board& board, int depth);
void ShowBoard(const Board& board);
void ShowAttacks(const Board& board);
