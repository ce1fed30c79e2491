// Opening books in the Polyglot format: the format's position key, the book file (checked when it
// is set, then probed by binary search on disk), the book moves of a position and the weighted
// choice among them.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/board.h"
#include "board/movegen.h"

constexpr int PolyglotRandomCount = 781;
extern const uint64_t PolyglotRandom[PolyglotRandomCount];

// The key a Polyglot book files the position under: the pieces, the castling rights, the en
// passant file (only when a pawn of the side to move stands beside the pawn that has just made
// its double step) and the side to move. Normal chess only: a Chess960 board is never looked up.
uint64_t PolyglotKey(const Board& board);

// A move as a book entry writes it: the squares in bits 0-5 (to) and 6-11 (from), numbered from
// a1 to h8 rank by rank, and the promotion piece in bits 12-14 (1 knight to 4 queen); castling
// is the king taking its own rook (e1h1). The move word in the position, or 0 when the entry
// names no legal move there.
MoveCode BookEntryMove(const Board& board, uint16_t entryMove);

struct BookMove {
  MoveCode move;
  uint16_t weight;
};

// The legal book moves of one position, in the file's order, weight-0 moves among them.
struct BookMoveList {
  BookMove entries[MaxMoves];
  int32_t count = 0;
};

// The options. OwnBook: the engine plays from the book in its games. The file: empty or
// "<empty>" closes the book; any other path is checked first (a regular file that can be read,
// not empty, a whole number of 16-byte entries in the order of their keys), and refused with one
// line, the book open before staying open, or opened with one line that gives its entry count.
extern bool OwnBook;
void SetOwnBook(int32_t on);
void SetBookFile(std::string_view path);
// A book file is open (whether OwnBook is on or not).
bool BookOpen();

// The legal moves that the open book gives the position (none without a book or on a Chess960
// board). Entries past the list's capacity are not read.
void ProbeBook(const Board& board, BookMoveList& list);

// One of the moves with a weight above 0, each with the probability of its share of their
// weights, as random (uniform over 64 bits) decides; 0 when there is none.
MoveCode ChooseBookMove(const BookMoveList& list, uint64_t random);

// The move that the book plays in the position in a game: 0 unless OwnBook is on, a book is open
// and it has a move of weight above 0 for the position, among the allowed moves when there are
// any (the searchmoves of a go line). The choice is random, seeded from the clock once.
MoveCode PickBookMove(const Board& board, const MoveCode* allowed = nullptr, int allowedCount = 0);
