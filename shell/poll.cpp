// The input poll during a search, the hard time limit, and the time budget with its commands.
#include "shell/poll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/perft.h"
#include "search/state.h"
#include "shell/commands.h"
#include "shell/console.h"

// The game board lives here, below the search, so that the poll can show it during a search.
Board GameBoard;

namespace {

int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

[[noreturn]] void QuitNow() {
  CloseLog();
  exit(0);
}

void ShowGameBoard(const char*) { ShowBoard(GameBoard); }
void QuitAction(const char*) { QuitNow(); }
void ReadyAction(const char*) { Emit("readyok\n"); }
void AbortAction(const char*) { StopRequest = StopAbort; }
void MoveNowAction(const char*) { StopRequest = StopMoveNow; }
void MultiPvAction(const char* line) { SetMultiPvFromLine(line); }

struct PollEntry {
  const char* keyword;
  int minLength;
  void (*action)(const char* line);
};

const PollEntry AnalyzeTable[] = {
    {"board", 1, ShowGameBoard}, {"quit", 1, QuitAction},   {"isready", 7, ReadyAction},
    {"exit", 2, AbortAction},    {"stop", 2, AbortAction},  {"new", 3, AbortAction},
    {"setoption", 8, MultiPvAction},
};
const PollEntry ThinkTable[] = {
    {"quit", 1, QuitAction},  {"isready", 7, ReadyAction}, {"?", 1, MoveNowAction},
    {"stop", 4, MoveNowAction}, {"new", 3, AbortAction},   {"result", 6, AbortAction},
    {"setoption", 8, MultiPvAction},
};
const PollEntry EpdTestTable[] = {
    {"board", 1, ShowGameBoard}, {"quit", 1, QuitAction}, {"exit", 2, AbortAction},
    {"new", 3, AbortAction},
};

template <size_t N>
void Dispatch(const PollEntry (&table)[N], const char* line) {
  for (const PollEntry& entry : table) {
    if (MatchCommand(line, entry.keyword, entry.minLength)) {
      entry.action(line);
      return;
    }
  }
}

void SetBudgetFromClock(int32_t restMs) {
  SoftLimitMs = CalcTimePerMove(restMs, IncrementMs);
  HardLimitMs = ClampToInt32(int64_t(SoftLimitMs) * 3);
}

}  // namespace

void SetMultiPvFromLine(const char* line) {
  if (NthWord(line, 2) != "MultiPV") return;
  const std::string_view value = NthWord(line, 4);
  if (value.empty()) return;
  // More lines than the root keeps records for cannot be printed.
  MultiPV = std::min(WordToInt(value, 0), MultiPvCapacity);
}

void PollInput() {
  if (SearchMode != ModeAnalyze && SearchMode != ModeThink && SearchMode != ModeEpdTest) {
    if (FixedDepthNodeLimit != 0 && NodeCount + QNodeCount >= FixedDepthNodeLimit) StopRequest = StopMoveNow;
    return;
  }
  if (SearchMode != ModeAnalyze && NowMs() - SearchStartTicks >= HardLimitMs) StopRequest = StopMoveNow;
  // A search that is already ending leaves further lines to the command loop: a "position" or
  // "go" right behind a "stop" must not be lost while the search unwinds.
  if (StopRequest != StopNone) return;
  if (!InputWaiting()) return;
  char line[InputLineSize];
  // The front end has gone: end as on "quit".
  if (!ReadInputLine(line)) QuitNow();
  switch (SearchMode) {
    case ModeAnalyze: Dispatch(AnalyzeTable, line); break;
    case ModeThink: Dispatch(ThinkTable, line); break;
    default: Dispatch(EpdTestTable, line); break;
  }
}

int32_t CalcTimePerMove(int32_t restMs, int32_t incrementMs) {
  // A clock that has run out (or a negative one) leaves no time at all.
  const int64_t rest = std::max<int32_t>(restMs, 0);
  const int64_t increment = std::max<int32_t>(incrementMs, 0);
  int64_t budget = rest / 40;
  if (5 * increment < rest) budget += increment;
  const int32_t time = ClampToInt32(budget);
  LogOnlyF("CalcTimePErMove: rest = %d, inc = %d ==> time = %d\n", restMs, incrementMs, time);
  return time;
}

void TimeCommand(const char* line) {
  const std::string_view word = NthWord(line, 1);
  if (word.empty()) return;
  SetBudgetFromClock(ClampToInt32(int64_t(WordToInt(word, 0)) * 10));
}

void LevelCommand(const char* line) {
  const std::string_view word = NthWord(line, 3);
  if (word.empty()) return;
  IncrementMs = ClampToInt32(int64_t(std::max(WordToInt(word, 0), 0)) * 1000);
}

void StCommand(const char* line) {
  const std::string_view word = NthWord(line, 1);
  if (word.empty()) return;
  const double ms = WordToDouble(word, 0.0) * 1000.0;
  const int32_t limit = std::isnan(ms) || ms <= 0 ? 0 : ms >= double(INT32_MAX) ? INT32_MAX : int32_t(ms);
  SoftLimitMs = HardLimitMs = limit;
}

void GoClockWords(const char* line, int side) {
  InfiniteSearch = 0;
  for (int n = 1;; n++) {
    const std::string_view word = NthWord(line, n);
    if (word.empty()) return;
    if (word == "infinite") {
      InfiniteSearch = 1;
      SoftLimitMs = HardLimitMs = 86400000;
      return;
    }
    const bool ours = (word == "wtime" || word == "winc") ? side == White
                      : (word == "btime" || word == "binc") ? side == Black
                                                              : false;
    if (!ours) continue;
    const std::string_view value = NthWord(line, ++n);
    if (value.empty()) return;
    const int32_t ms = WordToInt(value, 0);
    if (word[1] == 't') SetBudgetFromClock(ms);
    else IncrementMs = std::max(ms, 0);
  }
}
