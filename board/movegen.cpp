// Legal move generation and attack queries.
#include "board/movegen.h"

#include "board/move.h"

MoveList PlyMoves[MaxPly];

namespace {

enum GenKind : uint8_t { GenAllMoves, GenEvasionMoves, GenCaptureMoves };

// Pins of the side to move, found once per generation: for each pinned piece, the squares
// between its king and the pinner plus the pinner's square. The same masks as PinMask gives.
struct Pins {
  Bitboard pinned;
  Bitboard line[64];
};

template <int Us>
inline void FindPins(Pins& pins, const Board& board, int king, Bitboard occupancy) {
  constexpr int Them = Us ^ 1;
  const Bitboard queens = board.pieces[MakePiece(Queen, Them)];
  Bitboard snipers =
      (BishopRays[king] & (board.pieces[MakePiece(Bishop, Them)] | queens)) |
      (RookRays[king] & (board.pieces[MakePiece(Rook, Them)] | queens));
  pins.pinned = 0;
  while (snipers) {
    const int sniper = PopLsb(snipers);
    const Bitboard blockers = Between[king][sniper] & occupancy;
    if (blockers && !(blockers & (blockers - 1)) && (blockers & board.occupied[Us])) {
      pins.pinned |= blockers;
      pins.line[LsbSquare(blockers)] = Between[king][sniper] | SquareBit(sniper);
    }
  }
}

inline Bitboard PinOf(const Pins& pins, int square) {
  return (pins.pinned & SquareBit(square)) ? pins.line[square] : AllSquares;
}

template <int Us>
inline void AddPromotions(MoveList& list, int from, int to, int captured) {
  const uint8_t pawn = MakePiece(Pawn, Us);
  AddMove(list, MakeMoveCode(from, to, pawn, captured, MakePiece(Queen, Us)));
  AddMove(list, MakeMoveCode(from, to, pawn, captured, MakePiece(Rook, Us)));
  AddMove(list, MakeMoveCode(from, to, pawn, captured, MakePiece(Bishop, Us)));
  AddMove(list, MakeMoveCode(from, to, pawn, captured, MakePiece(Knight, Us)));
}

template <int Colour>
inline bool Attacked(const Board& board, int square, Bitboard occupancy) {
  const Bitboard queens = board.pieces[MakePiece(Queen, Colour)];
  return (PawnAttacks[square][Colour ^ 1] & board.pieces[MakePiece(Pawn, Colour)]) ||
         (KnightAttacks[square] & board.pieces[MakePiece(Knight, Colour)]) ||
         (KingAttacks[square] & board.pieces[MakePiece(King, Colour)]) ||
         (BishopAttacks(square, occupancy) & (board.pieces[MakePiece(Bishop, Colour)] | queens)) ||
         (RookAttacks(square, occupancy) & (board.pieces[MakePiece(Rook, Colour)] | queens));
}

template <int Us, int Kind>
inline void AddPieceMoves(MoveList& list, const Board& board, const Pins& pins, int piece,
                          Bitboard targets, Bitboard occupancy) {
  for (Bitboard set = board.pieces[piece]; set;) {
    const int from = PopLsb(set);
    Bitboard attacks;
    switch (piece >> 1) {
      case Knight: attacks = KnightAttacks[from]; break;
      case Bishop: attacks = BishopAttacks(from, occupancy); break;
      case Rook: attacks = RookAttacks(from, occupancy); break;
      default: attacks = QueenAttacks(from, occupancy); break;
    }
    for (Bitboard to = attacks & targets & PinOf(pins, from); to;) {
      const int square = PopLsb(to);
      AddMove(list, MakeMoveCode(from, square, piece, board.mailbox[square], 0));
    }
  }
}

// The generators share one body: Kind selects which targets count, blocks the checks when in
// check (targets) and keeps the king off the checking lines (flight).
template <int Us, int Kind>
void Generate(MoveList& list, const Board& board, Bitboard targets, Bitboard flight) {
  constexpr int Them = Us ^ 1;
  constexpr int Forward = Us == White ? -8 : 8;
  constexpr int StartRow = Us == White ? 6 : 1;
  constexpr int PromotionRow = Us == White ? 1 : 6;
  constexpr int LastRow = Us == White ? 0 : 7;
  constexpr int EnPassantRow = Us == White ? 2 : 5;
  constexpr uint8_t OurPawn = MakePiece(Pawn, Us);
  constexpr uint8_t TheirPawn = MakePiece(Pawn, Them);

  list.count = 0;
  const Bitboard occupancy = Occupancy(board);
  const Bitboard own = board.occupied[Us];
  const Bitboard enemy = board.occupied[Them];
  const int king = board.kingSquare[Us];
  Pins pins;
  FindPins<Us>(pins, board, king, occupancy);

  // pawns, one at a time: pushes, then captures
  if (targets) {
    for (Bitboard pawns = board.pieces[OurPawn]; pawns;) {
      const int from = PopLsb(pawns);
      const int row = Row(from);
      if (row == LastRow) continue;  // only a constructed position has one there
      const Bitboard pin = PinOf(pins, from) & targets;
      const int push = from + Forward;
      if (!board.mailbox[push]) {
        if (row == PromotionRow) {
          if (pin & SquareBit(push)) AddPromotions<Us>(list, from, push, 0);
        } else if constexpr (Kind != GenCaptureMoves) {
          if (pin & SquareBit(push)) AddMove(list, MakeMoveCode(from, push, OurPawn, 0, 0));
          if (row == StartRow && !board.mailbox[push + Forward] &&
              (pin & SquareBit(push + Forward)))
            AddMove(list, MakeMoveCode(from, push + Forward, OurPawn, 0, 0));
        }
      }
      for (Bitboard to = PawnAttacks[from][Us] & enemy & pin; to;) {
        const int square = PopLsb(to);
        if (row == PromotionRow)
          AddPromotions<Us>(list, from, square, board.mailbox[square]);
        else
          AddMove(list, MakeMoveCode(from, square, OurPawn, board.mailbox[square], 0));
      }
    }

    // en passant, only when the pawn that double-stepped really stands behind the square
    const int ep = board.epSquare;
    if (ep != NoSquare && Row(ep) == EnPassantRow && board.mailbox[ep - Forward] == TheirPawn &&
        (Kind != GenEvasionMoves || (targets & (SquareBit(ep - Forward) | SquareBit(ep))))) {
      const Bitboard without = occupancy ^ SquareBit(ep - Forward);
      const Bitboard theirDiagonal = board.pieces[MakePiece(Bishop, Them)] | board.pieces[MakePiece(Queen, Them)];
      for (Bitboard capturers = PawnAttacks[ep][Them] & board.pieces[OurPawn]; capturers;) {
        const int from = PopLsb(capturers);
        // The pin test misses a diagonal through the captured pawn itself. No game reaches one
        // (the king would have stood in check before the double step), but a FEN can.
        const Bitboard after = (without ^ SquareBit(from)) | SquareBit(ep);
        if ((PinMask(board, from, king, without, Them) & SquareBit(ep)) &&
            !(BishopAttacks(king, after) & theirDiagonal))
          AddMove(list, MakeMoveCode(from, ep, OurPawn, TheirPawn, 0));
      }
    }

    const Bitboard pieceTargets = Kind == GenCaptureMoves ? enemy : ~own & targets;
    AddPieceMoves<Us, Kind>(list, board, pins, MakePiece(Knight, Us), pieceTargets, occupancy);
    AddPieceMoves<Us, Kind>(list, board, pins, MakePiece(Bishop, Us), pieceTargets, occupancy);
    AddPieceMoves<Us, Kind>(list, board, pins, MakePiece(Rook, Us), pieceTargets, occupancy);
    AddPieceMoves<Us, Kind>(list, board, pins, MakePiece(Queen, Us), pieceTargets, occupancy);
  }

  // king
  constexpr uint8_t OurKing = MakePiece(King, Us);
  if (board.mailbox[king] != OurKing) return;  // a constructed position without a king
  const Bitboard kingTargets =
      KingAttacks[king] & (Kind == GenCaptureMoves ? enemy : ~own & flight);
  for (Bitboard to = kingTargets; to;) {
    const int square = PopLsb(to);
    if (!Attacked<Them>(board, square, occupancy))
      AddMove(list, MakeMoveCode(king, square, OurKing, board.mailbox[square], 0));
  }

  // castling; the rights vouch for king and rook standing at home
  if constexpr (Kind == GenAllMoves) {
    constexpr int Home = Us == White ? 60 : 4;
    constexpr uint8_t ShortRight = Us == White ? CastleWhiteShort : CastleBlackShort;
    constexpr uint8_t LongRight = Us == White ? CastleWhiteLong : CastleBlackLong;
    if ((board.castling & ShortRight) && !board.mailbox[Home + 1] && !board.mailbox[Home + 2] &&
        !Attacked<Them>(board, Home + 1, occupancy) && !Attacked<Them>(board, Home + 2, occupancy))
      AddMove(list, MakeMoveCode(Home, Home + 2, OurKing, 0, 0));
    if ((board.castling & LongRight) && !board.mailbox[Home - 1] && !board.mailbox[Home - 2] &&
        !board.mailbox[Home - 3] && !Attacked<Them>(board, Home - 1, occupancy) &&
        !Attacked<Them>(board, Home - 2, occupancy))
      AddMove(list, MakeMoveCode(Home, Home - 2, OurKing, 0, 0));
  }
}

template <int Us>
void Evasions(MoveList& list, const Board& board) {
  const int king = board.kingSquare[Us];
  Bitboard targets = AllSquares, flight = AllSquares;
  for (Bitboard checkers = board.checkers; checkers;) {
    const int checker = PopLsb(checkers);
    const int type = PieceTypeOf(board.mailbox[checker]);
    if (type == Bishop || type == Rook || type == Queen) {
      targets &= SquareBit(checker) | Between[checker][king];
      flight &= ~(Between[checker][king] | Ray[king][Direction[checker][king]]);
    } else {
      targets &= SquareBit(checker);
    }
  }
  Generate<Us, GenEvasionMoves>(list, board, targets, flight);
}

template <int Us>
void Checks(MoveList& list, const Board& board) {
  const int enemyKing = board.kingSquare[Us ^ 1];
  const Bitboard occupancy = Occupancy(board);
  const Bitboard empty = ~occupancy;
  Pins pins;
  FindPins<Us>(pins, board, board.kingSquare[Us], occupancy);
  const Bitboard bishopChecks = BishopAttacks(enemyKing, occupancy) & empty;
  const Bitboard rookChecks = RookAttacks(enemyKing, occupancy) & empty;
  AddPieceMoves<Us, GenAllMoves>(list, board, pins, MakePiece(Knight, Us),
                                 KnightAttacks[enemyKing] & empty, occupancy);
  AddPieceMoves<Us, GenAllMoves>(list, board, pins, MakePiece(Bishop, Us), bishopChecks, occupancy);
  AddPieceMoves<Us, GenAllMoves>(list, board, pins, MakePiece(Rook, Us), rookChecks, occupancy);
  AddPieceMoves<Us, GenAllMoves>(list, board, pins, MakePiece(Queen, Us), bishopChecks | rookChecks,
                                 occupancy);
}

}  // namespace

void GenerateEvasions(MoveList& list, const Board& board) {
  if (board.side == White)
    Evasions<White>(list, board);
  else
    Evasions<Black>(list, board);
}

void GenerateAll(MoveList& list, const Board& board) {
  if (board.checkers)
    GenerateEvasions(list, board);
  else if (board.side == White)
    Generate<White, GenAllMoves>(list, board, AllSquares, AllSquares);
  else
    Generate<Black, GenAllMoves>(list, board, AllSquares, AllSquares);
}

void GenerateCaptures(MoveList& list, const Board& board) {
  if (board.checkers)
    GenerateEvasions(list, board);
  else if (board.side == White)
    Generate<White, GenCaptureMoves>(list, board, AllSquares, AllSquares);
  else
    Generate<Black, GenCaptureMoves>(list, board, AllSquares, AllSquares);
}

void GenerateChecks(MoveList& list, const Board& board) {
  if (board.side == White)
    Checks<White>(list, board);
  else
    Checks<Black>(list, board);
}

bool IsAttacked(const Board& board, int square, int colour) {
  return colour == White ? Attacked<White>(board, square, Occupancy(board))
                         : Attacked<Black>(board, square, Occupancy(board));
}

Bitboard PinMask(const Board& board, int square, int kingSquare, Bitboard occupancy, int enemy) {
  if (Direction[square][kingSquare] == NoDirection || (Between[kingSquare][square] & occupancy))
    return AllSquares;
  const Bitboard queens = board.pieces[MakePiece(Queen, enemy)];
  Bitboard snipers =
      (BishopRays[kingSquare] & (board.pieces[MakePiece(Bishop, enemy)] | queens)) |
      (RookRays[kingSquare] & (board.pieces[MakePiece(Rook, enemy)] | queens));
  Bitboard mask = AllSquares;
  while (snipers) {
    const int sniper = PopLsb(snipers);
    if (Between[square][sniper] & occupancy) continue;
    if (Between[kingSquare][sniper] & SquareBit(square))
      mask &= Between[kingSquare][sniper] | SquareBit(sniper);
  }
  return mask;
}

bool IsLegalMove(const Board& board, MoveCode move) {
  if (move == 0) return false;
  MoveList list;
  GenerateAll(list, board);
  for (int i = 0; i < list.count; ++i)
    if (list.entries[i].move == move) return true;
  return false;
}
