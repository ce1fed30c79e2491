// The evaluation frame: draw rules, lazy cut, material weights, kings, the pawn terms that need
// the other pieces, and the final blend into a score for the side to move.
#include "eval/eval.h"

#include "eval/pawns.h"
#include "eval/tables.h"
#include "eval/terms.h"

namespace {

// Material beyond this distance outside the window cannot be brought back by positional terms.
constexpr int32_t LazyMargin = 415;

constexpr uint8_t CastledBits[2] = {CastledWhiteShort | CastledWhiteLong,
                                    CastledBlackShort | CastledBlackLong};
constexpr uint8_t ShortRight[2] = {CastleWhiteShort, CastleBlackShort};
constexpr uint8_t LongRight[2] = {CastleWhiteLong, CastleBlackLong};

// Shelter of a king on its three files, from its own point of view. Rows are read in White's
// orientation: a black king's rows are mirrored.
int32_t Shelter(const PawnEntry& entry, int colour, int kingSquare) {
  const int kingFile = File(kingSquare);
  const int32_t* own = entry.rearRow[colour];
  const int32_t* enemy = entry.rearRow[colour ^ 1];
  const int32_t ownNone = colour == White ? 0 : 7;
  const int32_t enemyNone = 7 - ownNone;
  int32_t sum = 0;
  if (kingFile == 3 || kingFile == 4) {
    for (int file = kingFile - 1; file <= kingFile + 1; ++file) {
      if (own[file + 1] != ownNone) continue;
      sum += enemy[file + 1] == enemyNone ? -15 : -10;
    }
    return sum;
  }
  const int first = kingFile <= 2 ? 0 : 5;
  for (int file = first; file < first + 3; ++file) {
    const int ownRow = colour == White ? own[file + 1] : 7 - own[file + 1];
    const int enemyRow = colour == White ? enemy[file + 1] : 7 - enemy[file + 1];
    sum += OwnShelterValue[ownRow] + EnemyShelterValue[enemyRow];
  }
  return sum;
}

// The base of each king's safety, or its endgame placement once the opponent is weak.
void KingTerms(const Board& board, const PawnEntry& entry, EvalSums& sums) {
  for (int colour = White; colour <= Black; ++colour) {
    const int king = board.kingSquare[colour];
    const int square = colour == White ? king : FlipSquare(king);
    if (sums.weight[colour ^ 1] < 10) {
      sums.placement += colour == White ? KingEndgameValue[square] : -KingEndgameValue[square];
      sums.kingSafety[colour] = 0;
      continue;
    }
    int32_t safety = KingMiddlegameValue[square] + Shelter(entry, colour, king);
    if (!(board.castling & CastledBits[colour])) {
      if (!(board.castling & ShortRight[colour])) safety -= 20;
      if (!(board.castling & LongRight[colour])) safety -= 10;
    }
    sums.kingSafety[colour] = safety;
  }
}

// Pawn terms that depend on the other pieces or on empty squares, so cannot be cached.
int32_t PawnPieceTerms(const Board& board) {
  const Bitboard whitePawns = board.pieces[WhitePawn];
  const Bitboard blackPawns = board.pieces[BlackPawn];
  const Bitboard occupancy = Occupancy(board);
  const Bitboard whitePieces = board.occupied[White] & ~whitePawns & ~board.pieces[WhiteKing];
  const Bitboard blackPieces = board.occupied[Black] & ~blackPawns & ~board.pieces[BlackKing];
  int32_t sum = 0;
  // blocked by an own piece: White's front squares are one row up (bit shift 8), Black's down
  sum -= 10 * PopCount((whitePawns << 8) & whitePieces);
  sum += 10 * PopCount((blackPawns >> 8) & blackPieces);
  // mobile centre pawns
  sum += 5 * PopCount(whitePawns & WhiteCentreBits & ~(occupancy >> 8));
  sum -= 5 * PopCount(blackPawns & BlackCentreBits & ~(occupancy << 8));
  // centre duos: the centre masks hold files c to f only, so a shift by one cannot wrap
  const Bitboard whiteCentre = whitePawns & WhiteCentreBits;
  const Bitboard blackCentre = blackPawns & BlackCentreBits;
  sum += 5 * PopCount(whiteCentre & (whiteCentre >> 1));
  sum -= 5 * PopCount(blackCentre & (blackCentre >> 1));
  return sum;
}

constexpr bool IsLoneMinor(int32_t material) { return material == KnightValue || material == BishopValue; }

}  // namespace

int MaterialWeight(const Board& board, int colour) {
  const int32_t weight =
      3 * (board.pieceCount[MakePiece(Knight, colour)] + board.pieceCount[MakePiece(Bishop, colour)]) +
      5 * board.pieceCount[MakePiece(Rook, colour)] + 10 * board.pieceCount[MakePiece(Queen, colour)];
  return weight < 32 ? weight : 32;
}

int Evaluate(const Board& board, int alpha, int beta) {
  const int32_t whiteMaterial = board.material[White];
  const int32_t blackMaterial = board.material[Black];

  if (IsMaterialDraw(board)) return 0;

  // lazy cut on material alone
  const int32_t materialDiff = whiteMaterial - blackMaterial;
  const int32_t relative = board.side == White ? materialDiff : -materialDiff;
  if (relative > beta + LazyMargin) return beta;
  if (relative < alpha - LazyMargin) return alpha;

  EvalSums sums{};
  sums.weight[White] = MaterialWeight(board, White);
  sums.weight[Black] = MaterialWeight(board, Black);

  const PawnEntry& entry = ProbePawnEntry(board);
  sums.structure = entry.score;

  KingTerms(board, entry, sums);
  sums.structure += PawnPieceTerms(board);
  PassedPawnTerms(board, entry, sums);
  PieceTerms(board, entry, sums);

  // total, with the king blend divided once over the whole difference
  int32_t score = materialDiff + sums.passer + sums.placement + sums.mobility + sums.structure +
                  (sums.weight[Black] * sums.kingSafety[White] -
                   sums.weight[White] * sums.kingSafety[Black]) / 32;

  // a single minor piece without pawns never wins
  if (score > 0 && board.pieceCount[WhitePawn] == 0 && IsLoneMinor(whiteMaterial)) score = 0;
  if (score < 0 && board.pieceCount[BlackPawn] == 0 && IsLoneMinor(blackMaterial)) score = 0;

  return board.side == White ? score : -score;
}
