// Legal move generation and attack queries.
#pragma once

#include <cstdint>

#include "board/board.h"

struct MoveEntry {
  MoveCode move;
  int32_t sortKey;
};

// Generators write move and count; sortKey belongs to the move scorer. The list never overflows:
// once full, further moves are dropped (only constructed positions with more pieces than a game
// allows can get there).
constexpr int MaxMoves = 256;
struct MoveList {
  MoveEntry entries[MaxMoves];
  int32_t count;
};

inline void AddMove(MoveList& list, MoveCode move) {
  if (list.count < MaxMoves) list.entries[list.count++].move = move;
}

// One list per ply of the search, and per remaining depth of perft; each search thread has its own.
constexpr int MaxPly = 64;
extern constinit thread_local MoveList PlyMoves[MaxPly];

void GenerateAll(MoveList& list, const Board& board);
void GenerateEvasions(MoveList& list, const Board& board);
void GenerateCaptures(MoveList& list, const Board& board);
void GenerateChecks(MoveList& list, const Board& board);
// The count of the list that GenerateAll would write, without writing the moves.
int CountLegalMoves(const Board& board);
bool HasLegalMove(const Board& board);

bool IsAttacked(const Board& board, int square, int colour);
Bitboard PinMask(const Board& board, int square, int kingSquare, Bitboard occupancy, int enemy);

// True when the move is one of the legal moves of the position (compared as whole words).
bool IsLegalMove(const Board& board, MoveCode move);
