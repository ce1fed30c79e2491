// The evaluation symmetry test over a file of positions.
#include "tools/symmetry.h"

#include <cstdio>
#include <cstring>

#include "board/perft.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

constexpr int FullWindow = 50000;

}  // namespace

bool EvaluationIsSymmetric(Board& board, int& e1, int& e2, Evaluator evaluate) {
  e1 = evaluate(board, -FullWindow, FullWindow);
  MirrorBoard(board);
  e2 = evaluate(board, -FullWindow, FullWindow);
  return e1 == e2;
}

void MirrorTestFile(Board& board, const char* fileName, Evaluator evaluate, bool (*mayGoOn)()) {
  if (!fileName || !*fileName) return;
  FILE* file = OpenRegularFile(fileName);
  if (!file) {
    EmitF("Can't open file: %s\n", fileName);
    return;
  }
  char line[4096];
  while ((!mayGoOn || mayGoOn()) && std::fgets(line, sizeof line, file)) {
    // one line end only: a CR before the LF stays part of the line
    const size_t length = std::strlen(line);
    if (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[length - 1] = 0;
    EmitF("%s\n", line);
    ReadFen(board, line);
    int e1 = 0, e2 = 0;
    if (!EvaluationIsSymmetric(board, e1, e2, evaluate)) {
      Emit("Incorrect evaluation:\n");
      EmitF("e1 = %d\n", e1);
      EmitF("e2 = %d\n", e2);
      break;
    }
  }
  std::fclose(file);
}
