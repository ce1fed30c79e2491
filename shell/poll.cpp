// The input polls, the hard time limit, and the time budget with its commands.
#include "shell/poll.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "board/makemove.h"
#include "board/move.h"
#include "board/perft.h"
#include "search/state.h"
#include "search/threads.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game.h"
#include "shell/input.h"

int AnalysisRestart = 0;
int32_t DepthLimit = 0;

namespace {

// Set by "st": the time per move no longer follows the clock.
bool FixedTimePerMove = false;

// The line the polls read into; it keeps its capacity, so that reading allocates only rarely.
std::string PolledLine;

int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

void ShowGameBoard(const char*) { ShowBoard(GameBoard); }
void QuitAction(const char*) { QuitNow(); }
void ReadyAction(const char*) { Emit("readyok\n"); }
void NothingAction(const char*) {}
void AbortAction(const char*) { StopRequest = StopAbort; }
void MoveNowAction(const char*) { StopRequest = StopMoveNow; }
// The search ends without a move, and the command loop then carries the line out.
void AbortAndKeepAction(const char* line) {
  StopRequest = StopAbort;
  KeepPendingLine(line);
}
void RestartAction(const char* line) {
  AbortAndKeepAction(line);
  AnalysisRestart = 1;
}
// MultiPV acts at once; any other option waits for the command loop.
void OptionAction(const char* line) {
  if (OptionIs(line, "MultiPV")) SetMultiPvFromLine(line);
  else KeepPendingLine(line);
}
void KeepAction(const char* line) { KeepPendingLine(line); }

// The opponent played the expected move: the pondering goes on as a think on the go line's
// budget, counted from now.
void PonderhitAction(const char*) {
  if (!Limits.pondering) return;
  Limits.pondering = 0;
  Limits.budgetStartMs = NowMs() - SearchStartTicks;
}

// xboard pondering: the opponent's move, or any other line. The expected move is played on the
// game board, and the pondering goes on as the think on the clock, counted from its arrival; any
// other line ends the pondering without a move and is left to the command loop (a move is then
// played there and thought about anew).
void PonderLineAction(const char* line) {
  const MoveCode move = ParseMove(GameBoard, line);
  if (move == 0 || move != Limits.ponderMove) return AbortAndKeepAction(line);
  PlayGameMove(GameBoard, move);
  PonderhitAction(line);
}
// The clock words leave the pondering running; "time" sets the budget that counts from the hit.
void PonderClockAction(const char* line) { TimeCommand(line); }
// xboard asks during the opponent's turn for the move the engine expects.
void PonderHintAction(const char*) {
  char text[MoveTextSize];
  EmitF("Hint: %s\n", MoveToText(Limits.ponderMove, text));
}

struct PollEntry {
  const char* keyword;
  int minLength;
  void (*action)(const char* line);
};

// Each table ends with the action for every other line.
const PollEntry AnalyzeTable[] = {
    {"board", 1, ShowGameBoard}, {"quit", 1, QuitAction},       {"isready", 7, ReadyAction},
    {"exit", 2, AbortAction},    {"stop", 2, AbortAction},      {".", 1, NothingAction},
    {"setoption", 8, OptionAction}, {"", 0, RestartAction},
};
const PollEntry ThinkTable[] = {
    {"quit", 1, QuitAction},          {"isready", 7, ReadyAction},      {"?", 1, MoveNowAction},
    {"stop", 4, MoveNowAction},       {"new", 3, AbortAndKeepAction},   {"result", 6, AbortAndKeepAction},
    {"force", 5, AbortAndKeepAction}, {"setoption", 8, OptionAction},   {"ponderhit", 9, PonderhitAction},
    {"", 0, KeepAction},
};
const PollEntry PonderTable[] = {
    {"quit", 1, QuitAction},   {"time", 4, PonderClockAction}, {"otim", 4, NothingAction},
    {"hard", 4, NothingAction}, {"hint", 4, PonderHintAction}, {"", 0, PonderLineAction},
};
const PollEntry EpdTestTable[] = {
    {"board", 1, ShowGameBoard}, {"quit", 1, QuitAction}, {"exit", 2, AbortAction},
    {"new", 3, AbortAndKeepAction}, {"", 0, KeepAction},
};

template <size_t N>
void Dispatch(const PollEntry (&table)[N], const char* line) {
  for (const PollEntry& entry : table) {
    if (entry.minLength == 0 || MatchCommand(line, entry.keyword, entry.minLength)) {
      entry.action(line);
      return;
    }
  }
}

// The end of input during a search: with nothing pending the front end has gone, and the engine
// ends as on "quit"; lines that came before the end are still carried out, after a search that
// would otherwise wait for ever has been stopped.
void InputEndedDuringSearch() {
  if (!HasPendingLines()) QuitNow();
  if (SearchMode == ModeAnalyze) {
    StopRequest = StopAbort;
    AnalysisRestart = 0;
  } else if (SearchMode == ModeThink && Limits.ponderMove != 0 && Limits.pondering) {
    StopRequest = StopAbort;  // an xboard pondering has no move to give
  } else if (SearchMode == ModeThink && (Limits.infinite || Limits.pondering)) {
    StopRequest = StopMoveNow;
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
  if (!OptionIs(line, "MultiPV")) return;
  const std::string_view value = OptionValue(line);
  if (value.empty()) return;
  // The range the option announces; more lines than the root keeps records for cannot be printed.
  MultiPV = std::clamp(WordToInt(value, 1), 1, MultiPvCapacity);
}

void SetThreadsFromLine(const char* line) {
  if (!OptionIs(line, "Threads")) return;
  const std::string_view value = OptionValue(line);
  if (value.empty()) return;
  SetThreadsOption(WordToInt(value, 1));
}

void PollInput() {
  if (SearchNodes() >= Limits.nodes) {
    Limits.nodesReached = 1;
    StopRequest = StopMoveNow;
  }
  if (SearchMode != ModeAnalyze && SearchMode != ModeThink && SearchMode != ModeEpdTest) return;
  // No time limit is in force while the search ponders; the budget counts from budgetStartMs.
  if (SearchMode != ModeAnalyze && !Limits.pondering &&
      NowMs() - SearchStartTicks - Limits.budgetStartMs >= HardLimitMs)
    StopRequest = StopMoveNow;
  // A search that is already ending leaves further lines to the command loop.
  if (StopRequest != StopNone) return;
  if (!InputWaiting()) return;
  const InputResult read = ReadInputLine(PolledLine);
  if (read == InputEnd) return InputEndedDuringSearch();
  if (read == InputRefused) return;
  switch (SearchMode) {
    case ModeAnalyze: Dispatch(AnalyzeTable, PolledLine.c_str()); break;
    case ModeThink:
      if (Limits.pondering && Limits.ponderMove != 0) Dispatch(PonderTable, PolledLine.c_str());
      else Dispatch(ThinkTable, PolledLine.c_str());
      break;
    default: Dispatch(EpdTestTable, PolledLine.c_str()); break;
  }
}

std::string OptionName(const char* line) {
  std::string name;
  for (int n = 2;; n++) {
    const std::string_view word = NthWord(line, n);
    if (word.empty() || word == "value") return name;
    if (!name.empty()) name += ' ';
    name += word;
  }
}

bool OptionIs(const char* line, const char* name) {
  const std::string given = OptionName(line);
  const std::string_view wanted(name);
  return given.size() == wanted.size() &&
         std::equal(given.begin(), given.end(), wanted.begin(),
                    [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

std::string_view OptionValue(const char* line) {
  for (int n = 2;; n++) {
    const std::string_view word = NthWord(line, n);
    if (word.empty()) return {};
    if (word == "value") return NthWord(line, n + 1);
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

int32_t MoveTimeLimit(int32_t ms) {
  ms = std::max(ms, 0);
  // On a busy machine the process can wait a scheduler's turn or two between its last clock
  // check and the moment the front end reads the answer: 15 ms, and a twentieth of the time for
  // the slices of the longer searches (25 ms at 200 ms, 65 ms at a second).
  return ms - std::min(ms, 15 + ms / 20);
}

void TimeCommand(const char* line) {
  const std::string_view word = NthWord(line, 1);
  if (word.empty() || FixedTimePerMove) return;
  SetBudgetFromClock(ClampToInt32(int64_t(WordToInt(word, 0)) * 10));
}

void LevelCommand(const char* line) {
  FixedTimePerMove = false;
  const std::string_view word = NthWord(line, 3);
  if (word.empty()) return;
  IncrementMs = ClampToInt32(int64_t(std::max(WordToInt(word, 0), 0)) * 1000);
}

void StCommand(const char* line) {
  const std::string_view word = NthWord(line, 1);
  if (word.empty()) return;
  const double ms = WordToDouble(word, 0.0) * 1000.0;
  const int32_t limit = std::isnan(ms) || ms <= 0 ? 0 : ms >= double(INT32_MAX) ? INT32_MAX : int32_t(ms);
  // xboard takes the time per move as a hard limit and calls the flag past it.
  SoftLimitMs = HardLimitMs = MoveTimeLimit(limit);
  FixedTimePerMove = true;
}

void SdCommand(const char* line) {
  const std::string_view word = NthWord(line, 1);
  if (word.empty()) return;
  DepthLimit = std::clamp(WordToInt(word, 0), 0, MaxPly - 1);
}

void ClearDepthLimit() { DepthLimit = 0; }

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
