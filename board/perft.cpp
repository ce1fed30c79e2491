// Perft (leaf counts of the legal move tree), board mirroring and the board and attack displays.
#include "board/perft.h"

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "shell/console.h"
#include "shell/input.h"

namespace {

// Private copies for perft and mirroring; boards are too large for the stack of every caller.
Board PerftBoard;
Board MirrorSource;

constexpr const char* ShowLetters = "--PpNnBbRrQqKk--";

// The perft command looks at the input every so many nodes of three plies or more, often enough
// to stop within a fraction of a second, rarely enough to cost nothing against the count.
constexpr uint32_t PerftCheckInterval = 1024;
uint32_t PerftChecks = 0;
bool PerftStopped = false;

uint64_t CheckedPerft(Board& board, int depth) {
  if (depth <= 2) return Perft(board, depth);
  if (++PerftChecks % PerftCheckInterval == 0 && !WorkMayGoOn()) PerftStopped = true;
  if (PerftStopped) return 0;
  MoveList& list = PlyMoves[depth];
  GenerateAll(list, board);
  uint64_t nodes = 0;
  for (int i = 0; i < list.count && !PerftStopped; ++i) {
    MakeMove(board, list.entries[i].move);
    nodes += CheckedPerft(board, depth - 1);
    UnmakeMove(board);
  }
  return nodes;
}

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

void PerftCommand(const Board& board, int depth) {
  // The per-depth lists end at 63; a deeper count would never finish anyway.
  if (depth > MaxPerftDepth) {
    EmitF("Perft depth %d is too deep: at most %d.\n", depth, MaxPerftDepth);
    return;
  }
  if (depth < 1) depth = 1;
  PerftBoard = board;
  const int32_t start = NowMs();
  MoveList& list = PlyMoves[depth];
  GenerateAll(list, PerftBoard);
  Emit("\n");
  uint64_t total = 0;
  PerftStopped = false;
  for (int i = 0; i < list.count; ++i) {
    const MoveCode move = list.entries[i].move;
    MakeMove(PerftBoard, move);
    const uint64_t nodes = CheckedPerft(PerftBoard, depth - 1);
    UnmakeMove(PerftBoard);
    // A stopped count ends with no summary, in the middle of a root move too.
    if (PerftStopped) return;
    char text[MoveTextSize];
    EmitF(" %s - %llu\n", MoveToText(move, text), static_cast<unsigned long long>(nodes));
    total += nodes;
    if (!WorkMayGoOn()) return;
  }
  const int32_t elapsed = NowMs() - start;
  // A count finished within the clock's resolution is timed as one millisecond.
  const double speedMs = elapsed > 0 ? double(elapsed) : 1.0;
  EmitF("\n Nodes: %llu\n", static_cast<unsigned long long>(total));
  EmitF(" Time:  %lf\n", elapsed / 1000.0);
  EmitF(" Knps:  %lf\n\n", double(total) * 0.001 * 1000.0 / speedMs);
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
