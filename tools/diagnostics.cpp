// The diagnostic commands: evaluation, symmetry test, move list, repetitions, FEN, displays, perft.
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
  MirrorTestFile(GameBoard, std::string(file).c_str(), Evaluate, WorkMayGoOn);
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

void PerftCommand(const char* line) {
  const int depth = WordToInt(NthWord(line, 1), 1);
  PerftCommand(GameBoard, depth < 1 ? 1 : depth);
}
