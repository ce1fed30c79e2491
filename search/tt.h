// The transposition table, and the sizing of both hash tables (main and pawn).
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/state.h"

enum Bound : uint8_t { BoundUpper = 16, BoundLower = 32, BoundExact = 64 };
enum Marks : uint8_t { MarkSingleReply = 1, MarkMateThreat = 2 };

// One slot per key, no buckets. The lock is the low 32 bits of the TableKey; an entry is replaced
// unless it holds a deeper result of the same root search (same HashAge).
struct TransEntry {
  uint8_t age;
  uint16_t depth;
  int32_t score;
  uint8_t marks;
  uint32_t lock;
  MoveCode move;
  uint8_t bound;
};

extern TransEntry* TransTable;
extern int32_t HashEntryCount;
extern uint8_t HashAge;

inline uint64_t TableKey(const Board& board) {
  return board.hashKey ^ board.castling ^ board.epSquare;
}

void AllocHashTables();
// Returns false (and keeps the existing tables) when the size is refused or cannot be allocated.
bool ResizeHashTables(int32_t megabytes);
// Empties both tables and restarts the age, so that the next search runs as in a fresh engine.
void ClearHashTables();

// Mate scores are stored relative to the node (distance to the mate from there) and brought back
// relative to the root of the search that reads them.
inline int ScoreToTable(int score, int ply) {
  return score > MateThreshold ? score + ply : score < -MateThreshold ? score - ply : score;
}
inline int ScoreFromTable(int score, int ply) {
  return score > MateThreshold ? score - ply : score < -MateThreshold ? score + ply : score;
}

// Starts loading the slot of the position, so that the probe a child node makes soon after the
// move finds it in cache.
inline void PrefetchHash(const Board& board) {
  __builtin_prefetch(&TransTable[TableKey(board) % uint64_t(HashEntryCount)]);
}

const TransEntry* ProbeHash(const Board& board);
void StoreHash(const Board& board, MoveCode move, int depth, int score, int bound, int marks, int ply);
