// Time budgets from the game clock and the go lines, and the margins kept for the answer.
#include "shell/clock.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "board/board.h"
#include "shell/console.h"

TimeControl GameClock;

namespace {

int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

// What a move may think of the time it has, once the time that it spends outside the engine is
// set aside.
int32_t SetAside(int32_t ms) { return std::max(ms - GameClock.overheadMs, 0); }

void SetBudgetFromClock(int32_t restMs) {
  GameClock.softMs = CalcTimePerMove(restMs, GameClock.incrementMs);
  GameClock.hardMs = ClampToInt32(int64_t(GameClock.softMs) * 3);
}

// The clock for a known number of moves: a small reserve is kept back and the rest spread over
// one move more than are left; the hard limit never takes more than half of what is usable, so
// that even the last move of a period keeps well inside the clock.
void SetBudgetForMovesToGo(int32_t restMs, int32_t movesToGo) {
  const int64_t rest = std::max<int32_t>(restMs, 0);
  const int64_t usable = rest - std::min<int64_t>(rest / 10, 100);
  int64_t soft = usable / (int64_t(movesToGo) + 1);
  const int64_t increment = std::max<int32_t>(GameClock.incrementMs, 0);
  if (5 * increment < rest) soft += increment;
  const int64_t hard = std::min(3 * soft, usable / 2);
  GameClock.softMs = ClampToInt32(std::min(soft, hard));
  GameClock.hardMs = ClampToInt32(hard);
}

}  // namespace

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

int32_t SecondsToMs(double seconds) {
  const double ms = seconds * 1000.0;
  return !(ms > 0) ? 0 : ms >= double(INT32_MAX) ? INT32_MAX : int32_t(ms);
}

void TimeCommand(const char* line) {
  const std::string_view word = NthWord(line, 1);
  if (word.empty() || GameClock.fixedPerMove) return;
  SetBudgetFromClock(ClampToInt32(int64_t(WordToInt(word, 0)) * 10));
}

void LevelCommand(const char* line) {
  GameClock.fixedPerMove = false;
  const std::string_view word = NthWord(line, 3);
  if (word.empty()) return;
  GameClock.incrementMs = ClampToInt32(int64_t(std::max(WordToInt(word, 0), 0)) * 1000);
}

void StCommand(const char* line) {
  const std::string_view word = NthWord(line, 1);
  if (word.empty()) return;
  // xboard takes the time per move as a hard limit and calls the flag past it.
  GameClock.softMs = GameClock.hardMs = MoveTimeLimit(SecondsToMs(WordToDouble(word, 0.0)));
  GameClock.fixedPerMove = true;
}

void SdCommand(const char* line) {
  const std::string_view word = NthWord(line, 1);
  if (word.empty()) return;
  GameClock.depthLimit = std::clamp(WordToInt(word, 0), 0, int(LastDepth));
}

bool GoClockWords(const char* line, int side) {
  int32_t movesToGo = 0;
  for (int n = 1; !NthWord(line, n).empty(); n++)
    if (NthWord(line, n) == "movestogo") movesToGo = WordToInt(NthWord(line, n + 1), 0);
  // The last of each word counts; the line ends at "infinite", whose search has its own limits,
  // and at a clock word without its number.
  std::string_view time, increment;
  for (int n = 1;; n++) {
    const std::string_view word = NthWord(line, n);
    if (word.empty() || word == "infinite") break;
    const bool ours = (word == "wtime" || word == "winc") ? side == White
                      : (word == "btime" || word == "binc") ? side == Black
                                                              : false;
    if (!ours) continue;
    const std::string_view value = NthWord(line, ++n);
    if (value.empty()) break;
    (word[1] == 't' ? time : increment) = value;
  }
  if (!increment.empty()) GameClock.incrementMs = std::max(WordToInt(increment, 0), 0);
  if (time.empty()) return false;
  const int32_t ms = WordToInt(time, 0);
  if (movesToGo > 0) SetBudgetForMovesToGo(ms, movesToGo);
  else SetBudgetFromClock(ms);
  return true;
}

void SetGoBudget(SearchLimitSet& limits, bool clockWords, int32_t moveTimeMs, bool bounded) {
  int32_t soft = SetAside(GameClock.softMs);
  int32_t hard = SetAside(GameClock.hardMs);
  if (moveTimeMs >= 0) {
    const int32_t limit = SetAside(MoveTimeLimit(moveTimeMs));
    soft = clockWords ? std::min(soft, limit) : limit;
    hard = clockWords ? std::min(hard, limit) : limit;
  } else if (bounded && !clockWords) {
    soft = hard = NoTimeLimitMs;
  }
  if (limits.infinite) soft = hard = InfiniteMs;
  limits.softMs = soft;
  limits.hardMs = hard;
}

SearchLimitSet ClockLimits() {
  SearchLimitSet limits;
  limits.softMs = SetAside(GameClock.softMs);
  limits.hardMs = SetAside(GameClock.hardMs);
  return limits;
}
