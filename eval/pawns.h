// The pawn-structure cache and the terms computed from the pawns alone.
#pragma once

#include <cstdint>

#include "board/board.h"

// Everything derived from the pawns alone, keyed by the high 32 bits of the position key (which
// only the pawns contribute to). Direct-mapped: a miss overwrites the slot.
struct PawnEntry {
  uint32_t key;
  Bitboard passed;
  Bitboard weak[2];
  Bitboard attacks[2];
  Bitboard neverAttacked[2];
  // Row of the rearmost pawn per file, index file + 1; 0 (White) or 7 (Black) for no pawn.
  int32_t rearRow[2][10];
  int32_t score;
};

// Allocated and sized together with the transposition table. After every allocation all keys
// are 0 except entry 0's, which is 1, so a never-written entry cannot match. Each search thread
// has a table of its own.
extern constinit thread_local PawnEntry* PawnTable;
extern constinit thread_local int32_t PawnEntryCount;
// Ceiling of 2^64 / PawnEntryCount, set with the count.
extern constinit thread_local uint64_t PawnSlotFactor;

// key mod count without a division: the high word of ((factor x key) mod 2^64) x count is the
// remainder, exactly, for every 32-bit key and count when factor is the ceiling of 2^64 / count.
inline uint32_t SlotOf(uint32_t key, uint64_t factor, uint32_t count) {
  return uint32_t((static_cast<unsigned __int128>(factor * key) * count) >> 64);
}
constexpr uint64_t SlotFactor(uint32_t count) { return ~uint64_t(0) / count + 1; }

const PawnEntry& ProbePawnEntry(const Board& board);

// Replaces the pawn table by one of count zero-filled entries (entry 0's key set to 1). Returns
// false, keeping the old table, when count is not positive or the memory cannot be had.
bool AllocPawnTable(int32_t count);
// Empties every entry, as after an allocation.
void ClearPawnTable();
// Frees this thread's table (a helper thread that ends).
void FreePawnTable();
