// The game board, its position checks, take-backs and the end of a game.
#include "shell/game.h"

#include <cstring>
#include <string>

#include "board/makemove.h"
#include "board/movegen.h"
#include "shell/console.h"

Board GameBoard;
bool Chess960Mode = false;

namespace {

// A position is read here first, so that a refused one leaves the game board untouched.
Board Candidate;

// The ply at which the game board's history begins; with every record kept, the undo stack holds
// exactly the moves since then.
int32_t GameStartPly = 0;

constexpr Bitboard EdgeRanks = [] {
  Bitboard ranks = 0;
  for (int file = 0; file < 8; file++) ranks |= SquareBit(file) | SquareBit(56 + file);
  return ranks;
}();

}  // namespace

int EarlierOccurrences(const Board& board) {
  int count = 0;
  const int reach = board.fifty < board.undoCount ? board.fifty : board.undoCount;
  for (int i = board.undoCount - 1; i >= board.undoCount - reach; i--) {
    const UndoEntry& entry = board.undo[i];
    if (entry.move == 0) break;
    if (entry.hashKey == board.hashKey) count++;
  }
  return count;
}

namespace {

bool InsufficientMaterial(const Board& board) {
  const int32_t* count = board.pieceCount;
  if (count[WhitePawn] + count[BlackPawn] + count[WhiteRook] + count[BlackRook] + count[WhiteQueen] +
          count[BlackQueen] != 0)
    return false;
  const int knights = count[WhiteKnight] + count[BlackKnight];
  const int bishops = count[WhiteBishop] + count[BlackBishop];
  if (knights + bishops <= 1) return true;
  if (knights != 0) return false;
  // Bishops only, all on squares of one colour: no mate can ever be built.
  int colours = 0;
  for (int square = 0; square < 64; square++) {
    const int code = board.mailbox[square];
    if (code == WhiteBishop || code == BlackBishop) colours |= 1 << ((Row(square) + File(square)) & 1);
  }
  return colours != 3;
}

}  // namespace

const char* PositionProblem(const Board& board) {
  if (board.pieceCount[WhiteKing] != 1) return "white must have exactly one king";
  if (board.pieceCount[BlackKing] != 1) return "black must have exactly one king";
  if ((board.pieces[WhitePawn] | board.pieces[BlackPawn]) & EdgeRanks) return "pawn on the first or last rank";
  if (IsAttacked(board, board.kingSquare[board.side ^ 1], board.side)) return "the side not to move is in check";
  return nullptr;
}

void RefusePosition(const char* problem, const char* fen) {
  // pychess hides the message only when it names the position it sent.
  if (XboardMode) EmitF("tellusererror Illegal position: %s\n", fen);
  else if (UciMode) EmitF("info string illegal position (%s) refused\n", problem);
  else EmitF("Illegal position (%s) refused\n", problem);
}

bool SetGamePosition(const char* fen, bool epd) {
  std::string fault;
  const int read = epd ? ReadEpd(Candidate, fen, &fault, Chess960Mode) : ReadFen(Candidate, fen, &fault, Chess960Mode);
  const char* problem = read ? PositionProblem(Candidate) : fault.c_str();
  if (problem) {
    RefusePosition(problem, fen);
    return false;
  }
  // a Chess960 right that named no rook, dropped
  if (!fault.empty()) {
    if (XboardMode) EmitF("telluser %s\n", fault.c_str());
    else EmitF(UciMode ? "info string %s\n" : "%s\n", fault.c_str());
  }
  GameBoard = Candidate;
  MarkGameStart();
  return true;
}

void SetGameStart() {
  SetInitialPosition(GameBoard, Chess960Mode);
  MarkGameStart();
}

void MarkGameStart() { GameStartPly = GameBoard.ply - GameBoard.undoCount; }

void TakeBackMoves(int count, const char* line) {
  const bool historyCut = GameBoard.ply - GameBoard.undoCount != GameStartPly;
  if (historyCut && GameBoard.undoCount < count) {
    if (XboardMode) EmitF("Error (older moves are no longer kept): %s\n", line);
    else EmitF("%s: the older moves of this game are no longer kept\n", line);
    return;
  }
  for (int i = 0; i < count && GameBoard.undoCount > 0; i++) UnmakeMove(GameBoard);
}

const char* GameEndText(const Board& board) {
  if (!HasLegalMove(board)) {
    if (!board.checkers) return "1/2-1/2 {Stalemate}";
    return board.side == White ? "0-1 {Black mates}" : "1-0 {White mates}";
  }
  if (board.fifty >= 100) return "1/2-1/2 {Draw by fifty move rule}";
  if (EarlierOccurrences(board) >= 2) return "1/2-1/2 {Draw by repetition}";
  if (InsufficientMaterial(board)) return "1/2-1/2 {Insufficient material}";
  return nullptr;
}

bool ClaimGameEnd() {
  const char* result = GameEndText(GameBoard);
  if (result && !UciMode) EmitF("%s\n", result);
  return result != nullptr;
}
