// The game: the one game board, setting it with the checks that a playable position passes,
// moves and take-backs within the kept history, and the end of a game.
#pragma once

#include "board/board.h"

extern Board GameBoard;
// Chess960: positions are read, and castlings written, as Chess960 ones (the UCI_Chess960 option,
// xboard's variant fischerandom); off, a position that castles only in Chess960 is refused.
extern bool Chess960Mode;

// Why a position cannot be played (no single king a side, a pawn on the first or last rank, the
// side not to move in check), or nullptr when it can.
const char* PositionProblem(const Board& board);

// Says, in the form of the protocol in use, that the position of the FEN was refused: xboard's
// "tellusererror Illegal position: FEN", elsewhere the problem.
void RefusePosition(const char* problem, const char* fen);

// Sets the game board from a FEN; a text that does not read as one (the wrong field is the
// reason), or a position that cannot be played, is refused with one line and the game board
// stays as it was. False when refused. With epd, the text may be an EPD line as well (the four
// fields, then its operations).
bool SetGamePosition(const char* fen, bool epd = false);
void SetGameStart();
// The game board was replaced in another way (mirrored): its history starts here.
void MarkGameStart();

// Takes back count moves; refuses, with a message, a take-back that would go past the oldest
// record kept (very long games drop their oldest records). Without history it does nothing.
void TakeBackMoves(int count, const char* line);

// Earlier occurrences of the position since the last capture or pawn move, within the history
// the board keeps.
int EarlierOccurrences(const Board& board);

// The result of a finished game ("1-0 {White mates}" and the draws), or nullptr while it goes on.
const char* GameEndText(const Board& board);
// Outside UCI mode prints the result of a finished game; true when the game has ended.
bool ClaimGameEnd();
