// The EPD test runner and position loading from files.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/move.h"
#include "platform/platform.h"
#include "search/deepening.h"
#include "search/state.h"
#include "shell/clock.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/report.h"
#include "tools/file_lines.h"

namespace {

struct EpdTotals {
  int tested = 0;
  int solved = 0;
  double squaredTimes = 0;
};

// The engine's choice is judged right when the line holds its SAN or coordinate text anywhere;
// an avoid-move line ("am" without "bm") inverts the judgement.
bool JudgeMove(const char* line, const Board& position, MoveCode move) {
  bool right = false;
  if (move != 0) {
    char text[MoveTextSize];
    right = strstr(line, MoveToSan(position, move, text)) != nullptr ||
            strstr(line, MoveToText(move, text)) != nullptr;
  }
  if (strstr(line, "am") && !strstr(line, "bm")) right = !right;
  return right;
}

// One position's run: the judge's line, the confirmations asked for, and what the iterations
// have shown so far.
struct EpdRun {
  const char* line;
  int confirmations;
  double unsolvedTime;
  double solutionTime;
  int streak = 0;
  int deepestRight = 0;
};

// After each iteration: " yes " or "  no " and the report; true once the right move has been
// confirmed by enough deeper iterations inside their windows.
bool JudgeIteration(const IterationInfo& info, void* context) {
  EpdRun& run = *static_cast<EpdRun*>(context);
  const bool right = JudgeMove(run.line, info.root, BestPv.count > 0 ? BestPv.moves[0] : 0);
  // A fail high or low has completed one depth less; the same depth comes again.
  const int completedDepth = info.inWindow ? info.depth : info.depth - 1;
  if (right) {
    if (completedDepth > run.deepestRight) {
      run.streak++;
      run.deepestRight = completedDepth;
    }
    SetHighlight(true);
    Emit(" yes ");
    SetHighlight(false);
    if (run.streak == 1) run.solutionTime = (NowMs() - SearchStartTicks) / 1000.0;
  } else {
    run.streak = 0;
    Emit("  no ");
    run.solutionTime = run.unsolvedTime;
  }

  const bool solved = info.inWindow && run.streak >= run.confirmations;
  if (solved) SetHighlight(true);
  PrintReport(info.root, info.depth, info.score, info.mark);
  SetHighlight(false);
  return solved;
}

// Searches one position until it is confirmed N times, the hard limit or the last depth; returns
// its solution time in seconds.
double TestPosition(const Board& position, const char* line, int confirmations, EpdTotals& totals) {
  EpdRun run{line, confirmations, Limits.hardMs / 1000.0, Limits.hardMs / 1000.0};
  DeepeningPlan plan;
  plan.mode = ModeEpdTest;
  plan.afterIteration = JudgeIteration;
  plan.context = &run;
  RunSearch(position, plan);
  totals.tested++;
  if (run.streak > 0) totals.solved++;
  return run.solutionTime;
}

}  // namespace

void EpdtestCommand(const char* line) {
  const std::string_view fileWord = NthWord(line, 1);
  if (fileWord.empty()) {
    Emit("usage: epdtest <file.epd> <seconds>\n");
    return;
  }
  const std::string fileName(fileWord);
  FILE* file = OpenRegularFile(fileName.c_str());
  if (!file) {
    EmitF("Unable to open file: %s\n", fileName.c_str());
    return;
  }
  const double seconds = WordToDouble(NthWord(line, 2), 1.0);
  const int confirmations = WordToInt(NthWord(line, 3), 3);

  const Board kept = GameBoard;
  // The time per position holds for this run only: each search stops there.
  Limits = SearchLimitSet{};
  Limits.hardMs = SecondsToMs(seconds);
  EpdTotals totals;
  std::string epdLine;
  // Lines that are not searched (blank or refused ones) do not look at the input; a file of
  // nothing else still looks every so many lines.
  for (int number = 1;; number++) {
    const FileLineResult read = ReadFileLine(file, epdLine, WorkMayGoOn);
    if (read == FileEnd || read == FileStopped) break;
    if (number % 4096 == 0 && !WorkMayGoOn()) break;
    if (read == FileLine && IsBlankLine(epdLine)) continue;
    // A line that does not read, or a position that cannot be played, is not searched; it counts
    // as not solved.
    const char* problem = "a line of more than a megabyte";
    std::string fault;
    if (read == FileLine) {
      TabsToBlanks(epdLine);
      Emit(epdLine.c_str());
      Emit("\n");
      problem = ReadEpd(GameBoard, epdLine.c_str(), &fault, Chess960Mode) ? PositionProblem(GameBoard)
                                                                          : fault.c_str();
      // a Chess960 right that named no rook, dropped
      if (!problem && !fault.empty()) EmitF("%s\n", fault.c_str());
    }
    double time = Limits.hardMs / 1000.0;
    if (problem) {
      EmitF("Position refused (%s): not solved\n", problem);
      totals.tested++;
    } else {
      time = TestPosition(GameBoard, epdLine.c_str(), confirmations, totals);
    }
    EmitF("\nScore: %d / ", totals.solved);
    EmitF("%d\n", totals.tested);
    totals.squaredTimes += time * time;
    EmitF("<Sq. time> = %lf\n\n", totals.squaredTimes / totals.tested);
    if (!problem && StopRequest == StopAbort) break;
  }
  fclose(file);
  GameBoard = kept;
  Limits = SearchLimitSet{};
}

void LoadCommand(const char* line) {
  const std::string fileName(NthWord(line, 1));
  FILE* file = fileName.empty() ? nullptr : OpenRegularFile(fileName.c_str());
  if (!file) {
    EmitF("Can't open file: %s\n", fileName.c_str());
    return;
  }
  const int wanted = WordToInt(NthWord(line, 2), 1);
  std::string text;
  FileLineResult read = FileEnd;
  // A long file, or a long line, can be left with "exit", "stop" or "quit".
  for (int number = 1; wanted >= 1; number++) {
    read = ReadFileLine(file, text, WorkMayGoOn);
    if (read == FileEnd || read == FileStopped || number == wanted) break;
    if (number % 4096 == 0 && !WorkMayGoOn()) {
      read = FileStopped;
      break;
    }
  }
  fclose(file);
  if (read == FileStopped) return;
  if (read == FileEnd) {
    Emit("Incorrect line number\n");
    return;
  }
  if (read == FileLineTooLong) {
    EmitF("Line %d is longer than %zu bytes: refused\n", wanted, MaxFileLineBytes);
    return;
  }
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  Emit(text.c_str());
  Emit("\n");
  TabsToBlanks(text);
  // A line of an EPD suite loads as well as a FEN.
  SetGamePosition(text.c_str(), true);
}
