// The transposition table, and the sizing of both hash tables (main and pawn).
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "search/state.h"

enum Bound : uint8_t { BoundUpper = 16, BoundLower = 32, BoundExact = 64 };
enum Marks : uint8_t { MarkSingleReply = 1, MarkMateThreat = 2 };

// One result, as a probe hands it out. The lock is the low 32 bits of the TableKey.
struct TransEntry {
  uint8_t age;
  uint16_t depth;
  int32_t score;
  uint8_t marks;
  uint32_t lock;
  MoveCode move;
  uint8_t bound;
};

// One slot per key, no buckets; a slot is replaced unless it holds a deeper result of the same
// root search (same HashAge). The slot packs an entry into two words that every search thread
// reads and writes without a lock: data holds the move (low half) and the score (high half);
// meta holds the depth (bits 0-15), the age (16-23), the marks and the bound (24-31, marks in the
// low four bits, bound in the high four) and a check word (32-63), which is the lock XOR the
// three other 32-bit halves. A slot torn by two threads writing at once fails the check and is
// taken for a miss, so the search never trusts a mix of two results.
struct TransSlot {
  uint64_t data;
  uint64_t meta;
};

extern TransSlot* TransTable;
extern int64_t HashEntryCount;
// Written by the main search thread only, at the start of each root search; read by every store.
extern std::atomic<uint8_t> HashAge;

// The slot that a table key selects.
inline TransSlot& SlotOf(uint64_t key) { return TransTable[key % uint64_t(HashEntryCount)]; }

inline uint64_t TableKey(const Board& board) {
  return PositionKey(board.hashKey, board.castling, board.epSquare);
}

// Slot words are read and written whole, without ordering: the check word catches a slot that
// another thread was rewriting.
inline uint64_t LoadWord(const uint64_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
inline void StoreWord(uint64_t& word, uint64_t value) { __atomic_store_n(&word, value, __ATOMIC_RELAXED); }

inline uint32_t CheckWord(uint32_t lock, uint64_t data, uint64_t meta) {
  return lock ^ uint32_t(data) ^ uint32_t(data >> 32) ^ uint32_t(meta);
}

// Fills entry and returns true when the slot of the board's key holds an intact entry whose lock
// matches. Inline: it runs at every node, and the search should not depend on the compiler's
// choice to inline it across the libraries.
inline bool ProbeHash(const Board& board, TransEntry& entry) {
  const uint64_t key = TableKey(board);
  const TransSlot& slot = SlotOf(key);
  const uint64_t data = LoadWord(slot.data);
  const uint64_t meta = LoadWord(slot.meta);
  const uint32_t lock = CheckWord(uint32_t(meta >> 32), data, meta);
  if (lock != uint32_t(key)) return false;
  entry.age = uint8_t(meta >> 16);
  entry.depth = uint16_t(meta);
  entry.score = int32_t(uint32_t(data >> 32));
  entry.marks = uint8_t((meta >> 24) & 0x0F);
  entry.lock = lock;
  entry.move = MoveCode(uint32_t(data));
  entry.bound = uint8_t((meta >> 24) & 0xF0);
  return true;
}

// The largest size of the Hash option, in megabytes; a smaller one the system cannot give is
// refused when it is asked for.
constexpr int32_t MaxHashMegabytes = 1048576;

void AllocHashTables();
// Returns false (and keeps the existing tables) when the size is refused or cannot be allocated.
bool ResizeHashTables(int32_t megabytes);
// Empties both tables and restarts the age, so that the next search runs as in a fresh engine.
void ClearHashTables();

// Mate and tablebase scores are stored relative to the node (distance to the mate, or to the
// position in the tables, from there) and brought back relative to the root of the search that
// reads them.
inline int ScoreToTable(int score, int ply) {
  return score > TbWinThreshold ? score + ply : score < -TbWinThreshold ? score - ply : score;
}
inline int ScoreFromTable(int score, int ply) {
  return score > TbWinThreshold ? score - ply : score < -TbWinThreshold ? score + ply : score;
}

// Starts loading the slot of a table key (see KeyAfter for the key of a child before its move is
// made), so that the probe the child node makes soon after finds it in cache.
inline void PrefetchHash(uint64_t key) { __builtin_prefetch(&SlotOf(key)); }

void StoreHash(const Board& board, MoveCode move, int depth, int score, int bound, int marks, int ply);
