// Perft (leaf counts of the legal move tree) and the board and attack displays.
#include "board/perft.h"

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "shell/console.h"

namespace {

// Counts the leaves of the legal move tree by making and unmaking moves on one shared board, and
// prints a position or its attack counts to the console. Both displays walk the squares from 0,
// the a8 corner, so rank 8 comes out on top.
constexpr const char* ShowLetters = "--PpNnBbRrQqKk--";

}  // namespace

uint64_t Perft(Board& board, int depth) {
  if (depth <= 0) return 1;
  // the last ply is counted, not written
  if (depth == 1) return uint64_t(CountLegalMoves(board));
  // The recursion fills only lists of smaller depth, so this one survives the loop; depth 64 would
  // index past the array's 64 lists.
  MoveList& list = PlyMoves[depth];
  GenerateAll(list, board);
  uint64_t nodes = 0;
  for (int i = 0; i < list.count; ++i) {
    MakeMove(board, list.entries[i].move);
    nodes += Perft(board, depth - 1);
    // The remaining moves were generated for this position, so it must be restored before the next
    // one is made.
    UnmakeMove(board);
  }
  return nodes;
}

void ShowBoard(const Board& board) {
  Emit("\n");
  for (int square = 0; square < 64; ++square) {
    const int code = board.mailbox[square];
    if (code != NoPiece && PieceColour(code) == White) SetHighlight(true);
    EmitF(" %c", ShowLetters[code & 15]);
    SetHighlight(false);
    if (File(square) == 7) Emit("\n");
  }
  if (board.undoCount != 0) {
    Emit("\n ");
    // The moves played so far, oldest first.
    for (int i = 0; i < board.undoCount; ++i) {
      char text[MoveTextSize];
      EmitF("%s ", MoveToText(board.undo[i].move, text));
    }
    Emit("\n ");
  }
  Emit("\n");
}

void ShowAttacks(const Board& board) {
  Emit("\n");
  const Bitboard occupancy = Occupancy(board);
  for (int row = 0; row < 8; ++row) {
    // White's counts form the left grid and Black's the right, so each output line holds the same
    // rank twice. Row 6, file 4 is square 52, e2.
    for (int colour = White; colour <= Black; ++colour) {
      for (int file = 0; file < 8; ++file) {
        const int count = PopCount(AttackersOf(board, row * 8 + file, colour, occupancy));
        if (count)
          EmitF(" %d", count);
        else
          Emit(" -");
      }
      Emit(colour == White ? "\t" : "\n");
    }
  }
  Emit("\n");
}
