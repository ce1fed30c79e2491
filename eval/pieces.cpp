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
  int32_t sum = 0;
  for (Bitboard set = passers; set;) {
    const int s = PopLsb(set);
    const int f = File(s), r = Row(s);
    sum += (b * PassedMiddlegameValue[r] + (32 - b) * PassedEndgameValue[r]) / 32;
    if (b == 0) {
      // A pawn on rank 1 (set-up positions only) has no square behind it; it is taken as it stands.
      const int from = (board.side == White || r == 7) ? s : s + 8;
      if (!(WhitePawnSquare[from] & SquareBit(blackKing))) sum += 50 * (7 - Row(from));
    } else if (b <= 9) {
      if (PawnMask.frontFile[White][s] & SquareBit(blackKing))
        sum -= 20;
      else
        sum += 10 * Distance[s][blackKing];
      if (std::abs(File(whiteKing) - f) == 1 && (Row(whiteKing) == r || Row(whiteKing) == r - 1))
        sum += 12;
    }
    if (r == 1 || r == 2) advancedFiles |= 1u << f;
  }
  sums.passer += sum + ConnectedPairs(advancedFiles);
}

void BlackPassers(const Board& board, Bitboard passers, EvalSums& sums) {
  const int w = sums.weight[White];
  const int blackKing = board.kingSquare[Black];
  const int whiteKing = board.kingSquare[White];
  uint32_t advancedFiles = 0;
  int32_t sum = 0;
  for (Bitboard set = passers; set;) {
    const int s = PopLsb(set);
    const int f = File(s), r = Row(s);
    const int mirrored = Row(FlipSquare(s));
    sum -=
        (w * PassedMiddlegameValue[mirrored] + (32 - w) * PassedEndgameValue[mirrored]) / 32;
    if (w == 0) {
      const int from = (board.side == Black || r == 0) ? s : s - 8;
      if (!(BlackPawnSquare[from] & SquareBit(whiteKing))) sum -= 50 * Row(from);
    } else if (w <= 9) {
      if (PawnMask.frontFile[Black][s] & SquareBit(whiteKing))
        sum += 20;
      else
        sum -= 10 * Distance[s][whiteKing];
      if (std::abs(File(blackKing) - f) == 1 && (Row(blackKing) == r || Row(blackKing) == r + 1))
        sum -= 12;
    }
    if (r == 5 || r == 6) advancedFiles |= 1u << f;
  }
  sums.passer -= ConnectedPairs(advancedFiles) - sum;
}

}  // namespace

void PassedPawnTerms(const Board& board, const PawnEntry& entry, EvalSums& sums) {
  WhitePassers(board, entry.passed & board.pieces[WhitePawn], sums);
  BlackPassers(board, entry.passed & board.pieces[BlackPawn], sums);
}

void PieceTerms(const Board& board, const PawnEntry& entry, EvalSums& sums) {
  // The sums are kept in locals and added once at the end: written through the reference, each
  // addition would be stored and the pawn entry's fields reloaded after it.
  int32_t placement = 0, mobility = 0, whiteSafety = 0, blackSafety = 0;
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

  // knights and bishops on outposts and in front of weak pawns, counted as sets
  const Bitboard whiteKnights = board.pieces[WhiteKnight], blackKnights = board.pieces[BlackKnight];
  const Bitboard whiteBishops = board.pieces[WhiteBishop], blackBishops = board.pieces[BlackBishop];
  placement += 5 * PopCount(whiteKnights & whiteOutposts) - 5 * PopCount(blackKnights & blackOutposts);
  placement += 10 * PopCount(whiteKnights & whiteFrontOfWeak) -
               10 * PopCount(blackKnights & blackFrontOfWeak);
  placement += 4 * PopCount(whiteBishops & whiteOutposts) - 4 * PopCount(blackBishops & blackOutposts);
  placement += 8 * PopCount(whiteBishops & whiteFrontOfWeak) -
               8 * PopCount(blackBishops & blackFrontOfWeak);
  // a bishop on a7 or h7 shut in by a pawn on b6 or g6 (and the mirror for Black)
  if ((whiteBishops & SquareBit(A7)) && (blackPawns & SquareBit(B6))) placement -= 75;
  if ((whiteBishops & SquareBit(H7)) && (blackPawns & SquareBit(G6))) placement -= 75;
  if ((blackBishops & SquareBit(A2)) && (whitePawns & SquareBit(B3))) placement += 75;
  if ((blackBishops & SquareBit(H2)) && (whitePawns & SquareBit(G3))) placement += 75;

  // knights
  for (Bitboard set = whiteKnights; set;) {
    const int s = PopLsb(set);
    placement += KnightSquareValue[s];
    blackSafety += 3 * Distance[s][blackKing] - 21;
  }
  for (Bitboard set = blackKnights; set;) {
    const int s = PopLsb(set);
    placement -= KnightSquareValue[FlipSquare(s)];
    whiteSafety += 3 * Distance[s][whiteKing] - 21;
  }

  // bishops: the attack set holds the squares of the diagonal walks, each stopping after the
  // first occupied square
  for (Bitboard set = whiteBishops; set;) {
    const int s = PopLsb(set);
    placement += BishopSquareValue[s];
    mobility += 3 * BishopAttackSize(s, occupancy);
    blackSafety += 3 * Distance[s][blackKing] - 21;
  }
  for (Bitboard set = blackBishops; set;) {
    const int s = PopLsb(set);
    placement -= BishopSquareValue[FlipSquare(s)];
    mobility -= 3 * BishopAttackSize(s, occupancy);
    whiteSafety += 3 * Distance[s][whiteKing] - 21;
  }

  // rooks: the walks pass through rooks of the same colour, so those are left out of the
  // occupancy; the count along the file weighs double
  const Bitboard whiteRookView = occupancy & ~board.pieces[WhiteRook];
  for (Bitboard set = board.pieces[WhiteRook]; set;) {
    const int s = PopLsb(set);
    const int f = File(s);
    if (Row(s) == 1 && Row(blackKing) <= 1) placement += 20;
    if (entry.rearRow[White][f + 1] == 0) {
      placement += entry.rearRow[Black][f + 1] == 7 ? 15 : 10;
      blackSafety += 5 * std::abs(f - File(blackKing)) - 35;
    }
    mobility += RookReachSize(s, whiteRookView);
  }
  const Bitboard blackRookView = occupancy & ~board.pieces[BlackRook];
  for (Bitboard set = board.pieces[BlackRook]; set;) {
    const int s = PopLsb(set);
    const int f = File(s);
    if (Row(s) == 6 && Row(whiteKing) >= 6) placement -= 20;
    if (entry.rearRow[Black][f + 1] == 7) {
      placement -= entry.rearRow[White][f + 1] == 0 ? 15 : 10;
      whiteSafety += 5 * std::abs(f - File(whiteKing)) - 35;
    }
    mobility -= RookReachSize(s, blackRookView);
  }

  // queens: early in the game an unmoved-king side is only asked to keep its queen at home
  if (board.ply < 16 && !CastledAny(board.castling, White)) {
    if (board.pieces[WhiteQueen] && board.mailbox[D1] != WhiteQueen) placement -= 10;
  } else {
    for (Bitboard set = board.pieces[WhiteQueen]; set;) {
      const int s = PopLsb(set);
      if (Row(s) == 1 && Row(blackKing) <= 1) placement += 5;
      blackSafety += 5 * Distance[s][blackKing] - 35;
    }
  }
  if (board.ply < 16 && !CastledAny(board.castling, Black)) {
    if (board.pieces[BlackQueen] && board.mailbox[D8] != BlackQueen) placement += 10;
  } else {
    for (Bitboard set = board.pieces[BlackQueen]; set;) {
      const int s = PopLsb(set);
      if (Row(s) == 6 && Row(whiteKing) >= 6) placement -= 5;
      whiteSafety += 5 * Distance[s][whiteKing] - 35;
    }
  }
  sums.placement += placement;
  sums.mobility += mobility;
  sums.kingSafety[White] += whiteSafety;
  sums.kingSafety[Black] += blackSafety;
}
