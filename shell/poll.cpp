// The input poll during a search, the hard time limit, and the time budget with its commands.
#include "shell/poll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/perft.h"
#include "search/state.h"
#include "search/threads.h"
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
void OptionAction(const char* line) {
  SetMultiPvFromLine(line);
  SetThreadsFromLine(line);
}

// The opponent played the expected move: the pondering goes on as a think on the go line's
// budget, counted from now.
void PonderhitAction(const char*) {
  if (!Limits.pondering) return;
  Limits.pondering = 0;
  const int64_t elapsed = NowMs() - SearchStartTicks;
  SoftLimitMs = ClampToInt32(elapsed + Limits.ponderSoftMs);
  HardLimitMs = ClampToInt32(elapsed + Limits.ponderHardMs);
}

struct PollEntry {
  const char* keyword;
  int minLength;
  void (*action)(const char* line);
};

const PollEntry AnalyzeTable[] = {
    {"board", 1, ShowGameBoard}, {"quit", 1, QuitAction},   {"isready", 7, ReadyAction},
    {"exit", 2, AbortAction},    {"stop", 2, AbortAction},  {"new", 3, AbortAction},
    {"setoption", 8, OptionAction},
};
const PollEntry ThinkTable[] = {
    {"quit", 1, QuitAction},  {"isready", 7, ReadyAction}, {"?", 1, MoveNowAction},
    {"stop", 4, MoveNowAction}, {"new", 3, AbortAction},   {"result", 6, AbortAction},
    {"setoption", 8, OptionAction}, {"ponderhit", 9, PonderhitAction},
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

// The clock for a known number of moves: a small reserve is kept back and the rest spread over
// one move more than are left; the hard limit never takes more than half of what is usable, so
// that even the last move of a period keeps well inside the clock.
void SetBudgetForMovesToGo(int32_t restMs, int32_t movesToGo) {
  const int64_t rest = std::max<int32_t>(restMs, 0);
  const int64_t usable = rest - std::min<int64_t>(rest / 10, 100);
  int64_t soft = usable / (int64_t(movesToGo) + 1);
  const int64_t increment = std::max<int32_t>(IncrementMs, 0);
  if (5 * increment < rest) soft += increment;
  const int64_t hard = std::min(3 * soft, usable / 2);
  SoftLimitMs = ClampToInt32(std::min(soft, hard));
  HardLimitMs = ClampToInt32(hard);
}

}  // namespace

void SetMultiPvFromLine(const char* line) {
  if (NthWord(line, 2) != "MultiPV") return;
  const std::string_view value = NthWord(line, 4);
  if (value.empty()) return;
  // More lines than the root keeps records for cannot be printed.
  MultiPV = std::min(WordToInt(value, 0), MultiPvCapacity);
}

void SetThreadsFromLine(const char* line) {
  if (NthWord(line, 2) != "Threads") return;
  const std::string_view value = NthWord(line, 4);
  if (value.empty()) return;
  SetThreadsOption(WordToInt(value, 1));
}

void PollInput() {
  if (SearchNodes() >= Limits.nodes) {
    Limits.nodesReached = 1;
    StopRequest = StopMoveNow;
  }
  if (SearchMode != ModeAnalyze && SearchMode != ModeThink && SearchMode != ModeEpdTest) return;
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

bool GoClockWords(const char* line, int side) {
  int32_t movesToGo = 0;
  for (int n = 1; !NthWord(line, n).empty(); n++)
    if (NthWord(line, n) == "movestogo") movesToGo = WordToInt(NthWord(line, n + 1), 0);
  bool budgetSet = false;
  for (int n = 1;; n++) {
    const std::string_view word = NthWord(line, n);
    // Clock words after "infinite" do not count; its own limits are set for its search alone.
    if (word.empty() || word == "infinite") return budgetSet;
    const bool ours = (word == "wtime" || word == "winc") ? side == White
                      : (word == "btime" || word == "binc") ? side == Black
                                                              : false;
    if (!ours) continue;
    const std::string_view value = NthWord(line, ++n);
    if (value.empty()) return budgetSet;
    const int32_t ms = WordToInt(value, 0);
    if (word[1] == 't') {
      if (movesToGo > 0) SetBudgetForMovesToGo(ms, movesToGo);
      else SetBudgetFromClock(ms);
      budgetSet = true;
    } else {
      IncrementMs = std::max(ms, 0);
    }
  }
}
