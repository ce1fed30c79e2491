// Move texts: coordinate notation and standard algebraic notation, in and out.
#include "board/move.h"

#include <cctype>
#include <cstring>

#include "board/movegen.h"

namespace {

// Indexed by piece type, with 0 for types that have no letter here; the `& 7` at the uses keeps
// the index inside the table.
constexpr char PromotionLetters[8] = {0, 0, 'n', 'b', 'r', 'q', 0, 0};
constexpr char SanLetters[8] = {0, 0, 'N', 'B', 'R', 'Q', 'K', 0};

char* WriteSquare(char* out, int square) {
  *out++ = char('a' + File(square));
  *out++ = char('8' - Row(square));
  return out;
}

// Chess960 castlings carry the flag; a normal one is known only by the king's two-step from its
// home square, such as 60 to 62.
bool IsCastling(MoveCode move) {
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  if (move & CastlingFlag) return true;
  if (MoveCaptured(move)) return false;
  return (piece == WhiteKing && from == 60 && (to == 62 || to == 58)) ||
         (piece == BlackKing && from == 4 && (to == 6 || to == 2));
}

// Squares count from a8 = 0 along each rank down to h1 = 63, so "e4" gives 4 + 8 * 4 = 36. An
// empty text fails on its first character, before the second is read.
int ParseSquare(const char* text) {
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return NoSquare;
  return (text[0] - 'a') + 8 * ('8' - text[1]);
}

}  // namespace

// A flagged castling comes out as king square and rook square, which ParseMove reads back on a
// Chess960 board.
char* MoveToText(MoveCode move, char* buffer) {
  char* out = WriteSquare(WriteSquare(buffer, MoveFrom(move)), MoveTo(move));
  if (const int promotion = MovePromotion(move)) *out++ = PromotionLetters[PieceTypeOf(promotion) & 7];
  *out = '\0';
  return buffer;
}

char* MoveToSan(const Board& board, MoveCode move, char* buffer) {
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  char* out = buffer;

  // pawns
  if (piece == WhitePawn || piece == BlackPawn) {
    // The origin file is enough, since two pawns on one file can't capture onto the same square.
    // En passant gets its x too, because its word carries the captured pawn.
    if (MoveCaptured(move)) {
      *out++ = char('a' + File(from));
      *out++ = 'x';
    }
    out = WriteSquare(out, to);
    if (const int promotion = MovePromotion(move)) {
      *out++ = '=';
      *out++ = SanLetters[PieceTypeOf(promotion) & 7];
    }
    *out = '\0';
    return buffer;
  }
  // Must come before the piece letter is written, or castling would read as a plain king move such
  // as Kg1.
  if (IsCastling(move)) {
    // the king's two-step of normal chess, or the king taking its rook
    std::strcpy(buffer, File(to) > File(from) ? "O-O" : "O-O-O");
    return buffer;
  }
  if (piece < WhitePawn || piece > BlackKing) return MoveToText(move, buffer);

  *out++ = SanLetters[PieceTypeOf(piece)];

  // disambiguation by the legal moves of other pieces of the same kind onto the square
  const Bitboard attackers = AttackersOf(board, to, PieceColour(piece), Occupancy(board));
  // Moves are generated only when another piece of this side attacks the square. That piece may be
  // of another kind or pinned, which the loop sorts out.
  if (attackers & ~SquareBit(from)) {
    MoveList list;
    GenerateAll(list, board);
    bool any = false, sameFile = false, sameRow = false;
    for (int i = 0; i < list.count; ++i) {
      const int other = MoveFrom(list.entries[i].move);
      if (MoveTo(list.entries[i].move) != to || other == from || board.mailbox[other] != piece)
        continue;
      any = true;
      sameFile |= File(other) == File(from);
      sameRow |= Row(other) == Row(from);
    }
    // Knights on b1 and f3 going to d2 give Nbd2; rooks on a1 and a5 going to a3 share the file,
    // so R1a3. The whole square is written only when both file and row are shared, as with a queen
    // on h4 beside others on e4 and h1: Qh4e1.
    if (any) {
      if (!sameFile)
        *out++ = char('a' + File(from));
      else if (!sameRow)
        *out++ = char('8' - Row(from));
      else
        out = WriteSquare(out, from);
    }
  }
  if (MoveCaptured(move)) *out++ = 'x';
  out = WriteSquare(out, to);
  *out = '\0';
  return buffer;
}

MoveCode ParseMove(const Board& board, const char* text) {
  const size_t length = std::strlen(text);
  if (board.chess960 && (std::strcmp(text, "O-O") == 0 || std::strcmp(text, "O-O-O") == 0)) {
    // Slots run white short, white long, black short, black long, the order AddChess960Castlings
    // uses.
    const int index = 2 * board.side + (length == 3 ? 0 : 1);
    const int king = board.kingSquare[board.side];
    return MakeMoveCode(uint8_t(king), board.castleRook[index], board.mailbox[king], 0, 0) | CastlingFlag;
  }
  if (length != 4 && length != 5) return 0;
  const int from = ParseSquare(text), to = ParseSquare(text + 2);
  if (from == NoSquare || to == NoSquare) return 0;
  const int piece = board.mailbox[from];
  if (piece == NoPiece) return 0;
  int captured = board.mailbox[to];
  // Tested before the ordinary word is built, which would record the king's own rook as captured
  // and match no generated move.
  if (board.chess960 && piece == MakePiece(King, board.side) && captured == MakePiece(Rook, board.side))
    return MakeMoveCode(uint8_t(from), uint8_t(to), uint8_t(piece), 0, 0) | CastlingFlag;
  // Only a diagonal step onto the square takes en passant: a straight push onto an en-passant
  // square read from a FEN for the wrong side is an ordinary push.
  if (to == board.epSquare && PieceTypeOf(piece) == Pawn && File(from) != File(to))
    captured = MakePiece(Pawn, PieceColour(piece) ^ 1);
  int promotion = 0;
  // Without a fifth letter, a pawn reaching the last rank gets a word that equals no generated
  // move, since the generator makes only promotions there.
  if (length == 5) {
    const char* letters = "nbrq";
    // Lower case only. The letters follow the order of the piece types, so 'q' at index 3 gives
    // Knight + 3, the queen.
    const char* found = std::strchr(letters, text[4]);
    if (text[4] == '\0' || found == nullptr) return 0;
    promotion = MakePiece(Knight + int(found - letters), PieceColour(piece));
  }
  return MakeMoveCode(uint8_t(from), uint8_t(to), uint8_t(piece), uint8_t(captured),
                      uint8_t(promotion));
}

MoveCode ParseSan(const Board& board, std::string_view text) {
  while (!text.empty() && std::strchr("+#!?", text.back()) != nullptr) text.remove_suffix(1);
  if (text.empty() || text.size() >= MoveTextSize) return 0;
  MoveList list;
  // Moves are returned from this list alone, so a result is legal and has its capture and castling
  // fields filled in.
  GenerateAll(list, board);
  char san[MoveTextSize];

  // castling, as MoveToSan writes it
  if (text == "O-O" || text == "0-0" || text == "O-O-O" || text == "0-0-0") {
    const char* wanted = text.size() == 3 ? "O-O" : "O-O-O";
    // Comparing with MoveToSan's text settles the side for both the two-step and the
    // king-takes-rook form.
    for (int i = 0; i < list.count; i++)
      if (IsCastling(list.entries[i].move) && std::strcmp(MoveToSan(board, list.entries[i].move, san), wanted) == 0)
        return list.entries[i].move;
    return 0;
  }

  // the piece letter (none for a pawn), then the squares' letters, the promotion last
  int type = Pawn;
  // Case matters: "Bc3" is a bishop move, "bxc3" a pawn's from the b-file. strchr also matches the
  // terminating zero, hence the extra test.
  if (const char* letter = std::strchr("NBRQK", text[0]); letter != nullptr && text[0] != '\0') {
    type = Knight + int(letter - "NBRQK");
    text.remove_prefix(1);
  }
  int promotion = 0;
  // A letter counts as a promotion only after '=' or a rank digit; "e8=Q" and "e8Q" both leave
  // "e8".
  if (text.size() >= 2 && std::strchr("NBRQnbrq", text.back()) != nullptr && text.back() != '\0' &&
      (text[text.size() - 2] == '=' || (text[text.size() - 2] >= '1' && text[text.size() - 2] <= '8'))) {
    promotion = Knight + int(std::strchr("nbrq", std::tolower((unsigned char)text.back())) - "nbrq");
    text.remove_suffix(text[text.size() - 2] == '=' ? 2 : 1);
  }
  if (text.size() < 2) return 0;
  const int to = ParseSquare(text.data() + text.size() - 2);
  if (to == NoSquare) return 0;
  text.remove_suffix(2);
  if (!text.empty() && (text.back() == 'x' || text.back() == ':' || text.back() == '-')) text.remove_suffix(1);
  int fromFile = -1, fromRow = -1;
  // What remains names the origin, at most one file and one rank: "Ng1f3" leaves "g1", file 6 and
  // row 7. Anything further rejects the text.
  for (const char c : text) {
    if (c >= 'a' && c <= 'h' && fromFile < 0) fromFile = c - 'a';
    else if (c >= '1' && c <= '8' && fromRow < 0) fromRow = '8' - c;
    else return 0;
  }

  MoveCode found = 0;
  for (int i = 0; i < list.count; i++) {
    const MoveCode move = list.entries[i].move;
    const int from = MoveFrom(move);
    // Castlings are skipped because a Chess960 one has the rook's square as its target and could
    // pass for a king move there.
    if (IsCastling(move) || MoveTo(move) != to || PieceTypeOf(MovePiece(move)) != type) continue;
    if ((fromFile >= 0 && File(from) != fromFile) || (fromRow >= 0 && Row(from) != fromRow)) continue;
    // A promotion must be named: "e8" alone doesn't match the four promoting moves.
    if ((MovePromotion(move) ? PieceTypeOf(MovePromotion(move)) : 0) != promotion) continue;
    // A second match makes the text ambiguous. A pinned twin doesn't count, as its move isn't in
    // the list.
    if (found != 0) return 0;
    found = move;
  }
  return found;
}
