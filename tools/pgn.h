// Games in PGN: the reader (import form, as games in the wild are written) and the writer (export
// form), and the move texts of lines written in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

struct PgnTag {
  std::string name;
  std::string value;
};

// The movetext of a game as a list of items in their order: the moves of the main line, and what
// stands between them. A variation is kept as its text, with its parentheses.
enum PgnItemKind : uint8_t { PgnMove, PgnComment, PgnLineComment, PgnNag, PgnVariation };
struct PgnItem {
  PgnItemKind kind;
  MoveCode move = 0;  // a move
  int nag = 0;        // a NAG ($1 .. $255; "!" is read as $1, "?" as $2 and so on)
  std::string text;   // a comment without its braces or semicolon, a variation
};

// One game. A game whose movetext stops reading (an illegal or unreadable move, a FEN that does not
// read, a variant the engine does not play) keeps its items up to there and the text from there to
// its end in unread, and error says what and where.
struct PgnGame {
  std::vector<PgnTag> tags;
  std::vector<PgnItem> items;
  std::string result = "*";  // the termination marker ("*" when the game had none)
  std::string unread;
  std::string error;          // empty when the whole game read
  int firstLine = 0;          // the line of the file where the game begins
  int errorLine = 0;          // and where the first thing that did not read stands
};

// Reads every game of a PGN text: the tag pairs (with \" and \\ in values), the movetext (SAN
// moves, move numbers with dots, comments in braces and to the line end, NAGs and ! ? marks,
// variations of any depth, the results) and % escape lines, with line ends of any kind. A line
// that is a tag pair always starts the next game, even inside a comment or a variation left
// open, so that a broken game cannot swallow those after it.
std::vector<PgnGame> ReadPgn(std::string_view text);

// The value of a tag, or nullptr.
const std::string* TagValue(const PgnGame& game, std::string_view name);
// Sets a tag, in its old place when the game has it, else after the others.
void SetTag(PgnGame& game, std::string_view name, std::string_view value);

// Sets the board to the game's start: its FEN tag, Chess960 when its Variant tag says so (Chess960,
// Fischerandom; Standard, From Position and Chess are normal chess). False, with the reason, when
// the game cannot be played from there. Castling rights of the FEN that no rook can use are
// dropped: then true, and fault holds a note that says so (else it is empty).
bool GameStartPosition(const PgnGame& game, Board& board, std::string& fault);

// The text with each control byte (a NUL among them) written visibly as \xNN, so that no byte
// of it can cut or upset a line of output: line ends and tabs stay when keepLines is set; with
// plainText, bytes that are no part of a UTF-8 character are written so too (for messages).
std::string VisibleBytes(std::string_view text, bool keepLines, bool plainText = false);

// SAN with the check (+) and mate (#) signs, of a legal move in the position before it.
std::string PgnSan(const Board& board, MoveCode move);
// Moves from the position as a PGN line, numbered ("12... Nf6 13. Bd3"); an illegal move ends it.
// A comment, when given, follows the first move.
std::string PgnLine(const Board& board, const MoveCode* moves, int count, const std::string& firstComment = "");

// The game in export form: its tags, the movetext in lines of at most 79 characters (but for
// comments and variations longer than that) with its comments in braces, also those to the line
// end (in variations too), what did not read as a comment, the result. A closing brace in a
// comment's text closes the comment it is written in, and the text goes on in another. Control
// bytes in tag values, comments and variations are written as \xNN (VisibleBytes).
std::string WritePgn(const PgnGame& game);
