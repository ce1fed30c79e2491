// Passed pawns and the knight, bishop, rook and queen terms.
#include <cstdlib>

#include "eval/tables.h"
#include "eval/terms.h"

namespace {

constexpr int A7 = 8, H7 = 15, B6 = 17, G6 = 22;
constexpr int A2 = 48, H2 = 55, B3 = 41, G3 = 46;
constexpr int D8 = 3, D1 = 59;

constexpr bool CastledAny(uint8_t castling, int colour) {
  return castling & (colour == White ? CastledWhiteShort | CastledWhiteLong
                                     : CastledBlackShort | CastledBlackLong);
}

// Adds 150 for every two neighbouring files in the mask (three in a row make two pairs).
inline int32_t ConnectedPairs(uint32_t fileMask) {
  return 150 * PopCount(fileMask & (fileMask >> 1));
}

void WhitePassers(const Board& board, Bitboard passers, EvalSums& sums) {
  const int b = sums.weight[Black];
  const int blackKing = board.kingSquare[Black];
  const int whiteKing = board.kingSquare[White];
  uint32_t advancedFiles = 0;
  for (Bitboard set = passers; set;) {
    const int s = PopLsb(set);
    const int f = File(s), r = Row(s);
    sums.passer += (b * PassedMiddlegameValue[r] + (32 - b) * PassedEndgameValue[r]) / 32;
    if (b == 0) {
      // A pawn on rank 1 (set-up positions only) has no square behind it; it is taken as it stands.
      const int from = (board.side == White || r == 7) ? s : s + 8;
      if (!(WhitePawnSquare[from] & SquareBit(blackKing))) sums.passer += 50 * (7 - Row(from));
    } else if (b <= 9) {
      if (PawnMask.frontFile[White][s] & SquareBit(blackKing))
        sums.passer -= 20;
      else
        sums.passer += 10 * Distance[s][blackKing];
      if (std::abs(File(whiteKing) - f) == 1 && (Row(whiteKing) == r || Row(whiteKing) == r - 1))
        sums.passer += 12;
    }
    if (r == 1 || r == 2) advancedFiles |= 1u << f;
  }
  sums.passer += ConnectedPairs(advancedFiles);
}

void BlackPassers(const Board& board, Bitboard passers, EvalSums& sums) {
  const int w = sums.weight[White];
  const int blackKing = board.kingSquare[Black];
  const int whiteKing = board.kingSquare[White];
  uint32_t advancedFiles = 0;
  for (Bitboard set = passers; set;) {
    const int s = PopLsb(set);
    const int f = File(s), r = Row(s);
    const int mirrored = Row(FlipSquare(s));
    sums.passer -=
        (w * PassedMiddlegameValue[mirrored] + (32 - w) * PassedEndgameValue[mirrored]) / 32;
    if (w == 0) {
      const int from = (board.side == Black || r == 0) ? s : s - 8;
      if (!(BlackPawnSquare[from] & SquareBit(whiteKing))) sums.passer -= 50 * Row(from);
    } else if (w <= 9) {
      if (PawnMask.frontFile[Black][s] & SquareBit(whiteKing))
        sums.passer += 20;
      else
        sums.passer -= 10 * Distance[s][whiteKing];
      if (std::abs(File(blackKing) - f) == 1 && (Row(blackKing) == r || Row(blackKing) == r + 1))
        sums.passer -= 12;
    }
    if (r == 5 || r == 6) advancedFiles |= 1u << f;
  }
  sums.passer -= ConnectedPairs(advancedFiles);
}

}  // namespace

void PassedPawnTerms(const Board& board, const PawnEntry& entry, EvalSums& sums) {
  WhitePassers(board, entry.passed & board.pieces[WhitePawn], sums);
  BlackPassers(board, entry.passed & board.pieces[BlackPawn], sums);
}

void PieceTerms(const Board& board, const PawnEntry& entry, EvalSums& sums) {
  const Bitboard occupancy = Occupancy(board);
  const int whiteKing = board.kingSquare[White];
  const int blackKing = board.kingSquare[Black];
  const Bitboard whitePawns = board.pieces[WhitePawn];
  const Bitboard blackPawns = board.pieces[BlackPawn];
  // A piece here stands just in front of an enemy weak pawn, inside its own zone.
  const Bitboard whiteFrontOfWeak = (entry.weak[Black] >> 8) & WhiteZoneBits;
  const Bitboard blackFrontOfWeak = (entry.weak[White] << 8) & BlackZoneBits;
  const Bitboard whiteOutposts = WhiteZoneBits & entry.attacks[White] & entry.neverAttacked[Black];
  const Bitboard blackOutposts = BlackZoneBits & entry.attacks[Black] & entry.neverAttacked[White];

  // knights
  for (Bitboard set = board.pieces[WhiteKnight]; set;) {
    const int s = PopLsb(set);
    const Bitboard bit = SquareBit(s);
    sums.placement += KnightSquareValue[s];
    sums.kingSafety[Black] += 3 * Distance[s][blackKing] - 21;
    if (whiteOutposts & bit) sums.placement += 5;
    if (whiteFrontOfWeak & bit) sums.placement += 10;
  }
  for (Bitboard set = board.pieces[BlackKnight]; set;) {
    const int s = PopLsb(set);
    const Bitboard bit = SquareBit(s);
    sums.placement -= KnightSquareValue[FlipSquare(s)];
    sums.kingSafety[White] += 3 * Distance[s][whiteKing] - 21;
    if (blackOutposts & bit) sums.placement -= 5;
    if (blackFrontOfWeak & bit) sums.placement -= 10;
  }

  // bishops: the attack set holds the squares of the diagonal walks, each stopping after the
  // first occupied square
  for (Bitboard set = board.pieces[WhiteBishop]; set;) {
    const int s = PopLsb(set);
    const Bitboard bit = SquareBit(s);
    sums.placement += BishopSquareValue[s];
    sums.mobility += 3 * BishopAttackSize(s, occupancy);
    sums.kingSafety[Black] += 3 * Distance[s][blackKing] - 21;
    if ((s == A7 && (blackPawns & SquareBit(B6))) || (s == H7 && (blackPawns & SquareBit(G6))))
      sums.placement -= 75;
    if (whiteOutposts & bit) sums.placement += 4;
    if (whiteFrontOfWeak & bit) sums.placement += 8;
  }
  for (Bitboard set = board.pieces[BlackBishop]; set;) {
    const int s = PopLsb(set);
    const Bitboard bit = SquareBit(s);
    sums.placement -= BishopSquareValue[FlipSquare(s)];
    sums.mobility -= 3 * BishopAttackSize(s, occupancy);
    sums.kingSafety[White] += 3 * Distance[s][whiteKing] - 21;
    if ((s == A2 && (whitePawns & SquareBit(B3))) || (s == H2 && (whitePawns & SquareBit(G3))))
      sums.placement += 75;
    if (blackOutposts & bit) sums.placement -= 4;
    if (blackFrontOfWeak & bit) sums.placement -= 8;
  }

  // rooks: the walks pass through rooks of the same colour, so those are left out of the
  // occupancy; the count along the file weighs double
  const Bitboard whiteRookView = occupancy & ~board.pieces[WhiteRook];
  for (Bitboard set = board.pieces[WhiteRook]; set;) {
    const int s = PopLsb(set);
    const int f = File(s);
    if (Row(s) == 1 && Row(blackKing) <= 1) sums.placement += 20;
    if (entry.rearRow[White][f + 1] == 0) {
      sums.placement += entry.rearRow[Black][f + 1] == 7 ? 15 : 10;
      sums.kingSafety[Black] += 5 * std::abs(f - File(blackKing)) - 35;
    }
    sums.mobility += RookReachSize(s, whiteRookView);
  }
  const Bitboard blackRookView = occupancy & ~board.pieces[BlackRook];
  for (Bitboard set = board.pieces[BlackRook]; set;) {
    const int s = PopLsb(set);
    const int f = File(s);
    if (Row(s) == 6 && Row(whiteKing) >= 6) sums.placement -= 20;
    if (entry.rearRow[Black][f + 1] == 7) {
      sums.placement -= entry.rearRow[White][f + 1] == 0 ? 15 : 10;
      sums.kingSafety[White] += 5 * std::abs(f - File(whiteKing)) - 35;
    }
    sums.mobility -= RookReachSize(s, blackRookView);
  }

  // queens: early in the game an unmoved-king side is only asked to keep its queen at home
  if (board.ply < 16 && !CastledAny(board.castling, White)) {
    if (board.pieces[WhiteQueen] && board.mailbox[D1] != WhiteQueen) sums.placement -= 10;
  } else {
    for (Bitboard set = board.pieces[WhiteQueen]; set;) {
      const int s = PopLsb(set);
      if (Row(s) == 1 && Row(blackKing) <= 1) sums.placement += 5;
      sums.kingSafety[Black] += 5 * Distance[s][blackKing] - 35;
    }
  }
  if (board.ply < 16 && !CastledAny(board.castling, Black)) {
    if (board.pieces[BlackQueen] && board.mailbox[D8] != BlackQueen) sums.placement += 10;
  } else {
    for (Bitboard set = board.pieces[BlackQueen]; set;) {
      const int s = PopLsb(set);
      if (Row(s) == 6 && Row(whiteKing) >= 6) sums.placement -= 5;
      sums.kingSafety[White] += 5 * Distance[s][whiteKing] - 35;
    }
  }
}
