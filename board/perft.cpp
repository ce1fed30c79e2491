// Perft (leaf counts of the legal move tree), board mirroring and the board and attack displays.
#include "board/perft.h"

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "shell/console.h"

namespace {

// A private copy for mirroring; boards are too large for the stack of every caller.
Board MirrorSource;

constexpr const char* ShowLetters = "--PpNnBbRrQqKk--";

}  // namespace

uint64_t Perft(Board& board, int depth) {
  if (depth <= 0) return 1;
  // the last ply is counted, not written
  if (depth == 1) return uint64_t(CountLegalMoves(board));
  MoveList& list = PlyMoves[depth];
  GenerateAll(list, board);
  uint64_t nodes = 0;
  for (int i = 0; i < list.count; ++i) {
    MakeMove(board, list.entries[i].move);
    nodes += Perft(board, depth - 1);
    UnmakeMove(board);
  }
  return nodes;
}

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
