// The input polls and the hard time limit.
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
#include "shell/clock.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/report.h"

int AnalysisRestart = 0;
void (*AnalysisLineAction)(const char* line) = nullptr;

namespace {

// The line the polls read into; it keeps its capacity, so that reading allocates only rarely.
std::string PolledLine;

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
// The analysis driver says what each other line does.
void AnalysisLineActionOrRestart(const char* line) {
  if (AnalysisLineAction != nullptr) AnalysisLineAction(line);
  else RestartAnalysisOn(line);
}
// Some options act at once (MultiPV); the others wait for the command loop.
void OptionAction(const char* line) {
  if (OptionActsDuringSearch(line)) SetOptionLine(line);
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
void PonderClockAction(const char* line) {
  TimeCommand(line);
  const SearchLimitSet clock = ClockLimits();
  Limits.softMs = clock.softMs;
  Limits.hardMs = clock.hardMs;
}
// xboard asks during the opponent's turn for the move the engine expects.
void PonderHintAction(const char*) {
  char text[MoveTextSize];
  EmitF("Hint: %s\n", GameMoveText(Limits.ponderMove, text));
}

struct PollEntry {
  const char* keyword;
  int minLength;
  void (*action)(const char* line);
};

// Each table ends with the action for every other line.
const PollEntry AnalyzeTable[] = {
    {"quit", 1, QuitAction}, {"exit", 2, AbortAction},  {"stop", 4, AbortAction},
    {".", 1, NothingAction}, {"", 0, AnalysisLineActionOrRestart},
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
// would otherwise wait for ever has been stopped. An EPD run is finite work: it goes on to its
// end, and the command loop then meets the end of input.
void InputEndedDuringSearch() {
  if (SearchMode == ModeEpdTest) return;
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

}  // namespace

void RestartAnalysisOn(const char* line) {
  StopRequest = StopAbort;
  KeepPendingLine(line);
  AnalysisRestart = 1;
}

void PollInput() {
  if (SearchNodes() >= Limits.nodes) {
    Limits.nodesReached = 1;
    StopRequest = StopMoveNow;
  }
  // A helper that completed the last depth, or found the mate asked for, ends a search that
  // answers at once (a pondering or an infinite search waits for its word as before).
  if ((SearchMode == ModeFixedDepth || SearchMode == ModeThink) && !Limits.pondering && !(UciMode && Limits.infinite))
    StopAtHelpersEnd();
  if (SearchMode != ModeAnalyze && SearchMode != ModeThink && SearchMode != ModeEpdTest) return;
  // No time limit is in force while the search ponders; the budget counts from budgetStartMs.
  if (SearchMode != ModeAnalyze && !Limits.pondering) {
    const int32_t spent = BudgetSpentMs();
    if (spent >= Limits.hardMs) StopRequest = StopMoveNow;
    // Past the soft limit a think answers once the team has completed a deeper iteration than
    // the main thread's last, as the main thread does after its own.
    if (SearchMode == ModeThink && !Limits.infinite && spent >= Limits.softMs && HelpersAreDeeper())
      StopRequest = StopMoveNow;
  }
  // A search that is already ending leaves further lines to the command loop.
  if (StopRequest != StopNone) return;
  if (!InputWaiting()) return;
  const InputResult read = ReadInputLine(PolledLine);
  if (read == InputEnd) return InputEndedDuringSearch();
  if (read == InputRefused) return;
  TrimCommandLine(PolledLine);
  switch (SearchMode) {
    case ModeAnalyze: Dispatch(AnalyzeTable, PolledLine.c_str()); break;
    case ModeThink:
      if (Limits.pondering && Limits.ponderMove != 0) Dispatch(PonderTable, PolledLine.c_str());
      else Dispatch(ThinkTable, PolledLine.c_str());
      break;
    default: Dispatch(EpdTestTable, PolledLine.c_str()); break;
  }
}
