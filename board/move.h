// The move word and the move texts: coordinate notation and standard algebraic notation (SAN),
// in and out.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/board.h"

constexpr MoveCode MakeMoveCode(uint8_t from, uint8_t to, uint8_t piece, uint8_t captured,
                                uint8_t promotion) {
  return MoveCode(from) | MoveCode(to) << 6 | MoveCode(piece) << 12 | MoveCode(captured) << 16 |
         MoveCode(promotion) << 20;
}

// Set on a castling of a Chess960 board, whose word goes from the king's square to its own rook's
// (the king takes its rook). A normal-chess board writes castling as the king's two-step (e1g1)
// without it, so that normal chess keeps its move words.
constexpr MoveCode CastlingFlag = MoveCode(1) << 24;

// Where a Chess960 castling puts the king and the rook (where they stand after castling in normal
// chess), and its has-castled mark.
struct CastleLanding {
  int kingTo, rookTo, mark;
};
constexpr CastleLanding LandingOf(int king, int rook) {
  const int home = king & 56;
  if (File(rook) > File(king))
    return {home + 6, home + 5, home ? CastledWhiteShort : CastledBlackShort};
  return {home + 2, home + 3, home ? CastledWhiteLong : CastledBlackLong};
}

constexpr int MoveFrom(MoveCode move) { return move & 63; }
constexpr int MoveTo(MoveCode move) { return (move >> 6) & 63; }
constexpr int MovePiece(MoveCode move) { return (move >> 12) & 15; }
constexpr int MoveCaptured(MoveCode move) { return (move >> 16) & 15; }
constexpr int MovePromotion(MoveCode move) { return (move >> 20) & 15; }
// Captures or promotes: the moves keyed by their exchange value.
constexpr bool IsTactical(MoveCode move) { return (move & 0xFF0000) != 0; }

// Buffers of this size hold any move text.
constexpr int MoveTextSize = 16;

// Coordinate notation ("e2e4", "e7e8q"); returns the buffer.
char* MoveToText(MoveCode move, char* buffer);
// Standard algebraic notation of a legal move in the position before it (no check signs).
char* MoveToSan(const Board& board, MoveCode move, char* buffer);
// The move word of a coordinate text, or 0 when the text is not one. Legality is not tested. On a
// Chess960 board the king taking its own rook is castling, and so are O-O and O-O-O.
MoveCode ParseMove(const Board& board, const char* text);
// The legal move that a SAN text names, or 0 when it names none or more than one. Read as games
// in the wild write it: check and mate signs and the marks !, ? after it, castling with zeros
// (0-0), a promotion without its = sign (e8Q), more disambiguation than needed (Ngf3, Ng1f3) and
// a dash between the squares. On a Chess960 board O-O and O-O-O are its castlings too.
MoveCode ParseSan(const Board& board, std::string_view text);
