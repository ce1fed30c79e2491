// Static exchange evaluation on one square, with x-rays through the shrinking occupancy.
#include "search/see.h"

#include "board/bitboard.h"
#include "board/move.h"

namespace {

// The colour's attackers of the square within the occupancy. Sliders are looked up against the
// occupancy itself, so a piece removed from it uncovers the one behind (x-ray).
inline Bitboard ExchangeAttackers(const Board& board, int target, int colour, Bitboard occupancy) {
  const Bitboard diagonal = board.pieces[MakePiece(Bishop, colour)] | board.pieces[MakePiece(Queen, colour)];
  const Bitboard straight = board.pieces[MakePiece(Rook, colour)] | board.pieces[MakePiece(Queen, colour)];
  const Bitboard set = (PawnAttacks[target][colour ^ 1] & board.pieces[MakePiece(Pawn, colour)]) |
                       (KnightAttacks[target] & board.pieces[MakePiece(Knight, colour)]) |
                       (KingAttacks[target] & board.pieces[MakePiece(King, colour)]) |
                       (BishopAttacks(target, occupancy) & diagonal) |
                       (RookAttacks(target, occupancy) & straight);
  return set & occupancy;
}

// Least valuable attacker; among equal values the first in PopLsb order stays chosen.
inline int CheapestAttacker(const Board& board, Bitboard attackers, int& value) {
  int best = PopLsb(attackers);
  value = PieceValue[board.mailbox[best]];
  while (attackers) {
    const int square = PopLsb(attackers);
    const int v = PieceValue[board.mailbox[square]];
    if (v < value) {
      value = v;
      best = square;
    }
  }
  return best;
}

}  // namespace

int RecaptureValue(const Board& board, int target, int colour, int standing, int pieceValue,
                   Bitboard occupancy) {
  const Bitboard attackers = ExchangeAttackers(board, target, colour, occupancy);
  if (attackers == 0) return standing;
  int value;
  const int square = CheapestAttacker(board, attackers, value);
  const int other = RecaptureValue(board, target, colour ^ 1, -(standing + pieceValue), value,
                                   occupancy & ~SquareBit(square));
  return standing > -other ? standing : -other;
}

int StaticExchange(const Board& board, MoveCode move) {
  const int from = MoveFrom(move);
  const int target = MoveTo(move);
  const int promotion = MovePromotion(move);
  const int mover = PieceColour(MovePiece(move));

  int gain = PieceValue[MoveCaptured(move)];
  if (promotion) gain += PieceValue[promotion] - PieceValue[WhitePawn];
  const int standingValue = PieceValue[promotion ? promotion : MovePiece(move)];
  const Bitboard occupancy = Occupancy(board) & ~SquareBit(from);

  const Bitboard attackers = ExchangeAttackers(board, target, mover ^ 1, occupancy);
  if (attackers == 0) return gain;
  int value;
  const int square = CheapestAttacker(board, attackers, value);
  const int reply = RecaptureValue(board, target, mover, gain - standingValue, value,
                                   occupancy & ~SquareBit(square));
  return gain < reply ? gain : reply;
}
