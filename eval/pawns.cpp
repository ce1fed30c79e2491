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

// Whole-set forms of the per-pawn masks: a square one file to either side (no wrap across the
// a- and h-files), and every square strictly north (toward rank 8) or south of a set.
inline Bitboard Sides(Bitboard set) {
  return ((set >> 1) & ~FileABits) | ((set << 1) & ~FileHBits);
}
inline Bitboard NorthOf(Bitboard set) {
  set <<= 8;
  set |= set << 8;
  set |= set << 16;
  return set | set << 32;
}
inline Bitboard SouthOf(Bitboard set) {
  set >>= 8;
  set |= set >> 8;
  set |= set >> 16;
  return set | set >> 32;
}

// Every pawn's tests at once, by whole sets: a white pawn is passed unless it stands south of a
// black pawn or a square beside one, doubled when it stands south of a white pawn, supported by
// a white pawn beside it or one row south on a neighbouring file, and the squares it may yet
// attack are those north of the squares beside it; the mirror for Black. Only the square values
// and the rear rows go pawn by pawn. Kept out of line: a miss is the rare case.
[[gnu::noinline]] void ComputeEntry(PawnEntry& entry, uint32_t key, Bitboard whitePawns,
                                    Bitboard blackPawns) {
  entry.key = key;
  for (int i = 0; i < 10; ++i) {
    entry.rearRow[White][i] = 0;
    entry.rearRow[Black][i] = 7;
  }
  const Bitboard whiteSides = Sides(whitePawns);
  const Bitboard blackSides = Sides(blackPawns);
  entry.passed = (whitePawns & ~SouthOf(blackPawns | blackSides)) |
                 (blackPawns & ~NorthOf(whitePawns | whiteSides));
  entry.weak[White] = whitePawns & ~(whiteSides | whiteSides << 8);
  entry.weak[Black] = blackPawns & ~(blackSides | blackSides >> 8);
  entry.neverAttacked[White] = ~NorthOf(whiteSides);
  entry.neverAttacked[Black] = ~SouthOf(blackSides);
  // White's pawns attack north-east (bit shift 7) and north-west (shift 9).
  entry.attacks[White] = ((whitePawns << 7) & ~FileABits) | ((whitePawns << 9) & ~FileHBits);
  entry.attacks[Black] = ((blackPawns >> 7) & ~FileHBits) | ((blackPawns >> 9) & ~FileABits);

  int32_t score = 5 * (PopCount(entry.weak[Black]) - PopCount(entry.weak[White])) +
                  12 * (PopCount(blackPawns & NorthOf(blackPawns)) -
                        PopCount(whitePawns & SouthOf(whitePawns)));
  for (Bitboard set = whitePawns; set;) {
    const int s = PopLsb(set);
    score += PawnSquareValue[s];
    if (Row(s) > entry.rearRow[White][File(s) + 1]) entry.rearRow[White][File(s) + 1] = Row(s);
  }
  for (Bitboard set = blackPawns; set;) {
    const int s = PopLsb(set);
    score -= PawnSquareValue[FlipSquare(s)];
    if (Row(s) < entry.rearRow[Black][File(s) + 1]) entry.rearRow[Black][File(s) + 1] = Row(s);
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
