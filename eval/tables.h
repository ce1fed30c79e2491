// Constant tables of the evaluation: square values, outpost zones and the pawn-span masks.
// Shared by the evaluation's own sources only; everything here is built at compile time.
#pragma once

#include <cstdint>

#include "board/bitboard.h"

// Square tables are written from White's side, a8 first; Black reads them at FlipSquare.
inline constexpr int32_t PawnSquareValue[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 2, 2, 2, 2, 0, 0,
    0, 2, 4, 6, 6, 4, 2, 0,
    0, 2, 6, 8, 8, 6, 2, 0,
    0, 2, 6, 6, 6, 6, 2, 0,
    0, 2, 2, 2, 2, 2, 2, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};

inline constexpr int32_t KnightSquareValue[64] = {
    -12, -8, -4, 0, 0, -4, -8, -12,
    -8, -4, 0, 4, 4, 0, -4, -8,
    -4, 0, 4, 8, 8, 4, 0, -4,
    0, 4, 8, 12, 12, 8, 4, 0,
    0, 4, 8, 12, 12, 8, 4, 0,
    -4, 0, 4, 8, 8, 4, 0, -4,
    -8, -4, 0, 4, 4, 0, -4, -8,
    -12, -8, -4, 0, 0, -4, -8, -12,
};

inline constexpr int32_t BishopSquareValue[64] = {
    -9, -6, -3, 0, 0, -3, -6, -9,
    -6, -3, 0, 3, 3, 0, -3, -6,
    -3, 0, 3, 6, 6, 3, 0, -3,
    0, 3, 6, 9, 9, 6, 3, 0,
    0, 3, 6, 9, 9, 6, 3, 0,
    -3, 0, 3, 6, 6, 3, 0, -3,
    -6, -3, 0, 3, 3, 0, -3, -6,
    -9, -6, -3, 0, 0, -3, -6, -9,
};

// The base of a king's safety while the opponent still has attacking material.
inline constexpr int32_t KingMiddlegameValue[64] = {
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -20, -20, -20, -20, -20, -20, -20, -20,
    10, 30, 30, -20, -20, -20, 30, 10,
};

// Centralisation once the opponent's attacking material is gone.
inline constexpr int32_t KingEndgameValue[64] = {
    -30, -20, -10, 0, 0, -10, -20, -30,
    -20, -10, 0, 10, 10, 0, -10, -20,
    -10, 0, 10, 20, 20, 10, 0, -10,
    0, 10, 20, 30, 30, 20, 10, 0,
    0, 10, 20, 30, 30, 20, 10, 0,
    -10, 0, 10, 20, 20, 10, 0, -10,
    -20, -10, 0, 10, 10, 0, -10, -20,
    -30, -20, -10, 0, 0, -10, -20, -30,
};

// Passed-pawn values by row (row 0 is rank 8), the same on every file.
inline constexpr int32_t PassedMiddlegameValue[8] = {0, 60, 50, 40, 30, 20, 10, 0};
inline constexpr int32_t PassedEndgameValue[8] = {0, 120, 100, 80, 60, 40, 20, 0};

// Shelter values by the row of the rearmost pawn on a file, seen from a white king (a black king
// reads them at 7 - row). Row 0 is the no-pawn value for White's own pawns; row 7 for Black's.
// A white pawn on rank 1 only exists in set-up positions; it shelters nothing and counts as an
// advanced one.
inline constexpr int32_t OwnShelterValue[8] = {-25, -20, -20, -20, -20, -10, 0, -20};
inline constexpr int32_t EnemyShelterValue[8] = {0, 0, 0, 0, -5, -10, 0, -15};

constexpr Bitboard FileBits(int file) { return FileABits >> file; }
constexpr Bitboard RowBits(int row) { return Bitboard(0xFF) << (8 * (7 - row)); }

// Files c to f on ranks 4 to 6 (White) or 5 to 3 (Black): where mobile pawns and duos count.
constexpr Bitboard CentreFileBits = FileBits(2) | FileBits(3) | FileBits(4) | FileBits(5);
constexpr Bitboard WhiteCentreBits = CentreFileBits & (RowBits(2) | RowBits(3) | RowBits(4));
constexpr Bitboard BlackCentreBits = CentreFileBits & (RowBits(3) | RowBits(4) | RowBits(5));

// Outpost zones: d7 e7, c6-f6, b5-g5, c4-f4 for White, and their mirror for Black.
constexpr Bitboard WhiteZoneBits =
    (RowBits(1) & (FileBits(3) | FileBits(4))) | (RowBits(2) & CentreFileBits) |
    (RowBits(3) & ~(FileABits | FileHBits)) | (RowBits(4) & CentreFileBits);
constexpr Bitboard BlackZoneBits =
    (RowBits(6) & (FileBits(3) | FileBits(4))) | (RowBits(5) & CentreFileBits) |
    (RowBits(4) & ~(FileABits | FileHBits)) | (RowBits(3) & CentreFileBits);

// Squares of the given files on rows from first to last (inclusive), empty when first > last.
constexpr Bitboard SpanBits(int fileLow, int fileHigh, int first, int last) {
  Bitboard set = 0;
  for (int row = first; row <= last; ++row)
    for (int file = fileLow; file <= fileHigh; ++file)
      if (file >= 0 && file <= 7 && row >= 0 && row <= 7) set |= SquareBit(8 * row + file);
  return set;
}

// Per-square pawn masks, indexed [colour][square]. "Front" is toward rank 8 for White and toward
// rank 1 for Black. Rows off the board are simply absent, so pawns on the back ranks of set-up
// positions get well-defined (possibly empty) masks.
struct PawnMasks {
  Bitboard frontFile[2][64];      // own file in front of the pawn
};

constexpr PawnMasks BuildPawnMasks() {
  PawnMasks m{};
  for (int s = 0; s < 64; ++s) {
    const int f = File(s), r = Row(s);
    m.frontFile[White][s] = SpanBits(f, f, 0, r - 1);
    m.frontFile[Black][s] = SpanBits(f, f, r + 1, 7);
  }
  return m;
}

inline constexpr PawnMasks PawnMask = BuildPawnMasks();
