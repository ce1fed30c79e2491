// Square numbering, bitboards, the bit operations and every precomputed geometric table.
#pragma once

#include <bit>
#include <cstdint>

using Bitboard = uint64_t;

// Squares run from a8 (0) to h1 (63), rank by rank; square s is bit 63 - s of a bitboard.
constexpr int NoSquare = 64;
constexpr int NoDirection = 8;
constexpr Bitboard AllSquares = ~Bitboard(0);

enum Colour : uint8_t { White = 0, Black = 1 };

// Compass directions: odd indices are diagonals, even ones straight lines.
enum Compass : uint8_t {
  DirEast = 0, DirNorthEast = 1, DirNorth = 2, DirNorthWest = 3,
  DirWest = 4, DirSouthWest = 5, DirSouth = 6, DirSouthEast = 7
};

constexpr Bitboard SquareBit(int square) { return Bitboard(1) << (63 - square); }
// The a-file is the top bit of every byte, the h-file the bottom one.
constexpr Bitboard FileABits = 0x8080808080808080ull;
constexpr Bitboard FileHBits = 0x0101010101010101ull;
constexpr int File(int square) { return square & 7; }
constexpr int Row(int square) { return square >> 3; }
constexpr int FlipSquare(int square) { return square ^ 56; }
constexpr bool IsDiagonal(int direction) { return direction & 1; }

extern Bitboard SquareMask[64];
extern Bitboard NorthFile[64];
extern Bitboard SouthFile[64];
extern uint8_t NextSquare[16][64];
extern Bitboard PawnAttacks[64][2];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard BishopRays[64];
extern Bitboard RookRays[64];
extern Bitboard Between[64][64];
extern uint8_t Direction[64][64];
extern Bitboard Ray[64][8];
extern int32_t Distance[64][64];
extern Bitboard WhitePawnSquare[64];
extern Bitboard BlackPawnSquare[64];
extern const Bitboard BishopMask[64];
extern const Bitboard RookMask[64];
extern const uint64_t BishopMagic[64];
extern const uint64_t RookMagic[64];
extern Bitboard BishopAttackTable[64][512];
extern Bitboard RookAttackTable[64][4096];
// Per slot of the two tables above: the number of squares in the attack set, and for rooks that
// number with the squares of the rook's own file counted twice (the rook mobility weighs them so).
extern uint8_t BishopAttackCount[64][512];
extern uint8_t RookReachWeight[64][4096];
extern const uint8_t LsbTable[64];

// Builds every table above that is not constant data. Called once at start-up.
void InitTables();

// Whether this processor has a fast bit extract (BMI2 pext); false in the portable build.
bool HasFastExtract();

// Refills the slider tables for the written index (false) or the bit extract (true, only where
// the processor has it). InitTables chooses by HasFastExtract; the tests switch between both.
void SelectSliderIndex(bool extract);

// Square of the least significant set bit, by a folded 32-bit multiply and a byte table: the
// written form, which any processor runs. The set must not be empty.
inline int LsbSquareFolded(Bitboard set) {
  const Bitboard x = set ^ (set - 1);
  const uint32_t fold = uint32_t(x) ^ uint32_t(x >> 32);
  return LsbTable[(fold * 0x78291ACFu) >> 26];
}

// The same square from the processor's trailing-zero count (bit b is square 63 - b, and 63 - b
// equals 63 XOR b). Every x86-64 has the bit-scan instruction behind it.
inline int LsbSquareScan(Bitboard set) { return 63 ^ __builtin_ctzll(set); }

// The portable build (TAVIN_PORTABLE) keeps to the written forms of every bit operation.
inline int LsbSquare(Bitboard set) {
#ifdef TAVIN_PORTABLE
  return LsbSquareFolded(set);
#else
  return LsbSquareScan(set);
#endif
}

inline int PopLsb(Bitboard& set) {
  const int square = LsbSquare(set);
  set &= set - 1;
  return square;
}

// Set by InitTables when the processor has the population-count instruction.
extern bool HasPopcntInstruction;

// The parallel count: the written form.
inline int PopCountParallel(Bitboard set) {
  set = set - ((set >> 1) & 0x5555555555555555ull);
  set = (set & 0x3333333333333333ull) + ((set >> 2) & 0x3333333333333333ull);
  set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return int((set * 0x0101010101010101ull) >> 56);
}

// Without the instruction enabled at compile time the compiler would call a library routine; the
// instruction is used when the processor turns out to have it, else the parallel count.
inline int PopCount(Bitboard set) {
#if defined(TAVIN_PORTABLE)
  return PopCountParallel(set);
#elif defined(__POPCNT__) || !defined(__x86_64__)
  return std::popcount(set);
#else
  if (HasPopcntInstruction) {
    uint64_t count;
    asm("popcntq %1, %0" : "=r"(count) : "rm"(set) : "cc");
    return int(count);
  }
  return PopCountParallel(set);
#endif
}

// Set by InitTables (or SelectSliderIndex) when the slider tables are indexed by the processor's
// bit extract (BMI2 pext): only where the processor has it and runs it fast, which the AMD
// processors before Zen 3 do not (they take tens of cycles for it).
extern bool SliderIndexByExtract;

// The mask's bits of the occupancy gathered into the low bits of the index, by the processor's
// bit extract. Only called when SliderIndexByExtract is set.
inline unsigned ExtractIndex(Bitboard occupancy, Bitboard mask) {
#if defined(__BMI2__) && !defined(TAVIN_PORTABLE)
  return unsigned(__builtin_ia32_pext_di(occupancy, mask));
#elif defined(__x86_64__) && !defined(TAVIN_PORTABLE)
  uint64_t index;
  asm("pextq %2, %1, %0" : "=r"(index) : "r"(occupancy), "rm"(mask));
  return unsigned(index);
#else
  (void)occupancy, (void)mask;
  return 0;
#endif
}

// The slot of the occupancy in a slider table: by the bit extract where it is fast, else by the
// written form, the magic multiply and fixed shift. Both forms fill the same tables, each with
// its own layout (see SelectSliderIndex).
inline unsigned BishopIndex(int square, Bitboard occupancy) {
#ifndef TAVIN_PORTABLE
  if (SliderIndexByExtract) return ExtractIndex(occupancy, BishopMask[square]);
#endif
  return unsigned(((occupancy & BishopMask[square]) * BishopMagic[square]) >> 55);
}

inline unsigned RookIndex(int square, Bitboard occupancy) {
#ifndef TAVIN_PORTABLE
  if (SliderIndexByExtract) return ExtractIndex(occupancy, RookMask[square]);
#endif
  return unsigned(((occupancy & RookMask[square]) * RookMagic[square]) >> 52);
}

inline Bitboard BishopAttacks(int square, Bitboard occupancy) {
  return BishopAttackTable[square][BishopIndex(square, occupancy)];
}

inline Bitboard RookAttacks(int square, Bitboard occupancy) {
  return RookAttackTable[square][RookIndex(square, occupancy)];
}

inline int BishopAttackSize(int square, Bitboard occupancy) {
  return BishopAttackCount[square][BishopIndex(square, occupancy)];
}

inline int RookReachSize(int square, Bitboard occupancy) {
  return RookReachWeight[square][RookIndex(square, occupancy)];
}

inline Bitboard QueenAttacks(int square, Bitboard occupancy) {
  return BishopAttacks(square, occupancy) | RookAttacks(square, occupancy);
}
