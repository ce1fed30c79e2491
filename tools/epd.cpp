// The EPD test runner and position loading from files.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/move.h"
#include "search/search.h"
#include "search/state.h"
#include "search/threads.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/report.h"

namespace {

// An EPD line is 255 characters at most; a longer one is taken in pieces.
constexpr int EpdLineSize = 256;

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

// Searches one position until it is confirmed N times, the hard limit or depth 63; returns its
// solution time in seconds.
double TestPosition(const Board& position, const char* line, int confirmations, EpdTotals& totals) {
  BeginSearchRun(ModeEpdTest);
  const ParallelRun run(position);
  const double unsolvedTime = HardLimitMs / 1000.0;
  double solutionTime = unsolvedTime;
  int streak = 0, deepestRight = 0;
  int alpha = -InfScore, beta = InfScore;

  for (IterationDepth = 1; IterationDepth < 64; IterationDepth++) {
    const int depth = IterationDepth;
    const int score = SearchRoot(position, alpha, beta, depth);
    if (StopRequest != StopNone) break;
    if (score > alpha) BestPv = PvTable[0];
    const bool right = JudgeMove(line, position, BestPv.count > 0 ? BestPv.moves[0] : 0);

    const char* mark = "";
    if (alpha < score && score < beta) {
      alpha = score - 50, beta = score + 50;
    } else {
      mark = score >= beta ? "!" : "?";
      IterationDepth--;
      alpha = -InfScore, beta = InfScore;
    }

    if (right) {
      if (IterationDepth > deepestRight) {
        streak++;
        deepestRight = IterationDepth;
      }
      SetHighlight(true);
      Emit(" yes ");
      SetHighlight(false);
      if (streak == 1) solutionTime = (NowMs() - SearchStartTicks) / 1000.0;
    } else {
      streak = 0;
      Emit("  no ");
      solutionTime = unsolvedTime;
    }

    const bool solved = alpha < score && score < beta && streak >= confirmations;
    if (solved) SetHighlight(true);
    PrintReport(position, depth, score, mark);
    SetHighlight(false);
    if (solved) break;
  }
  totals.tested++;
  if (streak > 0) totals.solved++;
  return solutionTime;
}

}  // namespace

void EpdtestCommand(const char* line) {
  const std::string_view fileWord = NthWord(line, 1);
  if (fileWord.empty()) {
    Emit("usage: epdtest <file.epd> <seconds>\n");
    return;
  }
  const std::string fileName(fileWord);
  FILE* file = fopen(fileName.c_str(), "r");
  if (!file) {
    EmitF("Unable to open file: %s\n", fileName.c_str());
    return;
  }
  const double seconds = WordToDouble(NthWord(line, 2), 1.0);
  const int confirmations = WordToInt(NthWord(line, 3), 3);

  const Board kept = GameBoard;
  // The time per position holds for this run only; the clock's budget is back after it.
  const int32_t clockSoft = SoftLimitMs;
  const int32_t clockHard = HardLimitMs;
  const double ms = seconds * 1000.0;
  SoftLimitMs = HardLimitMs = !(ms > 0) ? 0 : ms >= double(INT32_MAX) ? INT32_MAX : int32_t(ms);
  EpdTotals totals;
  char epdLine[EpdLineSize];
  while (fgets(epdLine, sizeof epdLine, file)) {
    const int read = ReadFen(GameBoard, epdLine);
    Emit(epdLine);
    Emit("\n");
    if (!read) break;
    const double time = TestPosition(GameBoard, epdLine, confirmations, totals);
    EmitF("\nScore: %d / ", totals.solved);
    EmitF("%d\n", totals.tested);
    totals.squaredTimes += time * time;
    EmitF("<Sq. time> = %lf\n\n", totals.squaredTimes / totals.tested);
    if (StopRequest == StopAbort) break;
  }
  fclose(file);
  GameBoard = kept;
  SoftLimitMs = clockSoft;
  HardLimitMs = clockHard;
}

void LoadCommand(const char* line) {
  const std::string fileName(NthWord(line, 1));
  FILE* file = fileName.empty() ? nullptr : fopen(fileName.c_str(), "r");
  if (!file) {
    EmitF("Can't open file: %s\n", fileName.c_str());
    return;
  }
  const int wanted = WordToInt(NthWord(line, 2), 1);
  char text[InputLineSize];
  bool found = false;
  for (int number = 1; wanted >= 1 && fgets(text, sizeof text, file); number++) {
    if (number == wanted) {
      found = true;
      break;
    }
  }
  if (!found) {
    Emit("Incorrect line number\n");
    fclose(file);
    return;
  }
  const size_t length = strlen(text);
  if (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[length - 1] = '\0';
  EmitF("%s\n", text);
  ReadFen(GameBoard, text);
  fclose(file);
}
