// The board record's keys, clearing, attack sets, reading and writing positions in FEN, and mirroring.
#include "board/board.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

const int32_t PieceValue[16] = {0,           0,           PawnValue,  PawnValue, KnightValue, KnightValue,
                                BishopValue, BishopValue, RookValue,  RookValue, QueenValue,  QueenValue,
                                0,           0,           0,          0};

uint64_t PieceKey[64][14];
uint64_t SideKey;
uint64_t CastleRookKey[4][8];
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

// The rook squares of the rights in normal chess, by the bit number of the right.
constexpr uint8_t CornerRook[4] = {63, 56, 7, 0};

// The file of the colour's king on its first rank (the one nearest the h-file, should a
// constructed position have more), or -1.
int HomeKingFile(const uint8_t* mailbox, int colour) {
  const int home = colour == White ? 56 : 0;
  for (int file = 7; file >= 0; --file)
    if (mailbox[home + file] == MakePiece(King, colour)) return file;
  return -1;
}

// The colour's rook on its first rank farthest from the king on one side (the h-side when
// short), or NoSquare.
int OutermostRook(const uint8_t* mailbox, int colour, int kingFile, bool shortSide) {
  const int home = colour == White ? 56 : 0;
  if (kingFile < 0) return NoSquare;
  const int step = shortSide ? -1 : 1;
  for (int file = shortSide ? 7 : 0; file != kingFile; file += step)
    if (mailbox[home + file] == MakePiece(Rook, colour)) return home + file;
  return NoSquare;
}

// The castle masks of the rights the board holds: its king's square and the right's rook square.
void SetCastleMasks(Board& board) {
  std::memset(board.castleMask, 255, sizeof board.castleMask);
  for (int index = 0; index < 4; ++index) {
    const uint8_t right = uint8_t(1 << index);
    if (!(board.castling & right)) continue;
    const int king = board.chess960 ? board.kingSquare[index >> 1] : (index < 2 ? 60 : 4);
    board.castleMask[king] &= uint8_t(~right);
    board.castleMask[board.castleRook[index]] &= uint8_t(~right);
  }
}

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
  // drawn after the others, which keep their values
  for (int index = 0; index < 4; ++index)
    for (int file = 0; file < 8; ++file) {
      const uint64_t word = Rand64() & 0xFFFFFFFFu;
      CastleRookKey[index][file] = file == File(CornerRook[index]) ? 0 : word;
    }
}

void ClearBoard(Board& board) {
  std::memset(board.pieces, 0, sizeof board.pieces);
  std::memset(board.occupied, 0, sizeof board.occupied);
  std::memset(board.mailbox, 0, sizeof board.mailbox);
  std::memset(board.pieceCount, 0, sizeof board.pieceCount);
  std::memset(board.castleMask, 255, sizeof board.castleMask);
  board.castling = 0;
  std::memcpy(board.castleRook, CornerRook, sizeof board.castleRook);
  board.chess960 = 0;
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

namespace {

// A position as its text gives it, kept apart until every field has read so that a refused
// text leaves the board as it was.
struct FenReading {
  uint8_t mailbox[64];
  uint8_t side, castling, epSquare, chess960;
  uint8_t castleRook[4];
  int32_t fifty, ply;
  std::string dropped;  // castling letters that named no rook
};

// The longest FEN has six fields; a seventh word is text after it.
constexpr int MaxFenWords = 7;

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first words of the text, split at blanks (tabs and line ends count as blanks).
int SplitWords(const char* text, std::string_view* words, int capacity) {
  int count = 0;
  for (const char* p = text; *p && count < capacity;) {
    while (IsBlank(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !IsBlank(*p)) ++p;
    words[count++] = std::string_view(start, size_t(p - start));
  }
  return count;
}

bool IsDigits(std::string_view word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// A field as a fault names it: quoted, cut short, unprintable bytes as '?'.
std::string Quoted(std::string_view field) {
  constexpr size_t Shown = 16;
  std::string text = "'";
  for (const char c : field.substr(0, Shown)) text += c >= ' ' && c <= '~' ? c : '?';
  return text + (field.size() > Shown ? "...'" : "'");
}

std::string CountOf(int count, const char* noun) {
  return std::to_string(count) + ' ' + noun + (count == 1 ? "" : "s");
}

// The placement: eight ranks from the eighth down, each of eight squares written as piece
// letters and counts of empty squares. Empty when it reads, else its fault.
std::string ReadPlacement(std::string_view placement, uint8_t* mailbox) {
  const int ranks = 1 + int(std::count(placement.begin(), placement.end(), '/'));
  if (ranks != 8) return "the placement has " + CountOf(ranks, "rank") + ", not 8";
  for (int row = 0; row < 8; ++row) {
    const size_t end = std::min(placement.find('/'), placement.size());
    const std::string_view rank = placement.substr(0, end);
    placement.remove_prefix(std::min(end + 1, placement.size()));
    const std::string name = "rank " + std::to_string(8 - row);
    int squares = 0;
    for (const char c : rank) {
      if (c >= '1' && c <= '8') {
        squares += c - '0';
      } else if (const int code = PieceOfLetter(c)) {
        if (squares < 8) mailbox[8 * row + squares] = uint8_t(code);
        ++squares;
      } else {
        return name + " has an unknown letter " + Quoted(std::string_view(&c, 1));
      }
    }
    if (squares != 8) return name + " has " + CountOf(squares, "square");
  }
  return {};
}

// The castling field: "-", or some of KQkq in any order, each right at most once, and on a
// Chess960 board the files A-H and a-h as well. The one place its letters are read; the placement
// has read already, since a letter names a rook on it. Empty when it reads, else its fault.
std::string ReadCastling(std::string_view field, FenReading& reading) {
  const bool chess960 = reading.chess960;
  std::memcpy(reading.castleRook, CornerRook, sizeof reading.castleRook);
  reading.castling = 0;
  if (field == "-") return {};
  const auto refusal = [&] {
    return "castling " + Quoted(field) + (chess960 ? " is not - or some of KQkq and the files A-H, a-h" : " is not - or some of KQkq");
  };
  uint8_t named = 0;
  for (const char letter : field) {
    const int colour = letter >= 'a' ? Black : White;
    const char upper = colour == Black ? char(letter - 'a' + 'A') : letter;
    const bool fileLetter = chess960 && upper >= 'A' && upper <= 'H';
    if (upper != 'K' && upper != 'Q' && !fileLetter) return refusal();
    const int home = colour == White ? 56 : 0;
    const int kingFile = HomeKingFile(reading.mailbox, colour);
    bool shortSide = upper == 'K';
    int rook;
    if (fileLetter) {
      const int file = upper - 'A';
      shortSide = file > kingFile;
      const bool rookThere = kingFile >= 0 && file != kingFile && reading.mailbox[home + file] == MakePiece(Rook, colour);
      rook = rookThere ? home + file : NoSquare;
    } else {
      rook = OutermostRook(reading.mailbox, colour, kingFile, shortSide);
    }
    const int index = 2 * colour + (shortSide ? 0 : 1);
    const uint8_t right = uint8_t(1 << index);
    if (named & right) return refusal();
    named |= right;
    if (!chess960) {
      // Normal chess keeps a right only with king and rook at home; a right whose rook stands
      // elsewhere is a Chess960 one.
      if (kingFile == 4 && rook == CornerRook[index]) reading.castling |= right;
      else if (rook != NoSquare && rook != CornerRook[index])
        return "castling " + Quoted(field) + " names the rook on " + SquareName(rook) + ", which castles only in Chess960";
    } else if (rook == NoSquare) {
      reading.dropped += letter;
    } else {
      reading.castling |= right;
      reading.castleRook[index] = uint8_t(rook);
    }
  }
  return field.empty() ? refusal() : std::string();
}

// A counter: decimal digits, held at a billion so that later arithmetic cannot overflow.
std::string ReadCounter(std::string_view field, const char* name, int64_t& value) {
  if (!IsDigits(field)) {
    const bool negative = field.size() > 1 && field[0] == '-' && IsDigits(field.substr(1));
    return name + (' ' + Quoted(field)) + (negative ? " is negative" : " is not a number");
  }
  value = 0;
  for (const char c : field) value = std::min<int64_t>(value * 10 + (c - '0'), 1000000000);
  return {};
}

// The fields in order; a field that is missing keeps its default (White to move, no castling,
// no en passant square, counters at 0). Empty when they read, else the first fault.
std::string ReadFields(const std::string_view* fields, int count, FenReading& reading) {
  std::memset(reading.mailbox, NoPiece, sizeof reading.mailbox);
  std::memcpy(reading.castleRook, CornerRook, sizeof reading.castleRook);
  reading.side = White;
  reading.castling = 0;
  reading.epSquare = NoSquare;
  reading.fifty = reading.ply = 0;
  if (count == 0) return "no position given";

  std::string fault = ReadPlacement(fields[0], reading.mailbox);
  if (!fault.empty()) return fault;
  if (count > 1) {
    if (fields[1] != "w" && fields[1] != "b") return "side to move " + Quoted(fields[1]) + " is not w or b";
    reading.side = fields[1] == "w" ? White : Black;
  }
  if (count > 2) {
    fault = ReadCastling(fields[2], reading);
    if (!fault.empty()) return fault;
  }
  if (count > 3 && fields[3] != "-") {
    const std::string_view ep = fields[3];
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6'))
      return "en passant " + Quoted(ep) + " is not - or a square on rank 3 or 6";
    reading.epSquare = uint8_t((ep[0] - 'a') + 8 * ('8' - ep[1]));
  }
  int64_t value = 0;
  if (count > 4) {
    fault = ReadCounter(fields[4], "halfmove clock", value);
    if (!fault.empty()) return fault;
    reading.fifty = int32_t(value);
  }
  if (count > 5) {
    fault = ReadCounter(fields[5], "move number", value);
    if (!fault.empty()) return fault;
    reading.ply = int32_t(std::max<int64_t>(2 * value - 2 + reading.side, 0));
  }
  if (count > 6) return "text after the move number: " + Quoted(fields[6]);
  return {};
}

// Puts a position that has read on the board, with every derived field.
void SetBoard(Board& board, const FenReading& reading) {
  ClearBoard(board);
  for (int square = 0; square < 64; ++square) {
    const int code = reading.mailbox[square];
    if (code == NoPiece) continue;
    PutPiece(board, square, code);
    if (code == WhiteKing) board.kingSquare[White] = uint8_t(square);
    if (code == BlackKing) board.kingSquare[Black] = uint8_t(square);
    board.material[PieceColour(code)] += PieceValue[code];
    ++board.pieceCount[code];
  }
  board.side = reading.side;
  board.castling = reading.castling;
  std::memcpy(board.castleRook, reading.castleRook, sizeof board.castleRook);
  board.chess960 = reading.chess960;
  board.epSquare = reading.epSquare;
  board.fifty = reading.fifty;
  board.ply = reading.ply;
  // A Chess960 right names the king on the first rank that HomeKingFile found; a constructed
  // position with more kings may have named another.
  for (int colour = White; colour <= Black; ++colour)
    if (board.chess960 && (board.castling & (colour == White ? 3 : 12)))
      board.kingSquare[colour] = uint8_t((colour == White ? 56 : 0) + HomeKingFile(board.mailbox, colour));
  SetCastleMasks(board);
  // A square passed over by a double step is empty; an occupied one could turn a capture onto it
  // into an en-passant capture.
  if (board.epSquare != NoSquare && board.mailbox[board.epSquare] != NoPiece)
    board.epSquare = NoSquare;

  if (board.side == Black) board.hashKey ^= SideKey;
  board.hashKey ^= CastleRookKeys(board.castleRook);
  board.checkers =
      AttackersOf(board, board.kingSquare[board.side], board.side ^ 1, Occupancy(board));
}

// Reads the words as the fields of a FEN; the board changes only when all of them read.
int ReadWords(Board& board, const std::string_view* words, int count, std::string* fault, bool chess960) {
  FenReading reading;
  reading.chess960 = chess960;
  std::string problem = ReadFields(words, count, reading);
  if (!problem.empty()) {
    if (fault) *fault = std::move(problem);
    return 0;
  }
  SetBoard(board, reading);
  if (fault) {
    fault->clear();
    if (!reading.dropped.empty()) *fault = "castling " + Quoted(reading.dropped) + " names no rook on the first rank, dropped";
  }
  return 1;
}

}  // namespace

int ReadFen(Board& board, const char* text, std::string* fault, bool chess960) {
  std::string_view words[MaxFenWords];
  return ReadWords(board, words, SplitWords(text, words, MaxFenWords), fault, chess960);
}

int ReadEpd(Board& board, const char* text, std::string* fault, bool chess960) {
  std::string_view words[MaxFenWords];
  int count = SplitWords(text, words, MaxFenWords - 1);
  // Operations begin with a letter, so numbers after the four fields are a FEN's counters.
  if (count > 4) {
    int counters = 0;
    while (counters < 2 && 4 + counters < count && IsDigits(words[4 + counters])) ++counters;
    count = 4 + counters;
  }
  return ReadWords(board, words, count, fault, chess960);
}

void SetInitialPosition(Board& board, bool chess960) { ReadFen(board, InitialFen, nullptr, chess960); }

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
  for (int index = 0; index < 4; ++index) {
    if (!(board.castling & (1 << index))) continue;
    const int colour = index >> 1, rook = board.castleRook[index];
    const int outermost = OutermostRook(board.mailbox, colour, File(board.kingSquare[colour]), !(index & 1));
    const char letter = rook == outermost || !board.chess960 ? "KQ"[index & 1] : char('A' + File(rook));
    fen += colour == White ? letter : char(letter - 'A' + 'a');
  }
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
  uint64_t key = (board.side == Black ? SideKey : 0) ^ CastleRookKeys(board.castleRook);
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
  // a right: its king and rook on their first rank, the rook on the right's side of the king, both
  // at home in normal chess; the masks take it away when either moves
  for (int index = 0; index < 4; ++index) {
    if (!(board.castling & (1 << index))) continue;
    const int colour = index >> 1, rook = board.castleRook[index];
    const int king = board.chess960 ? board.kingSquare[colour] : (colour == White ? 60 : 4);
    const bool shortSide = !(index & 1);
    if (board.mailbox[king] != MakePiece(King, colour) || Row(king) != (colour == White ? 7 : 0) ||
        board.mailbox[rook] != MakePiece(Rook, colour) || Row(rook) != Row(king) ||
        (File(rook) > File(king)) != shortSide)
      return false;
    if (!board.chess960 && (File(king) != 4 || rook != CornerRook[index])) return false;
    if ((board.castleMask[king] & (1 << index)) || (board.castleMask[rook] & (1 << index))) return false;
  }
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
  board.chess960 = MirrorSource.chess960;
  for (int index = 0; index < 4; ++index)
    board.castleRook[index ^ 2] = uint8_t(FlipSquare(MirrorSource.castleRook[index]));
  SetCastleMasks(board);
  if (board.side == Black) board.hashKey ^= SideKey;
  board.hashKey ^= CastleRookKeys(board.castleRook);
  board.checkers =
      AttackersOf(board, board.kingSquare[board.side], board.side ^ 1, Occupancy(board));
}
