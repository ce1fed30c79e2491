// The board record's keys, clearing, attack sets, reading and writing positions in FEN, and mirroring.
#include "board/board.h"

#include <algorithm>

#include <cstring>

const int32_t PieceValue[16] = {0,           0,           PawnValue,  PawnValue, KnightValue, KnightValue,
                                BishopValue, BishopValue, RookValue,  RookValue, QueenValue,  QueenValue,
                                0,           0,           0,          0};

uint64_t PieceKey[64][14];
uint64_t SideKey;
uint32_t RandState;

const char* const InitialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

namespace {

uint32_t RandStep() {
  RandState = RandState * 1664525u + 1013904223u;
  return RandState;
}

constexpr const char* PieceLetters = "  PpNnBbRrQqKk";

int PieceOfLetter(char letter) {
  for (int code = 2; code < 14; ++code)
    if (PieceLetters[code] == letter) return code;
  return NoPiece;
}

// Leading decimal integer with an optional sign, clamped to a range that cannot overflow later
// arithmetic; 0 when the text does not begin with a number.
int64_t LeadingNumber(const char* text) {
  int64_t sign = 1, value = 0;
  if (*text == '-' || *text == '+') sign = *text++ == '-' ? -1 : 1;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = std::min<int64_t>(value * 10 + (*text - '0'), 1000000000);
  return sign * value;
}

// Home squares of the king and rook that each castling right vouches for.
struct CastleHome {
  uint8_t right, king, kingSquare, rook, rookSquare;
};
constexpr CastleHome CastleHomes[4] = {
    {CastleWhiteShort, WhiteKing, 60, WhiteRook, 63},
    {CastleWhiteLong, WhiteKing, 60, WhiteRook, 56},
    {CastleBlackShort, BlackKing, 4, BlackRook, 7},
    {CastleBlackLong, BlackKing, 4, BlackRook, 0},
};

}  // namespace

uint64_t Rand64() {
  RandStep();
  uint64_t word = RandStep();
  word = word << 16 ^ RandStep();
  word = word << 16 ^ RandStep();
  word = word << 16 ^ RandStep();
  return word;
}

void InitHashKeys() {
  RandState = 42;
  for (int square = 0; square < 64; ++square) {
    for (int code = 0; code < 14; ++code) {
      const uint64_t word = Rand64();
      PieceKey[square][code] = code == WhitePawn || code == BlackPawn ? word : word & 0xFFFFFFFFu;
    }
  }
  SideKey = Rand64() & 0xFFFFFFFFu;
}

void ClearBoard(Board& board) {
  std::memset(board.pieces, 0, sizeof board.pieces);
  std::memset(board.occupied, 0, sizeof board.occupied);
  std::memset(board.mailbox, 0, sizeof board.mailbox);
  std::memset(board.pieceCount, 0, sizeof board.pieceCount);
  board.castling = 0;
  board.epSquare = NoSquare;
  board.fifty = 0;
  board.hashKey = 0;
  board.kingSquare[White] = board.kingSquare[Black] = 0;
  board.material[White] = board.material[Black] = 0;
  board.ply = 0;
  board.side = White;
  board.undoCount = 0;
}

Bitboard AttackersOf(const Board& board, int square, int colour, Bitboard occupancy) {
  // A slider's attack set from the square reaches exactly the sliders whose line to the square
  // is empty in the occupancy, whether or not they are part of that occupancy themselves.
  const Bitboard queens = board.pieces[MakePiece(Queen, colour)];
  return (PawnAttacks[square][colour ^ 1] & board.pieces[MakePiece(Pawn, colour)]) |
         (KnightAttacks[square] & board.pieces[MakePiece(Knight, colour)]) |
         (KingAttacks[square] & board.pieces[MakePiece(King, colour)]) |
         (BishopAttacks(square, occupancy) & (board.pieces[MakePiece(Bishop, colour)] | queens)) |
         (RookAttacks(square, occupancy) & (board.pieces[MakePiece(Rook, colour)] | queens));
}

int ReadFen(Board& board, const char* text) {
  if (std::strlen(text) < 5) return 0;
  ClearBoard(board);

  // Split a copy into blank-separated fields.
  char copy[4096];
  std::strncpy(copy, text, sizeof copy - 1);
  copy[sizeof copy - 1] = '\0';
  const char* fields[6] = {};
  int fieldCount = 0;
  for (char* p = copy; *p && fieldCount < 6;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    fields[fieldCount++] = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = '\0';
  }

  // placement
  int j = 0;
  for (const char* p = fields[0] ? fields[0] : ""; *p && j <= 63; ++p) {
    if (*p >= '1' && *p <= '8') {
      j += *p - '0';
    } else if (*p == '/') {
      if (File(j) != 0) j = (Row(j) + 1) * 8;
    } else if (const int code = PieceOfLetter(*p)) {
      PutPiece(board, j, code);
      if (code == WhiteKing) board.kingSquare[White] = uint8_t(j);
      if (code == BlackKing) board.kingSquare[Black] = uint8_t(j);
      ++j;
    }
  }

  // side, castling, en passant, clocks: a missing or malformed side ends the reading
  if (fieldCount >= 2 && (fields[1][0] == 'w' || fields[1][0] == 'b')) {
    board.side = fields[1][0] == 'w' ? White : Black;
    if (fieldCount >= 3) {
      const char* castle = fields[2];
      board.castling = uint8_t((std::strchr(castle, 'K') ? CastleWhiteShort : 0) |
                               (std::strchr(castle, 'Q') ? CastleWhiteLong : 0) |
                               (std::strchr(castle, 'k') ? CastleBlackShort : 0) |
                               (std::strchr(castle, 'q') ? CastleBlackLong : 0));
    }
    if (fieldCount >= 4) {
      const char* ep = fields[3];
      if (std::strlen(ep) == 2 && ep[0] >= 'a' && ep[0] <= 'h' && ep[1] >= '1' && ep[1] <= '8')
        board.epSquare = uint8_t((ep[0] - 'a') + 8 * ('8' - ep[1]));
    }
    if (fieldCount >= 5) {
      const int64_t fifty = LeadingNumber(fields[4]);
      board.fifty = int32_t(fifty < 0 ? 0 : fifty);
    }
    if (fieldCount >= 6) {
      const int64_t ply = 2 * LeadingNumber(fields[5]) - 2 + board.side;
      board.ply = int32_t(ply < 0 ? 0 : ply);
    }
  }

  // A right whose king or rook is not at home would move a piece that is not there.
  for (const CastleHome& home : CastleHomes)
    if (board.mailbox[home.kingSquare] != home.king || board.mailbox[home.rookSquare] != home.rook)
      board.castling &= uint8_t(~home.right);
  // A square passed over by a double step is empty; an occupied one could turn a capture onto it
  // into an en-passant capture.
  if (board.epSquare != NoSquare && board.mailbox[board.epSquare] != NoPiece)
    board.epSquare = NoSquare;

  // finish
  for (int square = 0; square < 64; ++square) {
    if (const int code = board.mailbox[square]) {
      board.material[PieceColour(code)] += PieceValue[code];
      ++board.pieceCount[code];
    }
  }
  if (board.side == Black) board.hashKey ^= SideKey;
  board.checkers =
      AttackersOf(board, board.kingSquare[board.side], board.side ^ 1, Occupancy(board));
  return 1;
}

void SetInitialPosition(Board& board) { ReadFen(board, InitialFen); }

std::string SquareName(int square) {
  return std::string{char('a' + File(square)), char('8' - Row(square))};
}

std::string WriteFen(const Board& board) {
  std::string fen;
  int empty = 0;
  for (int square = 0; square < 64; ++square) {
    if (const int code = board.mailbox[square]) {
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += PieceLetters[code];
    } else {
      ++empty;
    }
    if (File(square) == 7) {
      if (empty) fen += char('0' + empty);
      empty = 0;
      if (square != 63) fen += '/';
    }
  }
  fen += board.side == White ? " w " : " b ";
  if (board.castling & CastleWhiteShort) fen += 'K';
  if (board.castling & CastleWhiteLong) fen += 'Q';
  if (board.castling & CastleBlackShort) fen += 'k';
  if (board.castling & CastleBlackLong) fen += 'q';
  if (!(board.castling & 15)) fen += '-';
  fen += ' ';
  fen += board.epSquare == NoSquare ? std::string("-") : SquareName(board.epSquare);
  fen += ' ' + std::to_string(board.fifty) + ' ' + std::to_string(board.ply / 2 + 1);
  return fen;
}

bool PlacementIsConsistent(const Board& board) {
  Bitboard pieces[14] = {};
  Bitboard occupied[2] = {};
  int32_t pieceCount[14] = {};
  int32_t material[2] = {};
  uint64_t key = board.side == Black ? SideKey : 0;
  for (int square = 0; square < 64; ++square) {
    const int code = board.mailbox[square];
    if (code == NoPiece) continue;
    if (code < WhitePawn || code > BlackKing) return false;
    pieces[code] |= SquareBit(square);
    occupied[PieceColour(code)] |= SquareBit(square);
    ++pieceCount[code];
    material[PieceColour(code)] += PieceValue[code];
    key ^= PieceKey[square][code];
  }
  if (std::memcmp(pieces, board.pieces, sizeof pieces) != 0) return false;
  if (std::memcmp(occupied, board.occupied, sizeof occupied) != 0) return false;
  if (std::memcmp(pieceCount, board.pieceCount, sizeof pieceCount) != 0) return false;
  if (material[White] != board.material[White] || material[Black] != board.material[Black])
    return false;
  return key == board.hashKey && board.side <= Black && board.undoCount >= 0 &&
         board.undoCount <= UndoCapacity && board.fifty >= 0;
}

bool BoardIsConsistent(const Board& board) {
  if (!PlacementIsConsistent(board)) return false;
  const Bitboard kings[2] = {board.pieces[WhiteKing], board.pieces[BlackKing]};
  for (int colour = White; colour <= Black; ++colour)
    if (kings[colour] && board.mailbox[board.kingSquare[colour]] != MakePiece(King, colour))
      return false;
  if (board.checkers !=
      AttackersOf(board, board.kingSquare[board.side], board.side ^ 1, Occupancy(board)))
    return false;
  for (const CastleHome& home : CastleHomes)
    if ((board.castling & home.right) && (board.mailbox[home.kingSquare] != home.king ||
                                          board.mailbox[home.rookSquare] != home.rook))
      return false;
  if (board.epSquare != NoSquare &&
      (board.epSquare > 63 || board.mailbox[board.epSquare] != NoPiece))
    return false;
  return true;
}

namespace {

// A private copy for mirroring; boards are too large for the stack of every caller.
Board MirrorSource;

}  // namespace

void MirrorBoard(Board& board) {
  MirrorSource = board;
  ClearBoard(board);
  for (int square = 0; square < 64; ++square) {
    const int code = MirrorSource.mailbox[square];
    if (code == NoPiece) continue;
    const int flipped = FlipSquare(square);
    PutPiece(board, flipped, code ^ 1);
    if (code == WhiteKing) board.kingSquare[Black] = uint8_t(flipped);
    if (code == BlackKing) board.kingSquare[White] = uint8_t(flipped);
    board.material[PieceColour(code ^ 1)] += PieceValue[code];
    ++board.pieceCount[code ^ 1];
  }
  board.side = MirrorSource.side ^ 1;
  board.fifty = MirrorSource.fifty;
  board.ply = MirrorSource.ply;
  board.epSquare =
      uint8_t(MirrorSource.epSquare == NoSquare ? NoSquare : FlipSquare(MirrorSource.epSquare));
  // Each colour's bits move to the other colour's place: 1 <-> 4, 2 <-> 8, 16 <-> 64, 32 <-> 128.
  const int castling = MirrorSource.castling;
  board.castling = uint8_t(((castling & 0x33) << 2) | ((castling & 0xCC) >> 2));
  if (board.side == Black) board.hashKey ^= SideKey;
  board.checkers =
      AttackersOf(board, board.kingSquare[board.side], board.side ^ 1, Occupancy(board));
}
