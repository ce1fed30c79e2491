// The evaluation symmetry test over a file of positions.
#include "tools/symmetry.h"

#include <cstdio>
#include <string>

#include "board/perft.h"
#include "platform/platform.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "tools/file_lines.h"

namespace {

// Both evaluations get the same bounds, -50000 to 50000, so a difference between them cannot come
// from the window.
constexpr int FullWindow = 50000;

}  // namespace

bool EvaluationIsSymmetric(Board& board, int& e1, int& e2, Evaluator evaluate) {
  e1 = evaluate(board, -FullWindow, FullWindow);
  MirrorBoard(board);
  e2 = evaluate(board, -FullWindow, FullWindow);
  // Compared without a change of sign, since each score is for the side to move: 35 must come back
  // as 35, not -35.
  return e1 == e2;
}

void MirrorTestFile(Board& board, const char* fileName, Evaluator evaluate, bool (*mayGoOn)(),
                    bool chess960) {
  if (!fileName || !*fileName) return;
  FILE* file = OpenRegularFile(fileName);
  if (!file) {
    EmitF("Can't open file: %s\n", fileName);
    return;
  }
  std::string line;
  while (!mayGoOn || mayGoOn()) {
    const FileLineResult read = ReadFileLine(file, line, mayGoOn);
    if (read == FileEnd || read == FileStopped) break;
    if (read == FileLineTooLong) {
      EmitF("A line of more than %zu bytes skipped\n", MaxFileLineBytes);
      continue;
    }
    if (IsBlankLine(line)) continue;
    // one line end only: a CR before the LF stays part of the line
    if (line.back() == '\n' || line.back() == '\r') line.pop_back();
    // Printed before the tabs are replaced, so the output shows the line's own tabs and any
    // message below it has its position above.
    Emit(line.c_str());
    Emit("\n");
    TabsToBlanks(line);
    std::string fault;
    // The reader uses fault in two ways: with false it is the reason for the refusal, with true a
    // note on a position that is still tested.
    if (!ReadEpd(board, line.c_str(), &fault, chess960)) {
      EmitF("Position refused (%s)\n", fault.c_str());
      continue;
    }
    // a Chess960 right that named no rook, dropped
    if (!fault.empty()) EmitF("%s\n", fault.c_str());
    int e1 = 0, e2 = 0;
    if (!EvaluationIsSymmetric(board, e1, e2, evaluate)) {
      Emit("Incorrect evaluation:\n");
      EmitF("e1 = %d\n", e1);
      EmitF("e2 = %d\n", e2);
      // Leaves by break, not return, so that the file is closed below.
      break;
    }
  }
  std::fclose(file);
}
