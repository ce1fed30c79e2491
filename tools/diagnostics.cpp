// The diagnostic commands: evaluation, symmetry test, move list, repetitions, FEN, displays, and
// the perft count, which reads the waiting input as it goes.
#include <algorithm>
#include <string>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "eval/eval.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/input.h"
#include "tools/symmetry.h"

namespace {

// The count's own copy of the game board.
Board PerftBoard;

// The perft command looks at the input every so many nodes of three plies or more, often enough
// to stop within a fraction of a second, rarely enough to cost nothing against the count.
constexpr uint32_t PerftCheckInterval = 1024;
uint32_t PerftChecks = 0;
bool PerftStopped = false;

// Perft that reads the waiting input as it goes (WorkMayGoOn): "stop" or "exit" end the count,
// "quit" and the end of input the process; other lines wait for the command loop.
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

void EvalCommand(const char*) { EmitF("eval = %d\n", Evaluate(GameBoard, -50000, 50000)); }

void MirrorCommand(const char*) {
  MirrorBoard(GameBoard);
  MarkGameStart();
}

void MtCommand(const char* line) {
  const std::string_view file = NthWord(line, 1);
  if (file.empty()) return;
  // The test reads its positions into the game board; the game goes on afterwards.
  const Board kept = GameBoard;
  MirrorTestFile(GameBoard, std::string(file).c_str(), Evaluate, WorkMayGoOn, Chess960Mode);
  GameBoard = kept;
}

void AttacksCommand(const char*) { ShowAttacks(GameBoard); }

void BoardCommand(const char*) { ShowBoard(GameBoard); }

void ListCommand(const char*) {
  MoveList list;
  GenerateAll(list, GameBoard);
  char text[MoveTextSize];
  int count = 0;
  for (int i = 0; i < list.count; i++) {
    MakeMove(GameBoard, list.entries[i].move);
    count++;
    UnmakeMove(GameBoard);
    EmitF("%s ", MoveToText(list.entries[i].move, text));
  }
  EmitF(" -- total %d moves\n", count);
}

void RepCommand(const char*) {
  int count = 1;
  for (int i = GameBoard.undoCount - 1; i >= 0; i--) {
    const UndoEntry& entry = GameBoard.undo[i];
    if (entry.hashKey == GameBoard.hashKey) count++;
    if (entry.move == 0) {
      count = 0;
      break;
    }
    if (MoveCaptured(entry.move) != 0 || PieceTypeOf(MovePiece(entry.move)) == Pawn) break;
  }
  EmitF("total = %d\n", count);
}

void FenCommand(const char*) {
  Emit(WriteFen(GameBoard).c_str());
  Emit("\n");
}

void PerftCommand(const char* line) { CountPerft(NthWord(line, 1), false); }

void CountPerft(std::string_view depthWord, bool uciForm) {
  // Only a whole number is a depth: "x", "3x" or nothing at all count no tree.
  const size_t digitsFrom = !depthWord.empty() && (depthWord[0] == '+' || depthWord[0] == '-') ? 1 : 0;
  const bool number = depthWord.size() > digitsFrom &&
                      depthWord.find_first_not_of("0123456789", digitsFrom) == std::string_view::npos;
  const int depth = WordToInt(depthWord, 0);
  if (!number || depth < 1) {
    const std::string shown = depthWord.empty() ? "(none)" : std::string(depthWord);
    EmitF(UciMode ? "info string perft depth %s refused: a number from 1 to %d\n"
                  : "Perft depth %s refused: a number from 1 to %d.\n",
          shown.c_str(), MaxPerftDepth);
    return;
  }
  // The per-depth lists end at 63; a deeper count would never finish anyway.
  if (depth > MaxPerftDepth) {
    EmitF(UciMode ? "info string perft depth %d is too deep: at most %d\n" : "Perft depth %d is too deep: at most %d.\n",
          depth, MaxPerftDepth);
    return;
  }
  PerftBoard = GameBoard;
  const int32_t start = NowMs();
  MoveList& list = PlyMoves[depth];
  GenerateAll(list, PerftBoard);
  if (!uciForm) Emit("\n");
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
    EmitF(uciForm ? "%s: %llu\n" : " %s - %llu\n", MoveToText(move, text), static_cast<unsigned long long>(nodes));
    total += nodes;
    if (!WorkMayGoOn()) return;
  }
  if (uciForm) {
    // The form that perft-debugging tools read, as other UCI engines print it.
    EmitF("\nNodes searched: %llu\n\n", static_cast<unsigned long long>(total));
    return;
  }
  const int32_t elapsed = NowMs() - start;
  // A count finished within the clock's resolution is timed as one millisecond.
  const double speedMs = elapsed > 0 ? double(elapsed) : 1.0;
  EmitF("\n Nodes: %llu\n", static_cast<unsigned long long>(total));
  EmitF(" Time:  %lf\n", elapsed / 1000.0);
  EmitF(" Knps:  %lf\n\n", double(total) * 0.001 * 1000.0 / speedMs);
}
