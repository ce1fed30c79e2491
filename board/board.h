// The board record, piece codes, position keys, piece placement primitives and FEN.
#pragma once

#include <cstdint>
#include <string>

#include "board/bitboard.h"

// A move word: from (bits 0-5), to (6-11), piece (12-15), captured (16-19), promotion (20-23),
// and bit 24 for a castling of a Chess960 board (see CastlingFlag).
using MoveCode = uint32_t;

// Piece code = 2 x type + colour; 0 is an empty square.
enum PieceCode : uint8_t {
  NoPiece = 0,
  WhitePawn = 2, BlackPawn = 3,
  WhiteKnight = 4, BlackKnight = 5,
  WhiteBishop = 6, BlackBishop = 7,
  WhiteRook = 8, BlackRook = 9,
  WhiteQueen = 10, BlackQueen = 11,
  WhiteKing = 12, BlackKing = 13
};

enum PieceType : uint8_t { Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

constexpr int PieceColour(int code) { return code & 1; }
constexpr int PieceTypeOf(int code) { return code >> 1; }
constexpr int MakePiece(int type, int colour) { return 2 * type + colour; }

// Material values: the board's material sums, the draw rules and the evaluation's tests of what
// a side has left read them.
constexpr int32_t PawnValue = 100;
constexpr int32_t KnightValue = 400;
constexpr int32_t BishopValue = 415;
constexpr int32_t RookValue = 600;
constexpr int32_t QueenValue = 1200;
extern const int32_t PieceValue[16];

// Castling byte: rights in bits 0-3, has-castled marks in bits 4-7.
enum CastleBits : uint8_t {
  CastleWhiteShort = 1, CastleWhiteLong = 2, CastleBlackShort = 4, CastleBlackLong = 8,
  CastledWhiteShort = 16, CastledWhiteLong = 32, CastledBlackShort = 64, CastledBlackLong = 128
};

// One undo record: the board's values before the move it records. Move 0 marks a null move,
// whose key field is not written.
struct UndoEntry {
  uint64_t hashKey;
  Bitboard checkers;
  MoveCode move;
  int32_t fifty;
  uint8_t castling;
  uint8_t epSquare;
};

// The undo stack holds the game's moves and the search's on top of them. A game move that would
// leave less than SearchHeadroom free entries drops the oldest record first (see PlayGameMove).
constexpr int UndoCapacity = 1024;
constexpr int SearchHeadroom = 128;

// The position record, copied by value (undo stack included) wherever a private copy is needed.
// Invariants: pieces[c] is exactly the squares whose mailbox holds c; occupied[] is the union per
// colour; pieceCount, material and kingSquare agree with the mailbox; checkers is the set of
// enemy pieces attacking the king of the side to move; hashKey is the XOR of PieceKey over the
// pieces, with SideKey when Black is to move and the CastleRookKeys of the board's castling rooks.
// Castling: castleRook holds the rook square of each right (white short, white long, black short,
// black long: the bit numbers of the rights), the corners on a normal-chess board; castleMask is
// ANDed into the castling byte for the origin and the destination of every move, so that a right
// goes when its king or rook leaves home or something arrives on the rook's square. A Chess960
// board (chess960 set) may have its kings and castling rooks on any files of the first rank and
// writes its castlings as the king taking its own rook; a normal-chess board has them at home.
struct Board {
  Bitboard pieces[14];
  Bitboard occupied[2];
  uint8_t mailbox[64];
  uint8_t castling;
  Bitboard checkers;
  int32_t pieceCount[14];
  uint8_t epSquare;
  int32_t fifty;
  uint64_t hashKey;
  uint8_t kingSquare[2];
  int32_t material[2];
  int32_t ply;
  uint8_t side;
  int32_t undoCount;
  uint8_t castleMask[64];
  uint8_t castleRook[4];
  uint8_t chess960;
  UndoEntry undo[UndoCapacity];
};

extern uint64_t PieceKey[64][14];
extern uint64_t SideKey;
// Chess960: the key of a castling rook off its corner, by the bit number of its right and its
// file. The castling byte tells which rights a board holds, not which rook holds one: with two
// rooks on one side of the king, a right of the inner rook and one of the outer rook would share
// a key without it. The corner files have none, so that normal chess keeps its keys. Like the
// other keys of pieces it leaves the upper half, the pawns' key, alone.
extern uint64_t CastleRookKey[4][8];

// The part of hashKey that names the castling rooks (castleRook), set with them when a position
// is read and kept through the game: moves take rights away but never move a right to another
// rook, so that the positions of one game agree on it. Zero on a normal-chess board.
inline uint64_t CastleRookKeys(const uint8_t* castleRook) {
  return CastleRookKey[0][File(castleRook[0])] ^ CastleRookKey[1][File(castleRook[1])] ^
         CastleRookKey[2][File(castleRook[2])] ^ CastleRookKey[3][File(castleRook[3])];
}

// The key a position is filed under in the transposition table: the pieces and the side
// (hashKey) with the castling byte and the en passant square folded in.
inline uint64_t PositionKey(uint64_t hashKey, int castling, int epSquare) {
  return hashKey ^ uint64_t(castling) ^ uint64_t(epSquare);
}
extern uint32_t RandState;

uint64_t Rand64();
void InitHashKeys();

inline Bitboard Occupancy(const Board& board) { return board.occupied[White] | board.occupied[Black]; }

void ClearBoard(Board& board);

[[gnu::always_inline]] inline void PutPiece(Board& board, int square, int code) {
  board.mailbox[square] = uint8_t(code);
  board.pieces[code] ^= SquareBit(square);
  board.occupied[code & 1] ^= SquareBit(square);
  board.hashKey ^= PieceKey[square][code];
}

[[gnu::always_inline]] inline void RemovePiece(Board& board, int square) {
  const int code = board.mailbox[square];
  board.mailbox[square] = 0;
  board.pieces[code] ^= SquareBit(square);
  board.occupied[code & 1] ^= SquareBit(square);
  board.hashKey ^= PieceKey[square][code];
}

// All pieces of the colour that attack the square, sliding lines judged on the given occupancy.
// Pieces are taken from the bitboards whatever the occupancy says.
Bitboard AttackersOf(const Board& board, int square, int colour, Bitboard occupancy);

// Reads a position in FEN. The fields after the placement may be left off from the end (White to
// move, no castling, no en passant square, counters at 0); each field that is there must be
// well formed. Returns 1 when the text reads; else 0, the board as it was and, when fault is
// given, the field that is wrong and how in it ("rank 6 has 9 squares").
// Castling on a normal-chess board (chess960 false) is some of KQkq, each right kept when its king
// and rook stand at home; a right whose outermost rook stands elsewhere castles only in Chess960
// and refuses the text. On a Chess960 board, K and Q name the outermost rook on that side of the
// king and a file letter (Shredder-FEN, X-FEN) the rook on that file; rights that name no rook on
// the first rank are dropped, and fault, when given, then says so of a text that reads.
int ReadFen(Board& board, const char* text, std::string* fault = nullptr, bool chess960 = false);
// Reads the position of an EPD line: the first four fields of a FEN, read as ReadFen reads them,
// and the counters if numbers follow (as on a FEN line); the operations after them are not read.
int ReadEpd(Board& board, const char* text, std::string* fault = nullptr, bool chess960 = false);
void SetInitialPosition(Board& board, bool chess960 = false);
// Swaps the colours and turns the board upside down: the side to move, the castling rights and
// the en passant square follow; the move history is not kept.
void MirrorBoard(Board& board);
// The castling field in X-FEN: KQkq for the outermost rooks, a file letter for any other, so that
// a normal-chess position reads as it always did.
std::string WriteFen(const Board& board);
std::string SquareName(int square);

// Recomputes every derived field from the mailbox and compares; for tests and debug checks.
bool BoardIsConsistent(const Board& board);
// The part of that check that holds for any placement, however many kings: piece sets, counts,
// material, key and counters (not the king squares, checkers, castling or en passant).
bool PlacementIsConsistent(const Board& board);

extern const char* const InitialFen;
