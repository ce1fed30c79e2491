// Static exchange evaluation on one square, with x-rays through the shrinking occupancy.
#include "search/see.h"

#include "board/bitboard.h"
#include "board/move.h"

namespace {

// Cheapest first: the king counts 0 here, so it always goes first when it attacks.
constexpr int ExchangeOrder[6] = {King, Pawn, Knight, Bishop, Rook, Queen};

// An exchange on one square never has more steps than pieces on the board.
constexpr int MaxExchangeSteps = 64;

}  // namespace

// The exchange is played out as a list of standings, one per capture, and then folded back from
// the last one: each side takes the better of stopping and going on. The attackers of both colours
// are collected once; a piece that leaves the square's lines can only uncover a slider behind it
// on its own line, so only that line is looked up again (the x-ray).
int RecaptureValue(const Board& board, int target, int colour, int standing, int pieceValue,
                   Bitboard occupancy) {
  const Bitboard diagonal = board.pieces[WhiteBishop] | board.pieces[BlackBishop] |
                            board.pieces[WhiteQueen] | board.pieces[BlackQueen];
  const Bitboard straight = board.pieces[WhiteRook] | board.pieces[BlackRook] |
                            board.pieces[WhiteQueen] | board.pieces[BlackQueen];
  Bitboard attackers = (PawnAttacks[target][Black] & board.pieces[WhitePawn]) |
                       (PawnAttacks[target][White] & board.pieces[BlackPawn]) |
                       (KnightAttacks[target] & (board.pieces[WhiteKnight] | board.pieces[BlackKnight])) |
                       (KingAttacks[target] & (board.pieces[WhiteKing] | board.pieces[BlackKing])) |
                       (BishopAttacks(target, occupancy) & diagonal) |
                       (RookAttacks(target, occupancy) & straight);
  attackers &= occupancy;

  int standings[MaxExchangeSteps];
  int steps = 0;
  while (steps < MaxExchangeSteps) {
    const Bitboard ours = attackers & board.occupied[colour];
    if (!ours) break;
    int type = King;
    Bitboard set = 0;
    for (int kind : ExchangeOrder) {
      set = ours & board.pieces[MakePiece(kind, colour)];
      if (set) {
        type = kind;
        break;
      }
    }
    const int square = LsbSquare(set);
    standings[steps++] = standing;
    standing = -(standing + pieceValue);
    pieceValue = PieceValue[MakePiece(type, colour)];
    colour ^= 1;
    occupancy &= ~SquareBit(square);
    attackers &= occupancy;
    if (type != Knight) {
      if (type != Rook) attackers |= BishopAttacks(target, occupancy) & diagonal & occupancy;
      if (type != Pawn && type != Bishop)
        attackers |= RookAttacks(target, occupancy) & straight & occupancy;
    }
  }
  // the side without a capture keeps its standing; every side before it chooses
  while (steps > 0) {
    const int stop = standings[--steps];
    standing = stop > -standing ? stop : -standing;
  }
  return standing;
}

// The opponent answers first: from its side the exchange stands at minus the gain, with the moved
// piece (or the promoted one) on the square.
int StaticExchange(const Board& board, MoveCode move) {
  const int promotion = MovePromotion(move);
  const int mover = PieceColour(MovePiece(move));
  int gain = PieceValue[MoveCaptured(move)];
  if (promotion) gain += PieceValue[promotion] - PieceValue[WhitePawn];
  const int standingValue = PieceValue[promotion ? promotion : MovePiece(move)];
  const Bitboard occupancy = Occupancy(board) & ~SquareBit(MoveFrom(move));
  return -RecaptureValue(board, MoveTo(move), mover ^ 1, -gain, standingValue, occupancy);
}
