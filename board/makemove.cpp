// Making and unmaking moves and null moves, every board field kept incrementally.
#include "board/makemove.h"

#include <cstring>

#include "board/move.h"

namespace {

// The mover's sliders that see the king through the line of a vacated square.
inline Bitboard DiscoveredCheckers(const Board& board, int king, int square, int mover,
                                   Bitboard occupancy) {
  // A square that shares no rank, file or diagonal with the king cannot have been blocking a
  // slider, so nothing is looked up for it.
  const int direction = Direction[king][square];
  if (direction == NoDirection) return 0;
  const Bitboard queens = board.pieces[MakePiece(Queen, mover)];
  // The attack set runs outward from the king along every line of that kind, not just the one
  // through the vacated square. It may therefore return the moved piece again, which is harmless
  // because the callers OR the result into a set.
  if (IsDiagonal(direction))
    return BishopAttacks(king, occupancy) & (board.pieces[MakePiece(Bishop, mover)] | queens);
  return RookAttacks(king, occupancy) & (board.pieces[MakePiece(Rook, mover)] | queens);
}

// Whether the piece standing on the square attacks the king directly.
inline bool GivesDirectCheck(int piece, int square, int king, Bitboard occupancy) {
  const int direction = Direction[king][square];
  switch (PieceTypeOf(piece)) {
    // The test runs backwards from the king: a pawn of the king's own colour standing there would
    // attack exactly the squares from which the mover's pawn attacks it, hence the flipped colour.
    case Pawn: return PawnAttacks[king][PieceColour(piece) ^ 1] & SquareBit(square);
    case Knight: return KnightAttacks[king] & SquareBit(square);
    case Bishop:
      return direction != NoDirection && IsDiagonal(direction) &&
             (BishopAttacks(king, occupancy) & SquareBit(square));
    case Rook:
      return direction != NoDirection && !IsDiagonal(direction) &&
             (RookAttacks(king, occupancy) & SquareBit(square));
    case Queen:
      return direction != NoDirection && (QueenAttacks(king, occupancy) & SquareBit(square));
    // A king gives no check itself, so a king move can check only by uncovering a line or through
    // the castled rook.
    default: return false;
  }
}

struct CastleRook {
  uint8_t kingTo, rookFrom, rookTo, mark;
};

// The rook's move and the has-castled mark of a castling king move, or null.
inline const CastleRook* CastlingOf(int piece, int from, int to) {
  // Squares count from a8 = 0 to h1 = 63, so the first row reads as king e1 (60) to g1 (62), rook
  // h1 (63) to f1 (61). Rows follow the bit order of the marks.
  static constexpr CastleRook Rooks[4] = {
      {62, 63, 61, CastledWhiteShort}, {58, 56, 59, CastledWhiteLong},
      {6, 7, 5, CastledBlackShort}, {2, 0, 3, CastledBlackLong}};
  // The squares alone identify castling, since an ordinary king step cannot cover two files.
  if (piece == WhiteKing && from == 60) {
    if (to == 62) return &Rooks[0];
    if (to == 58) return &Rooks[1];
  } else if (piece == BlackKing && from == 4) {
    if (to == 6) return &Rooks[2];
    if (to == 2) return &Rooks[3];
  }
  return nullptr;
}

// Placement changes that leave the key alone, for undoing a move whose old key is on record.
inline void PlacePiece(Board& board, int square, int code) {
  // The sets are toggled with XOR, so the square must be empty beforehand; a piece already there
  // has to be lifted first or its bit stays in its own set.
  board.mailbox[square] = uint8_t(code);
  board.pieces[code] ^= SquareBit(square);
  board.occupied[code & 1] ^= SquareBit(square);
}

inline void LiftPiece(Board& board, int square) {
  // The code is read before the mailbox is cleared because it selects the sets to toggle. The
  // square must hold a piece: code 0 would toggle a bit in White's occupancy.
  const int code = board.mailbox[square];
  board.mailbox[square] = 0;
  board.pieces[code] ^= SquareBit(square);
  board.occupied[code & 1] ^= SquareBit(square);
}

// The rest of MakeMove for a Chess960 castling (the undo record written). King and rook both
// leave before either lands, since each may land on the other's square; the checks it gives,
// rare enough, are found from scratch. Kept out of MakeMove, whose own placement helpers stay
// inlined so.
[[gnu::noinline]] void MakeChess960Castling(Board& board, int king, int rook, int mover) {
  // Here the move's destination is the square of the mover's own rook, not where the king ends up;
  // the landing squares are derived from the pair.
  const CastleLanding landing = LandingOf(king, rook);
  const int kingPiece = MakePiece(King, mover), rookPiece = MakePiece(Rook, mover);
  LiftPiece(board, king);
  LiftPiece(board, rook);
  PlacePiece(board, landing.kingTo, kingPiece);
  PlacePiece(board, landing.rookTo, rookPiece);
  // The four terms are XORed without testing for overlap: if the king already stands on its
  // landing square, its two terms cancel and the key rightly keeps that king.
  board.hashKey ^= PieceKey[king][kingPiece] ^ PieceKey[rook][rookPiece] ^ PieceKey[landing.kingTo][kingPiece] ^
                   PieceKey[landing.rookTo][rookPiece];
  board.kingSquare[mover] = uint8_t(landing.kingTo);
  // The mark is ORed in after both masks, so it does not depend on what they keep.
  board.castling = uint8_t((board.castling & board.castleMask[king] & board.castleMask[rook]) | landing.mark);
  ++board.fifty;
  board.epSquare = NoSquare;
  board.checkers = AttackersOf(board, board.kingSquare[mover ^ 1], mover, Occupancy(board));
  ++board.ply;
  board.side = uint8_t(mover ^ 1);
  board.hashKey ^= SideKey;
}

}  // namespace

// Plays the move without testing whether the mover's own king is left attacked; it returns 1
// either way. The captured code in the word must match the board, because material and counts
// follow the word while the squares are cleared from the mailbox.
int MakeMove(Board& board, MoveCode move) {
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  const int captured = MoveCaptured(move), promotion = MovePromotion(move);
  // A word that names no piece cannot be played; callers only pass generated moves.
  if (piece < WhitePawn || piece > BlackKing) return 0;
  const int mover = PieceColour(piece), opponent = mover ^ 1;

  // The record is filled before any field changes, as UnmakeMove copies these values back instead
  // of computing them.
  UndoEntry& entry = board.undo[board.undoCount++];
  entry.hashKey = board.hashKey;
  entry.checkers = board.checkers;
  entry.move = move;
  entry.fifty = board.fifty;
  entry.castling = board.castling;
  entry.epSquare = board.epSquare;

  // Doing the bookkeeping here covers en passant too, where the victim is not on the destination.
  // The branches below then only clear squares.
  if (captured) {
    board.material[opponent] -= PieceValue[captured];
    --board.pieceCount[captured];
  }

  int enPassantVictim = NoSquare;
  const CastleRook* castle = nullptr;
  switch (PieceTypeOf(piece)) {
    case Pawn:
      board.fifty = 0;
      RemovePiece(board, from);
      // This must be read before epSquare is overwritten below. For White e5 (28) to d6 (19), the
      // victim stands on 19 + 8 = 27, which is d5.
      if (to == board.epSquare && File(from) != File(to)) {
        enPassantVictim = mover == White ? to + 8 : to - 8;
        RemovePiece(board, enPassantVictim);
        PutPiece(board, to, piece);
      } else {
        if (captured) RemovePiece(board, to);
        if (promotion) {
          PutPiece(board, to, promotion);
          // The pawn's value leaves as the new piece's arrives: by the header's values a queen
          // adds 1200 - 100 = 1100.
          board.material[mover] += PieceValue[promotion] - PieceValue[piece];
          ++board.pieceCount[promotion];
          --board.pieceCount[piece];
        } else {
          PutPiece(board, to, piece);
        }
      }
      // A double step sets the square passed over, whether or not an enemy pawn can capture there:
      // 52 to 36 gives 44. KeyAfter applies the same rule, so the two must change together.
      board.epSquare = uint8_t(from - to == 16 || to - from == 16 ? (from + to) / 2 : NoSquare);
      break;
    case King:
      if (move & CastlingFlag) [[unlikely]] {
        MakeChess960Castling(board, from, to, mover);
        return 1;
      }
      ++board.fifty;
      board.epSquare = NoSquare;
      RemovePiece(board, from);
      if (!captured) {
        castle = CastlingOf(piece, from, to);
        if (castle) {
          RemovePiece(board, castle->rookFrom);
          PutPiece(board, castle->rookTo, MakePiece(Rook, mover));
          // The mark goes in before the masks below are applied, so castleMask has to keep bits
          // 4-7 for it to last.
          board.castling |= castle->mark;
        }
      } else {
        board.fifty = 0;
        RemovePiece(board, to);
      }
      PutPiece(board, to, piece);
      board.kingSquare[mover] = uint8_t(to);
      break;
    default:
      ++board.fifty;
      board.epSquare = NoSquare;
      RemovePiece(board, from);
      if (captured) {
        board.fifty = 0;
        RemovePiece(board, to);
      }
      PutPiece(board, to, piece);
      break;
  }
  // Both ends matter: with all four rights (15), a rook going from h1 to h8 loses White's short
  // right by its origin and Black's by its destination, leaving 10.
  board.castling &= board.castleMask[from] & board.castleMask[to];

  // checkers: direct check by the piece on the destination, then the lines opened
  const int king = board.kingSquare[opponent];
  // Taken after all pieces have moved, so vacated squares are open and the landing square blocks.
  const Bitboard occupancy = Occupancy(board);
  Bitboard checkers = 0;
  // The mailbox is read instead of the move's piece so that a promotion is judged as the new
  // piece.
  if (GivesDirectCheck(board.mailbox[to], to, king, occupancy)) checkers |= SquareBit(to);
  checkers |= DiscoveredCheckers(board, king, from, mover, occupancy);
  // The corner the rook left needs no discovery test, since no line continues beyond a corner.
  if (castle && GivesDirectCheck(MakePiece(Rook, mover), castle->rookTo, king, occupancy))
    checkers |= SquareBit(castle->rookTo);
  if (enPassantVictim != NoSquare)
    checkers |= DiscoveredCheckers(board, king, enPassantVictim, mover, occupancy);
  board.checkers = checkers;

  ++board.ply;
  board.side = uint8_t(opponent);
  board.hashKey ^= SideKey;
  return 1;
}

// Predicts the PositionKey that MakeMove would lead to, leaving the board untouched. It repeats
// that method's key, castling and en passant rules, so a change to one needs the same change in
// the other.
uint64_t KeyAfter(const Board& board, MoveCode move) {
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  const int captured = MoveCaptured(move), promotion = MovePromotion(move);
  uint64_t key = board.hashKey ^ SideKey ^ PieceKey[from][piece];
  if (move & CastlingFlag) {
    const CastleLanding landing = LandingOf(from, to);
    const int rook = MakePiece(Rook, PieceColour(piece));
    key ^= PieceKey[to][rook] ^ PieceKey[landing.kingTo][piece] ^ PieceKey[landing.rookTo][rook];
    const int castling = (board.castling & board.castleMask[from] & board.castleMask[to]) | landing.mark;
    return PositionKey(key, castling, NoSquare);
  }
  int castling = board.castling;
  int epSquare = NoSquare;
  if (PieceTypeOf(piece) == Pawn) {
    if (to == board.epSquare && File(from) != File(to)) {
      key ^= PieceKey[PieceColour(piece) == White ? to + 8 : to - 8][captured];
    } else if (captured) {
      key ^= PieceKey[to][captured];
    }
    key ^= PieceKey[to][promotion ? promotion : piece];
    if (from - to == 16 || to - from == 16) epSquare = (from + to) / 2;
  } else {
    if (captured) {
      key ^= PieceKey[to][captured];
    } else if (const CastleRook* castle = CastlingOf(piece, from, to)) {
      const int rook = MakePiece(Rook, PieceColour(piece));
      key ^= PieceKey[castle->rookFrom][rook] ^ PieceKey[castle->rookTo][rook];
      castling |= castle->mark;
    }
    key ^= PieceKey[to][piece];
  }
  castling &= board.castleMask[from] & board.castleMask[to];
  return PositionKey(key, castling, epSquare);
}

// Matches MakeNullMove: the side flips, the en passant square goes and the castling byte stays.
uint64_t KeyAfterNull(const Board& board) { return PositionKey(board.hashKey ^ SideKey, board.castling, NoSquare); }

// The top record must come from MakeMove. A null move's record has no key written, so it has to be
// taken back with UnmakeNullMove.
void UnmakeMove(Board& board) {
  if (board.undoCount == 0) return;
  const UndoEntry& entry = board.undo[--board.undoCount];
  const MoveCode move = entry.move;
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  const int captured = MoveCaptured(move), promotion = MovePromotion(move);
  const int mover = PieceColour(piece), opponent = mover ^ 1;

  board.checkers = entry.checkers;
  // Restored before the placement is undone, because the en passant test below compares the
  // destination with the square as it stood before the move.
  board.epSquare = entry.epSquare;
  board.castling = entry.castling;
  board.fifty = entry.fifty;
  --board.ply;
  board.side = uint8_t(mover);
  // Every key change of the move is undone at once: the record holds the key from before it.
  board.hashKey = entry.hashKey;

  if (captured) {
    board.material[opponent] += PieceValue[captured];
    ++board.pieceCount[captured];
  }
  if (promotion) {
    board.material[mover] += PieceValue[piece] - PieceValue[promotion];
    --board.pieceCount[promotion];
    ++board.pieceCount[piece];
  }

  if (PieceTypeOf(piece) == King) {
    board.kingSquare[mover] = uint8_t(from);
    if (move & CastlingFlag) [[unlikely]] {
      const CastleLanding landing = LandingOf(from, to);
      // Both pieces are lifted before either returns, since a landing square may be the other's
      // origin.
      LiftPiece(board, landing.kingTo);
      LiftPiece(board, landing.rookTo);
      PlacePiece(board, from, piece);
      PlacePiece(board, to, MakePiece(Rook, mover));
      return;
    }
    if (!captured) {
      if (const CastleRook* castle = CastlingOf(piece, from, to)) {
        LiftPiece(board, to);
        LiftPiece(board, castle->rookTo);
        PlacePiece(board, from, piece);
        PlacePiece(board, castle->rookFrom, MakePiece(Rook, mover));
        return;
      }
    }
  } else if (PieceTypeOf(piece) == Pawn && to == board.epSquare && File(from) != File(to)) {
    // The victim returns to the square behind the destination, which itself ends up empty.
    LiftPiece(board, to);
    PlacePiece(board, from, piece);
    PlacePiece(board, mover == White ? to + 8 : to - 8, captured);
    return;
  }
  // Lifting goes by the mailbox, so a promoted piece leaves under its own code while the pawn
  // returns to the origin. The captured piece can go back only once the square is empty.
  LiftPiece(board, to);
  PlacePiece(board, from, piece);
  if (captured) PlacePiece(board, to, captured);
}

// The checkers field is carried over unchanged, so this is for a side to move that is not in
// check. The fifty-move counter does not advance.
void MakeNullMove(Board& board) {
  UndoEntry& entry = board.undo[board.undoCount++];
  entry.checkers = board.checkers;
  entry.move = 0;
  entry.fifty = board.fifty;
  entry.castling = board.castling;
  entry.epSquare = board.epSquare;
  board.epSquare = NoSquare;
  board.side ^= 1;
  board.hashKey ^= SideKey;
  ++board.ply;
}

void UnmakeNullMove(Board& board) {
  if (board.undoCount == 0) return;
  const UndoEntry& entry = board.undo[--board.undoCount];
  board.checkers = entry.checkers;
  board.epSquare = entry.epSquare;
  board.castling = entry.castling;
  board.fifty = entry.fifty;
  board.side ^= 1;
  // XOR with the same key a second time restores the old value, which is why the record needs no
  // key.
  board.hashKey ^= SideKey;
  --board.ply;
}

void PlayGameMove(Board& board, MoveCode move) {
  // At 1024 - 128 = 896 records the other 895 shift down one place and the new move makes 896
  // again, leaving 128 entries for the search. ply keeps counting, so it can exceed undoCount.
  if (board.undoCount >= UndoCapacity - SearchHeadroom) {
    // The oldest record goes; only the repetition scan and the board display read that far back.
    std::memmove(&board.undo[0], &board.undo[1], sizeof(UndoEntry) * (board.undoCount - 1));
    --board.undoCount;
  }
  MakeMove(board, move);
}
