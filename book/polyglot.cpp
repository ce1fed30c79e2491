// Polyglot opening books: the key, the book file and its probe, and the choice of a book move.
//
// A book is a file of 16-byte entries in the order of their keys, each big-endian: the position
// key (8 bytes), the move (2), its weight (2) and a learning field (4) that is not read. The file
// stays open and is never read whole: a probe finds the first entry of its key by binary search
// (about twenty reads of 8 bytes in a book of a million entries) and reads the position's entries
// from there.
#include "book/polyglot.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "board/move.h"
#include "platform/platform.h"
#include "shell/console.h"

bool OwnBook = false;

namespace {

constexpr int EntrySize = 16;
constexpr int CastleKeyIndex = 768;
constexpr int EnPassantKeyIndex = 772;
constexpr int WhiteToMoveKeyIndex = 780;

RandomAccessFile BookFile;
uint64_t BookEntryCount = 0;

uint64_t BigEndian(const unsigned char* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; i++) value = value << 8 | bytes[i];
  return value;
}

// Reads whole entries from the given index on; the number read (0 at the end or on an error).
int ReadEntries(const RandomAccessFile& file, uint64_t index, unsigned char* buffer, int count) {
  return int(ReadFileAt(file, index * EntrySize, buffer, size_t(count) * EntrySize) / EntrySize);
}

uint64_t KeyAt(uint64_t index) {
  unsigned char bytes[EntrySize];
  return ReadEntries(BookFile, index, bytes, 1) == 1 ? BigEndian(bytes, 8) : UINT64_MAX;
}

// Why the open file is no book (nullptr when it is one): its entries must come in key order, or
// the binary search would miss positions. A file of up to 64 MB is read through; in a larger one
// every k-th entry of 65536 spread over the file is compared, so that no file can hold the engine
// up for long (a file that is no book fails at one of its first entries).
const char* BookFault(const RandomAccessFile& file, uint64_t entries) {
  if (entries == 0) return "the file is empty";
  constexpr int Chunk = 4096;
  unsigned char buffer[Chunk * EntrySize];
  constexpr uint64_t WholeReadEntries = (uint64_t(64) << 20) / EntrySize;
  const uint64_t stride = entries <= WholeReadEntries ? 1 : entries / 65536;
  uint64_t previous = 0;
  for (uint64_t index = 0; index < entries;) {
    const int count = stride == 1 ? ReadEntries(file, index, buffer, Chunk) : ReadEntries(file, index, buffer, 1);
    if (count == 0) return "the file cannot be read";
    for (int i = 0; i < count; i++) {
      const uint64_t key = BigEndian(buffer + i * EntrySize, 8);
      if (key < previous) return "its entries are not in the order of their keys";
      previous = key;
    }
    index += stride == 1 ? uint64_t(count) : stride;
  }
  return nullptr;
}

}  // namespace

uint64_t PolyglotKey(const Board& board) {
  uint64_t key = 0;
  for (int square = 0; square < 64; square++) {
    const int piece = board.mailbox[square];
    if (piece == NoPiece) continue;
    // The format's kinds run black pawn, white pawn, black knight, ... white king; its squares
    // from a1 (0) to h8, which is this board's numbering turned upside down.
    const int kind = 2 * (PieceTypeOf(piece) - Pawn) + (PieceColour(piece) == White);
    key ^= PolyglotRandom[64 * kind + FlipSquare(square)];
  }
  // The rights' bits run white short, white long, black short, black long, as the format's keys.
  for (int right = 0; right < 4; right++)
    if (board.castling & (1 << right)) key ^= PolyglotRandom[CastleKeyIndex + right];
  const int ep = board.epSquare;
  if (ep != NoSquare) {
    // The pawn that made the double step stands a rank beyond the square it crossed.
    const int us = board.side;
    const int pushed = us == White ? ep + 8 : ep - 8;
    const bool onItsRank = Row(ep) == (us == White ? 2 : 5);
    const int ourPawn = MakePiece(Pawn, us);
    const bool beside = (File(pushed) > 0 && board.mailbox[pushed - 1] == ourPawn) ||
                        (File(pushed) < 7 && board.mailbox[pushed + 1] == ourPawn);
    if (onItsRank && board.mailbox[pushed] == MakePiece(Pawn, us ^ 1) && beside)
      key ^= PolyglotRandom[EnPassantKeyIndex + File(ep)];
  }
  if (board.side == White) key ^= PolyglotRandom[WhiteToMoveKeyIndex];
  return key;
}

MoveCode BookEntryMove(const Board& board, uint16_t entryMove) {
  const auto square = [](int bits) { return FlipSquare(bits & 63); };
  const int from = square(entryMove >> 6);
  int to = square(entryMove);
  const int promotion = (entryMove >> 12) & 7;
  if (promotion > 4) return 0;
  // Castling as the king taking its rook: on a normal-chess board the move word is the king's
  // two-step.
  const int home = board.side == White ? 56 : 0;
  if (from == home + 4 && (to == home + 7 || to == home) && board.mailbox[from] == MakePiece(King, board.side) &&
      board.mailbox[to] == MakePiece(Rook, board.side))
    to = to == home + 7 ? from + 2 : from - 2;
  char text[MoveTextSize] = {};
  std::snprintf(text, sizeof text, "%s%s", SquareName(from).c_str(), SquareName(to).c_str());
  if (promotion != 0) text[4] = "nbrq"[promotion - 1];
  const MoveCode move = ParseMove(board, text);
  return IsLegalMove(board, move) ? move : 0;
}

void SetOwnBook(int32_t on) { OwnBook = on != 0; }

bool BookOpen() { return BookFile.handle >= 0; }

void SetBookFile(std::string_view value) {
  const std::string path(value == "<empty>" ? std::string_view() : value);
  if (path.empty()) {
    if (BookOpen()) {
      CloseRandomAccessFile(BookFile);
      BookEntryCount = 0;
      EmitF("%sbook closed\n", InfoPrefix());
    }
    return;
  }
  // Only a regular file is a book.
  RandomAccessFile file;
  std::string fault;
  const PathStatus status = StatPath(path);
  if (status.exists && !status.regular) fault = "not a regular file";
  else if (!OpenRandomAccessFile(path.c_str(), file)) fault = "no file that can be read";
  else if (file.size % EntrySize != 0)
    fault = std::to_string(file.size) + " bytes, not a whole number of 16-byte entries";
  else if (const char* why = BookFault(file, file.size / EntrySize)) fault = why;
  if (!fault.empty()) {
    CloseRandomAccessFile(file);
    return EmitF("%sBook File %s refused: %s\n", InfoPrefix(), path.c_str(), fault.c_str());
  }
  CloseRandomAccessFile(BookFile);
  BookFile = file;
  BookEntryCount = file.size / EntrySize;
  EmitF("%sbook %s: %llu entries\n", InfoPrefix(), path.c_str(), (unsigned long long)BookEntryCount);
}

void ProbeBook(const Board& board, BookMoveList& list) {
  list.count = 0;
  if (!BookOpen() || board.chess960) return;
  const uint64_t key = PolyglotKey(board);
  // the first entry whose key is not below the position's
  uint64_t low = 0, high = BookEntryCount;
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    if (KeyAt(middle) < key) low = middle + 1;
    else high = middle;
  }
  // the position's entries from there
  unsigned char buffer[64 * EntrySize];
  for (uint64_t index = low; index < BookEntryCount && list.count < MaxMoves;) {
    const int count = ReadEntries(BookFile, index, buffer, 64);
    if (count == 0) return;
    for (int i = 0; i < count; i++) {
      const unsigned char* entry = buffer + i * EntrySize;
      if (BigEndian(entry, 8) != key) return;
      const MoveCode move = BookEntryMove(board, uint16_t(BigEndian(entry + 8, 2)));
      if (move != 0 && list.count < MaxMoves)
        list.entries[list.count++] = {move, uint16_t(BigEndian(entry + 10, 2))};
    }
    index += uint64_t(count);
  }
}

MoveCode ChooseBookMove(const BookMoveList& list, uint64_t random) {
  uint64_t total = 0;
  for (int i = 0; i < list.count; i++) total += list.entries[i].weight;
  if (total == 0) return 0;
  // A weight-0 move spans no part of the range.
  uint64_t point = random % total;
  for (int i = 0; i < list.count; i++) {
    if (point < list.entries[i].weight) return list.entries[i].move;
    point -= list.entries[i].weight;
  }
  return 0;
}

MoveCode PickBookMove(const Board& board, const MoveCode* allowed, int allowedCount) {
  if (!OwnBook || !BookOpen()) return 0;
  BookMoveList list;
  ProbeBook(board, list);
  if (allowedCount > 0) {
    int kept = 0;
    for (int i = 0; i < list.count; i++)
      if (std::find(allowed, allowed + allowedCount, list.entries[i].move) != allowed + allowedCount)
        list.entries[kept++] = list.entries[i];
    list.count = kept;
  }
  return ChooseBookMove(list, RandomWord());
}
