// Fuzz harnesses: arbitrary bytes as a position, as a move text, as PGN games and as a command
// session, each checked against the board's invariants. Shared by the libFuzzer targets and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Builds the tables once, puts a silent pipe on standard input (so that the searches' input poll
// never blocks and never meets the end of input) and selects the UCI forms.
void FuzzInit();

// Each returns an empty text when every check held, else a description of the first failure.
// The bytes as a FEN: reading, writing back, generation, make and unmake of every move two plies
// deep, the null move, evaluation and a one-ply search (for at most 32 pieces) whose line must
// be legal.
std::string CheckPosition(const uint8_t* data, size_t size);
// The first line as a FEN (the start position when there is only one line), the next as a move
// text: parsing, the text written back, and for a legal move its SAN (which must read back as the
// move) and make and unmake.
std::string CheckMoveText(const uint8_t* data, size_t size);
// The bytes as a PGN text: every game read writes out as text without control bytes that reads
// back as one game with the same moves and result, and every move read is legal where it stands.
std::string CheckPgn(const uint8_t* data, size_t size);
// The bytes as a session of command lines given to the command loop's line handler, cut into
// lines as the input reader cuts them. The game board must stay consistent after every line.
std::string RunSession(const uint8_t* data, size_t size);

// The bytes as a session of book and searchmoves lines under UCI: each byte or few choose a line
// (a Book File among good and damaged files made once: a book, the same book under a path with a
// blank, cut short, out of key order, random bytes, empty, a folder, a pipe, a device, a missing
// file; OwnBook; a position a few legal moves from the start; a go line whose searchmoves mix
// legal moves and damaged words, with the book or a search answering; a go perft of any depth
// word), written with blanks and tabs around and between its words. After each go line its output
// must hold one legal bestmove, among the legal searchmoves when there are any, and a book move
// only as that bestmove; a list with no legal move must be refused without a search.
std::string RunBookSession(const uint8_t* data, size_t size);

// Sends standard output to /dev/null for good (the fuzz targets' engine output is noise).
void SilenceStdout();

// Sends standard output to /dev/null while it lives, so that a replay keeps its own output readable.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};
