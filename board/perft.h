// Perft, board mirroring and the board and attack displays.
#pragma once

#include <cstdint>

#include "board/board.h"

constexpr int MaxPerftDepth = 63;

// Leaf count of the legal move tree; depth at most MaxPerftDepth (one move list per depth).
uint64_t Perft(Board& board, int depth);
// The perft command: the count of each root move, then the total, time and speed. Between root
// moves and within them it reads waiting input (WorkMayGoOn): "stop" or "exit" end the count
// with no summary, "quit" the process; other lines wait for the command loop.
void PerftCommand(const Board& board, int depth);
void MirrorBoard(Board& board);
void ShowBoard(const Board& board);
void ShowAttacks(const Board& board);
