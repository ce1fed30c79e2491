// The pawn table and the pawn-structure terms that depend on the pawns alone.
#include "eval/pawns.h"

#include <cstdlib>
#include <cstring>

#include "eval/tables.h"

constinit thread_local PawnEntry* PawnTable = nullptr;
constinit thread_local int32_t PawnEntryCount = 0;
constinit thread_local uint64_t PawnSlotFactor = 0;

namespace {

// Stands in for the table until one has been allocated, so that an evaluation before start-up
// sizing (a tool, a test) still gets a correct entry instead of dereferencing nothing.
constinit thread_local PawnEntry SpareEntry = {1, 0, {0, 0}, {0, 0}, {0, 0}, {{0}, {0}}, 0};

void ComputeEntry(PawnEntry& entry, uint32_t key, Bitboard whitePawns, Bitboard blackPawns) {
  entry.key = key;
  entry.passed = 0;
  entry.weak[White] = entry.weak[Black] = 0;
  entry.neverAttacked[White] = entry.neverAttacked[Black] = AllSquares;
  for (int i = 0; i < 10; ++i) {
    entry.rearRow[White][i] = 0;
    entry.rearRow[Black][i] = 7;
  }
  int32_t score = 0;

  // White's pawns attack north-east (bit shift 7) and north-west (shift 9).
  entry.attacks[White] = ((whitePawns << 7) & ~FileABits) | ((whitePawns << 9) & ~FileHBits);
  for (Bitboard set = whitePawns; set;) {
    const int s = PopLsb(set);
    const int f = File(s), r = Row(s);
    score += PawnSquareValue[s];
    if (r > entry.rearRow[White][f + 1]) entry.rearRow[White][f + 1] = r;
    if (!(PawnMask.frontSpan[White][s] & blackPawns)) entry.passed |= SquareBit(s);
    if (PawnMask.frontFile[White][s] & whitePawns) score -= 12;
    if (!(PawnMask.support[White][s] & whitePawns)) {
      score -= 5;
      entry.weak[White] |= SquareBit(s);
    }
    entry.neverAttacked[White] &= ~PawnMask.frontSides[White][s];
  }

  entry.attacks[Black] = ((blackPawns >> 7) & ~FileHBits) | ((blackPawns >> 9) & ~FileABits);
  for (Bitboard set = blackPawns; set;) {
    const int s = PopLsb(set);
    const int f = File(s), r = Row(s);
    score -= PawnSquareValue[FlipSquare(s)];
    if (r < entry.rearRow[Black][f + 1]) entry.rearRow[Black][f + 1] = r;
    if (!(PawnMask.frontSpan[Black][s] & whitePawns)) entry.passed |= SquareBit(s);
    if (PawnMask.frontFile[Black][s] & blackPawns) score += 12;
    if (!(PawnMask.support[Black][s] & blackPawns)) {
      score += 5;
      entry.weak[Black] |= SquareBit(s);
    }
    entry.neverAttacked[Black] &= ~PawnMask.frontSides[Black][s];
  }
  entry.score = score;
}

}  // namespace

const PawnEntry& ProbePawnEntry(const Board& board) {
  const uint32_t key = uint32_t(board.hashKey >> 32);
  PawnEntry& entry =
      PawnEntryCount > 0 ? PawnTable[SlotOf(key, PawnSlotFactor, uint32_t(PawnEntryCount))]
                         : SpareEntry;
  if (entry.key != key || &entry == &SpareEntry)
    ComputeEntry(entry, key, board.pieces[WhitePawn], board.pieces[BlackPawn]);
  return entry;
}

bool AllocPawnTable(int32_t count) {
  if (count <= 0) return false;
  auto* table = static_cast<PawnEntry*>(std::calloc(size_t(count), sizeof(PawnEntry)));
  if (!table) return false;
  std::free(PawnTable);
  PawnTable = table;
  PawnEntryCount = count;
  PawnSlotFactor = SlotFactor(uint32_t(count));
  // calloc has zero-filled it already, without touching the pages it took fresh
  PawnTable[0].key = 1;
  return true;
}

void ClearPawnTable() {
  std::memset(PawnTable, 0, size_t(PawnEntryCount) * sizeof(PawnEntry));
  // A pawnless position has key 0 and maps to entry 0, which must not look written already.
  PawnTable[0].key = 1;
}

void FreePawnTable() {
  std::free(PawnTable);
  PawnTable = nullptr;
  PawnEntryCount = 0;
}
