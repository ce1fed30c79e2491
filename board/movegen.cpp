// Legal move generation and attack queries.
#include "board/movegen.h"

#include <type_traits>

#include "board/move.h"

constinit thread_local MoveList PlyMoves[MaxPly]{};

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

// Where a generator puts its moves: written into a list, or only counted. The counter takes a
// whole target set at once, which is what makes the counting form cheap.
struct ListSink {
  MoveList& list;
  void Add(MoveCode move) { AddMove(list, move); }
  void AddTargets(const Board& board, int from, int piece, Bitboard targets) {
    while (targets) {
      const int square = PopLsb(targets);
      AddMove(list, MakeMoveCode(from, square, piece, board.mailbox[square], 0));
    }
  }
};

struct CountSink {
  int count;
  void Add(MoveCode) { ++count; }
  void AddTargets(const Board&, int, int, Bitboard targets) { count += PopCount(targets); }
};

template <int Us, class Sink>
inline void AddPromotions(Sink& sink, int from, int to, int captured) {
  const uint8_t pawn = MakePiece(Pawn, Us);
  sink.Add(MakeMoveCode(from, to, pawn, captured, MakePiece(Queen, Us)));
  sink.Add(MakeMoveCode(from, to, pawn, captured, MakePiece(Rook, Us)));
  sink.Add(MakeMoveCode(from, to, pawn, captured, MakePiece(Bishop, Us)));
  sink.Add(MakeMoveCode(from, to, pawn, captured, MakePiece(Knight, Us)));
}

// Always inlined: the compiler would otherwise call it out of line from the generators when they
// grow, and the king's moves and castling test it square by square.
template <int Colour>
[[gnu::always_inline]] inline bool Attacked(const Board& board, int square, Bitboard occupancy) {
  const Bitboard queens = board.pieces[MakePiece(Queen, Colour)];
  return (PawnAttacks[square][Colour ^ 1] & board.pieces[MakePiece(Pawn, Colour)]) ||
         (KnightAttacks[square] & board.pieces[MakePiece(Knight, Colour)]) ||
         (KingAttacks[square] & board.pieces[MakePiece(King, Colour)]) ||
         (BishopAttacks(square, occupancy) & (board.pieces[MakePiece(Bishop, Colour)] | queens)) ||
         (RookAttacks(square, occupancy) & (board.pieces[MakePiece(Rook, Colour)] | queens));
}

template <class Sink>
[[gnu::always_inline]] inline void AddPieceMoves(Sink& sink, const Board& board, const Pins& pins, int piece,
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
    sink.AddTargets(board, from, piece, attacks & targets & PinOf(pins, from));
  }
}

// The counting form of the pawn moves of unpinned pawns, by whole sets: pushes onto empty
// squares, double steps through an empty square, captures of enemy pieces, each promotion four
// times. Only the landing squares must lie in the targets, as in the loop over single pawns.
template <int Us, int Kind>
inline void CountPawnMoves(CountSink& sink, Bitboard pawns, Bitboard occupancy, Bitboard enemy,
                           Bitboard targets) {
  constexpr Bitboard LastRank = Us == White ? 0xFF00000000000000ull : 0x00000000000000FFull;
  constexpr Bitboard DoubleRank = Us == White ? 0x0000000000FF0000ull : 0x0000FF0000000000ull;
  pawns &= ~LastRank;  // a constructed position may have one there; it has no moves
  const Bitboard empty = ~occupancy;
  const Bitboard push = (Us == White ? pawns << 8 : pawns >> 8) & empty;
  // the captures towards the h-file and towards the a-file
  const Bitboard east = (Us == White ? pawns << 7 : pawns >> 9) & ~FileABits & enemy & targets;
  const Bitboard west = (Us == White ? pawns << 9 : pawns >> 7) & ~FileHBits & enemy & targets;
  sink.count += 4 * (PopCount(push & targets & LastRank) + PopCount(east & LastRank) +
                     PopCount(west & LastRank)) +
                PopCount(east & ~LastRank) + PopCount(west & ~LastRank);
  if constexpr (Kind != GenCaptureMoves) {
    const Bitboard second = push & DoubleRank;
    const Bitboard pushTwo = (Us == White ? second << 8 : second >> 8) & empty;
    sink.count += PopCount(push & targets & ~LastRank) + PopCount(pushTwo & targets);
  }
}

// Castling on a Chess960 board, short before long as in normal chess: every square the king or
// the rook crosses or lands on is empty but for those two, and none the king stands on, crosses or
// lands on is attacked (the caller is not in check). Attacks are judged without the rook, which
// may stand between an enemy slider and the king's landing square and leaves it.
template <int Us, class Sink>
[[gnu::noinline]] void AddChess960Castlings(Sink& sink, const Board& board, Bitboard occupancy) {
  constexpr int Them = Us ^ 1;
  const int king = board.kingSquare[Us];
  for (int index = 2 * Us; index < 2 * Us + 2; ++index) {
    if (!(board.castling & (1 << index))) continue;
    const int rook = board.castleRook[index];
    const CastleLanding landing = LandingOf(king, rook);
    const Bitboard kingPath = Between[king][landing.kingTo] | SquareBit(landing.kingTo);
    const Bitboard rookPath = Between[rook][landing.rookTo] | SquareBit(landing.rookTo);
    const Bitboard movers = SquareBit(king) | SquareBit(rook);
    if ((kingPath | rookPath) & occupancy & ~movers) continue;
    const Bitboard withoutRook = occupancy ^ SquareBit(rook);
    bool attacked = false;
    for (Bitboard path = kingPath; path && !attacked;) attacked = AttackersOf(board, PopLsb(path), Them, withoutRook) != 0;
    if (!attacked) sink.Add(MakeMoveCode(king, rook, MakePiece(King, Us), 0, 0) | CastlingFlag);
  }
}

// The generators share one body: Kind selects which targets count, blocks the checks when in
// check (targets) and keeps the king off the checking lines (flight).
template <int Us, int Kind, class Sink>
void Generate(Sink& sink, const Board& board, Bitboard targets, Bitboard flight) {
  constexpr int Them = Us ^ 1;
  constexpr int Forward = Us == White ? -8 : 8;
  constexpr int StartRow = Us == White ? 6 : 1;
  constexpr int PromotionRow = Us == White ? 1 : 6;
  constexpr int LastRow = Us == White ? 0 : 7;
  constexpr int EnPassantRow = Us == White ? 2 : 5;
  constexpr uint8_t OurPawn = MakePiece(Pawn, Us);
  constexpr uint8_t TheirPawn = MakePiece(Pawn, Them);

  const Bitboard occupancy = Occupancy(board);
  const Bitboard own = board.occupied[Us];
  const Bitboard enemy = board.occupied[Them];
  const int king = board.kingSquare[Us];
  Pins pins;
  FindPins<Us>(pins, board, king, occupancy);

  // pawns, one at a time: pushes, then captures
  if (targets) {
    Bitboard pawns = board.pieces[OurPawn];
    if constexpr (Kind != GenAllMoves) {
      // Only pawns that attack an enemy piece on a target, and those that can promote (captures)
      // or step onto a target (evasions), have a move here (en passant is looked at below); the
      // others are passed over without a look.
      constexpr Bitboard PromotionRowBits = Bitboard(0xFF) << (8 * (7 - PromotionRow));
      const Bitboard prey = enemy & targets;
      const Bitboard capturers = Us == White
                                     ? ((prey >> 7) & ~FileHBits) | ((prey >> 9) & ~FileABits)
                                     : ((prey << 7) & ~FileABits) | ((prey << 9) & ~FileHBits);
      if constexpr (Kind == GenCaptureMoves)
        pawns &= PromotionRowBits | capturers;
      else
        pawns &= capturers |
                 (Us == White ? targets >> 8 | targets >> 16 : targets << 8 | targets << 16);
    }
    if constexpr (std::is_same_v<Sink, CountSink>) {
      // Counted all at once, except the pinned ones, which go through the loop below.
      CountPawnMoves<Us, Kind>(sink, pawns & ~pins.pinned, occupancy, enemy, targets);
      pawns &= pins.pinned;
    }
    while (pawns) {
      const int from = PopLsb(pawns);
      const int row = Row(from);
      if (row == LastRow) continue;  // only a constructed position has one there
      const Bitboard pin = PinOf(pins, from) & targets;
      const int push = from + Forward;
      if (!board.mailbox[push]) {
        if (row == PromotionRow) {
          if (pin & SquareBit(push)) AddPromotions<Us>(sink, from, push, 0);
        } else if constexpr (Kind != GenCaptureMoves) {
          if (pin & SquareBit(push)) sink.Add(MakeMoveCode(from, push, OurPawn, 0, 0));
          if (row == StartRow && !board.mailbox[push + Forward] &&
              (pin & SquareBit(push + Forward)))
            sink.Add(MakeMoveCode(from, push + Forward, OurPawn, 0, 0));
        }
      }
      for (Bitboard to = PawnAttacks[from][Us] & enemy & pin; to;) {
        const int square = PopLsb(to);
        if (row == PromotionRow)
          AddPromotions<Us>(sink, from, square, board.mailbox[square]);
        else
          sink.Add(MakeMoveCode(from, square, OurPawn, board.mailbox[square], 0));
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
          sink.Add(MakeMoveCode(from, ep, OurPawn, TheirPawn, 0));
      }
    }

    const Bitboard pieceTargets = Kind == GenCaptureMoves ? enemy : ~own & targets;
    for (int type = Knight; type <= Queen; ++type)
      AddPieceMoves(sink, board, pins, MakePiece(type, Us), pieceTargets, occupancy);
  }

  // king
  constexpr uint8_t OurKing = MakePiece(King, Us);
  if (board.mailbox[king] != OurKing) return;  // a constructed position without a king
  const Bitboard kingTargets =
      KingAttacks[king] & (Kind == GenCaptureMoves ? enemy : ~own & flight);
  for (Bitboard to = kingTargets; to;) {
    const int square = PopLsb(to);
    if (!Attacked<Them>(board, square, occupancy))
      sink.Add(MakeMoveCode(king, square, OurKing, board.mailbox[square], 0));
  }

  // castling; the rights vouch for king and rook standing at home
  if constexpr (Kind == GenAllMoves) {
    constexpr int Home = Us == White ? 60 : 4;
    constexpr uint8_t ShortRight = Us == White ? CastleWhiteShort : CastleBlackShort;
    constexpr uint8_t LongRight = Us == White ? CastleWhiteLong : CastleBlackLong;
    if (board.chess960) return AddChess960Castlings<Us>(sink, board, occupancy);
    if ((board.castling & ShortRight) && !board.mailbox[Home + 1] && !board.mailbox[Home + 2] &&
        !Attacked<Them>(board, Home + 1, occupancy) && !Attacked<Them>(board, Home + 2, occupancy))
      sink.Add(MakeMoveCode(Home, Home + 2, OurKing, 0, 0));
    if ((board.castling & LongRight) && !board.mailbox[Home - 1] && !board.mailbox[Home - 2] &&
        !board.mailbox[Home - 3] && !Attacked<Them>(board, Home - 1, occupancy) &&
        !Attacked<Them>(board, Home - 2, occupancy))
      sink.Add(MakeMoveCode(Home, Home - 2, OurKing, 0, 0));
  }
}

template <int Us, class Sink>
void Evasions(Sink& sink, const Board& board) {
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
  Generate<Us, GenEvasionMoves>(sink, board, targets, flight);
}

template <int Us, class Sink>
void AllMoves(Sink& sink, const Board& board) {
  if (board.checkers)
    Evasions<Us>(sink, board);
  else
    Generate<Us, GenAllMoves>(sink, board, AllSquares, AllSquares);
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
  ListSink sink{list};
  AddPieceMoves(sink, board, pins, MakePiece(Knight, Us), KnightAttacks[enemyKing] & empty,
                occupancy);
  AddPieceMoves(sink, board, pins, MakePiece(Bishop, Us), bishopChecks, occupancy);
  AddPieceMoves(sink, board, pins, MakePiece(Rook, Us), rookChecks, occupancy);
  AddPieceMoves(sink, board, pins, MakePiece(Queen, Us), bishopChecks | rookChecks, occupancy);
}

}  // namespace

void GenerateEvasions(MoveList& list, const Board& board) {
  list.count = 0;
  ListSink sink{list};
  if (board.side == White)
    Evasions<White>(sink, board);
  else
    Evasions<Black>(sink, board);
}

void GenerateAll(MoveList& list, const Board& board) {
  list.count = 0;
  ListSink sink{list};
  if (board.side == White)
    AllMoves<White>(sink, board);
  else
    AllMoves<Black>(sink, board);
}

namespace {

// The count behind CountLegalMoves and HasLegalMove, always inlined into both: with the few game
// and root callers of HasLegalMove calling CountLegalMoves as well, the link-time inliner left it
// out of line, and perft paid a call at every last-ply node.
[[gnu::always_inline]] inline int LegalMoveCount(const Board& board) {
  CountSink sink{0};
  if (board.side == White)
    AllMoves<White>(sink, board);
  else
    AllMoves<Black>(sink, board);
  return sink.count < MaxMoves ? sink.count : MaxMoves;
}

}  // namespace

int CountLegalMoves(const Board& board) { return LegalMoveCount(board); }

bool HasLegalMove(const Board& board) { return LegalMoveCount(board) > 0; }

void GenerateCaptures(MoveList& list, const Board& board) {
  if (board.checkers) {
    GenerateEvasions(list, board);
    return;
  }
  list.count = 0;
  ListSink sink{list};
  if (board.side == White)
    Generate<White, GenCaptureMoves>(sink, board, AllSquares, AllSquares);
  else
    Generate<Black, GenCaptureMoves>(sink, board, AllSquares, AllSquares);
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
